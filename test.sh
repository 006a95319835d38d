#!/usr/bin/env bash
# Sets up, checks that includes point one way between the layers, builds and
# runs every test: an address+undefined sanitizer build with the tests that need
# no Qt, a thread-sanitizer build of the tests that run worker threads, short
# runs of the fuzz targets, and last the normal build with every test. Each
# build's and each test run's whole output goes to a log in its build folder;
# what is printed is the warnings, the failures in full and the sums.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/check_layers.sh  # a lower layer that includes a higher one fails at once
jobs=$(nproc)

# build DIR: the build's output in DIR/build.log; all of it on failure, else its warnings.
build() {
    if ! cmake --build "$1" -j "$jobs" >"$1/build.log" 2>&1; then
        cat "$1/build.log"
        exit 1
    fi
    grep -E "warning:" "$1/build.log" | sort -u || true
}

# check DIR TITLE: the tests of DIR, their output in DIR/test.log; the failures
# in full, the skipped ones by name, and ctest's sum.
check() {
    echo "== $2 =="
    local status=0
    ctest --test-dir "$1" -j "$jobs" --output-on-failure >"$1/test.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        grep -vE "^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed )" "$1/test.log"
        exit "$status"
    fi
    grep -E "\(Skipped\)|tests passed|tests failed" "$1/test.log" | sed 's/^[[:space:]]*//'
}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_GUI=OFF >/dev/null
build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    check build-asan "sanitizer build: tests"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=thread -DQM_BUILD_GUI=OFF \
    -DQM_BUILD_BENCH=OFF >/dev/null
build build-tsan
TSAN_OPTIONS=halt_on_error=1 check build-tsan "thread-sanitizer build: the tests that run worker threads"

CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON \
    -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF >/dev/null
build build-fuzz
check build-fuzz "fuzz targets: 20,000 inputs each under the address and undefined sanitizers"

cmake -S . -B build -G Ninja >/dev/null
build build
check build "normal build: tests"
