#!/usr/bin/env bash
# Checks the layering of the sources by their #include lines and fails on a forbidden edge:
#   - hostapi includes nothing of the project but hostapi;
#   - the module (src/module) never includes the reference host (src/host, src/apps);
#   - the host never includes the module;
#   - the module's folders form layers, each including only the ones below it:
#       util < shell < geometry < archive < rating < persistence < editor < entry
#     (the editor's window views, under editor/qt, sit in the editor's layer; only they may use Qt)
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    util) echo 0 ;; shell) echo 1 ;; geometry) echo 2 ;; archive) echo 3 ;;
    rating) echo 4 ;; persistence) echo 5 ;; editor) echo 6 ;; entry) echo 7 ;; *) echo 99 ;;
  esac
}

fail=0
report() { echo "forbidden include: $1"; fail=1; }

while IFS=: read -r file _ line; do
  target=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"$line")
  [ -z "$target" ] && continue
  case "$file" in
    src/hostapi/*)
      case "$target" in hostapi/*) ;; module/*|host/*|apps/*|fluids/*) report "$file -> $target" ;; esac ;;
    src/module/*)
      case "$target" in
        host/*|apps/*|fluids/*) report "$file -> $target" ;;
        module/*)
          from=$(cut -d/ -f3 <<<"$file"); to=$(cut -d/ -f2 <<<"$target")
          # Files directly under src/module (the entry point) stand above every folder.
          [ "$from" = "${file##*/}" ] && continue
          if [ "$from" != "$to" ] && [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
            report "$file -> $target ($from may not include $to)"
          fi ;;
      esac ;;
    src/host/*)
      case "$target" in module/*) report "$file -> $target" ;; esac ;;
  esac
done < <(grep -rn '#include "' src --include=*.h --include=*.hpp --include=*.cpp)

# Qt belongs to the window views alone: the module proper never loads it.
while IFS=: read -r file _ line; do
  case "$file" in src/module/editor/qt/*) ;; *) report "$file -> Qt (${line##*#include })" ;; esac
done < <(grep -rnE '#include <Q[A-Za-z]' src/module --include=*.h --include=*.hpp --include=*.cpp || true)

if [ "$fail" -ne 0 ]; then
  echo "the include layering is broken" >&2
  exit 1
fi
echo "include layering: ok"
