#!/usr/bin/env bash
# Whole-process timings of the command-line tool: one rating (start-up included), and a batch of
# 1,000 duties in one process, side by side. Uses farm-bench where it exists, else /usr/bin/time.
#   bench/cli/batch.sh [BUILD_DIR]     (default build)
set -euo pipefail
build=${1:-build}
lamiere="$build/bin/lamiere"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$lamiere" --data "$work/data" init >/dev/null
# 1,000 duties over the delivered evaporators and condensers, each at several temperatures.
{
  echo "model,refrigerant,t-in,t-out,t-evap,t-cond"
  evaporators=(52 53 54 55 56 27 28 29 30 31 32 33 34 35 66 67 68 69)
  condensers=(14 15 16 17 18 19 20 21)
  for i in $(seq 0 999); do
    if (( i % 3 == 0 )); then
      m=${condensers[$(( i % ${#condensers[@]} ))]}
      echo "$m,R410A,$(( 25 + i % 8 )),$(( 31 + i % 8 )),,$(( 40 + i % 6 ))"
    else
      m=${evaporators[$(( i % ${#evaporators[@]} ))]}
      echo "$m,R410A,$(( 10 + i % 6 )),$(( 5 + i % 4 )),$(( 0 + i % 3 )),"
    fi
  done
} > "$work/duties.csv"
one=("$lamiere" --data "$work/data" rate --model 54 --refrigerant R410A --t-in 12 --t-out 7 --t-evap 2)
batch=("$lamiere" --data "$work/data" rate --batch "$work/duties.csv")
if command -v farm-bench >/dev/null; then
  echo "== one rating, start-up included"
  farm-bench -n 9 -- "${one[@]}"
  echo "== 1,000 duties in one process"
  farm-bench -n 5 -- "${batch[@]}"
else
  /usr/bin/time -f "one rating: %e s wall, %U s user" "${one[@]}" >/dev/null
  /usr/bin/time -f "1,000 duties: %e s wall, %U s user" "${batch[@]}" >/dev/null
fi
