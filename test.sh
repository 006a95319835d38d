#!/usr/bin/env bash
# Sets up, checks that includes point one way between the layers, builds and
# runs every test: an address+undefined sanitizer build with the tests that need
# no Qt, a thread-sanitizer build of the tests that run worker threads, short
# runs of the fuzz targets, and last the normal build with every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/check_layers.sh  # a lower layer that includes a higher one fails at once
jobs=$(nproc)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_GUI=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== sanitizer build: tests =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=thread -DQM_BUILD_GUI=OFF \
    -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
echo "== thread-sanitizer build: the tests that run worker threads =="
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --output-on-failure

CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON \
    -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
echo "== fuzz targets: 20,000 inputs each under the address and undefined sanitizers =="
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
echo "== normal build: tests =="
ctest --test-dir build -j "$jobs" --output-on-failure
