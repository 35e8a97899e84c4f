# Croptangle: the two set-up commands (make run, make test) and the everyday targets.
# Every target installs missing Debian packages first (scripts/setup), so a fresh machine needs nothing else.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BIN := build/bin
FUZZ_SECONDS ?= 15
RUN_ARGS ?=

.PHONY: all setup configure build check release asan fuzz run test test-dev test-check test-asan test-fuzz bench server format clean

all: build

setup:
	@scripts/setup

build/dev/CMakeCache.txt:
	cmake --preset dev

build: setup build/dev/CMakeCache.txt
	cmake --build --preset dev -j $(JOBS)

release: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Every source compiled on its own (no unity batches), optimised, with assertions on and warnings as errors:
# a file that compiles only inside a batch, or a warning that only the optimiser finds, fails here.
check: setup
	@test -f build/check/CMakeCache.txt || cmake --preset check
	cmake --build --preset check -j $(JOBS)

asan: setup
	@test -f build/asan/CMakeCache.txt || cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

fuzz: setup
	@test -f build/fuzz/CMakeCache.txt || cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Starts the game in a window (the first run also creates the player's data folder).
run: build
	@if [ -x $(BIN)/croptangle ]; then $(BIN)/croptangle $(RUN_ARGS); \
	else $(BIN)/croptangle-cli play --level-file assets/levels/sample.txt --script assets/levels/sample.play; fi

test-dev: build
	ctest --preset dev -j $(JOBS) $(DEV_TEST_ARGS)

test-check: check
	ctest --preset check -j $(JOBS) -LE e2e

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -j $(JOBS)

test-fuzz: fuzz
	@for f in build/fuzz/bin/fuzz_*; do \
	  echo "fuzz: $$f for $(FUZZ_SECONDS) s"; \
	  mkdir -p build/fuzz/corpus/$$(basename $$f); \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build/fuzz/corpus/$$(basename $$f) fuzz/corpus/$$(basename $$f) || exit 1; \
	done

# The unit tests run in the check build (file by file, optimised, assertions on); the end-to-end scripts
# (label e2e) run once, in the sanitizer build, where they check more in the same run.
test: test-check test-asan test-fuzz

bench: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@bench/run-goals --bin build/release/bin

server: build
	$(BIN)/croptangle-server --table assets/spec_data.json

format:
	find src apps tests bench fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
