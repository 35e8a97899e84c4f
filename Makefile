# Croptangle: the two set-up commands (make run, make test) and the everyday targets.
# Every target installs missing Debian packages first (scripts/setup), so a fresh machine needs nothing else.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BIN := build/bin
FUZZ_SECONDS ?= 15
RUN_ARGS ?=

.PHONY: all setup configure build check compile-each release asan fuzz run test test-dev test-check test-asan test-fuzz bench server format clean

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

# Every source compiled on its own, as a build without unity batches compiles it, with warnings as errors, but
# syntax only (scripts/compile-each): a file that compiles only inside a batch fails here, at half the cost of
# the `check` build. The configure step runs each time, so that new files are in the list.
compile-each: setup
	cmake --preset check >/dev/null
	scripts/compile-each --build-dir build/check -j $(JOBS)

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
	scripts/run-fuzzers --build-dir build/fuzz --seconds $(FUZZ_SECONDS) -j $(JOBS)

# What CI runs: every source compiled on its own (syntax only), then the sanitizer build with every test,
# unit and end-to-end, then the fuzzers. `make test-check` still runs the unit tests in the optimised build.
test: compile-each test-asan test-fuzz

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
