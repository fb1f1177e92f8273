SHELL := /bin/bash
# Lamiere: the two commands of the README.
#   make run   installs what is missing, builds, creates a data directory and rates a demo model
#   make test  installs what is missing, builds with sanitizers, starts PostgreSQL, runs every test
#   make install [PREFIX=/usr/local]  builds and installs the program, the module, the data, the manual
#              page and the bash completion

BUILD      ?= build
TEST_BUILD ?= build/test
JOBS       ?= 2
DATA       ?= $(or $(LAMIERE_DATA),$(CURDIR)/build/data)
PREFIX     ?= /usr/local

FUZZ_BUILD   ?= build/fuzz
FUZZ_SECONDS ?= 300

.PHONY: all deps build run test bench install fuzz fuzz-build clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMIERE_TESTS=OFF -DLAMIERE_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/lamiere --data $(DATA) init
	$(BUILD)/bin/lamiere --data $(DATA) info
	@echo; echo "== Single-phase exchanger: water 60 -> ? against water 20 -> ?"
	$(BUILD)/bin/lamiere --data $(DATA) rate --model 4 --t-in 60 --flow 2 --t-in2 20 --flow2 2
	@echo; echo "== Condenser on R410A: water 30 -> 35 °C, condensing at 40 °C"
	$(BUILD)/bin/lamiere --data $(DATA) rate --model 21 --refrigerant R410A --t-in 30 --t-out 35 --t-cond 40 --t-evap 0
	@echo; echo "== Evaporator on R410A balanced against two compressors: water 12 °C, 3 m³/h"
	$(BUILD)/bin/lamiere --data $(DATA) rate --model 54 --refrigerant R410A --t-in 12 --flow 3 --plates 10 --t-cond 45 --compressor CX-S410-18 --compressors 2

test: deps
	scripts/check-includes.sh
	scripts/check-function-length.py
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAMIERE_SANITIZE=ON -DLAMIERE_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)
	scripts/with-postgres.sh ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=15

# The loaders' fuzz targets (clang and libFuzzer), each run FUZZ_SECONDS from the seeds in
# tests/fuzz; a finding stops with the input that caused it.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMIERE_TESTS=OFF -DLAMIERE_BENCH=OFF -DLAMIERE_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzz_xml fuzz_language fuzz_settings -j $(JOBS)

fuzz: fuzz-build
	@for t in xml language settings; do \
	  corpus=$(FUZZ_BUILD)/corpus/$$t; mkdir -p $$corpus; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $$corpus tests/fuzz/$$t 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAMIERE_TESTS=OFF -DLAMIERE_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bin/bench_*; do echo "== $$b"; $$b; done
	bench/cli/batch.sh build/bench

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
