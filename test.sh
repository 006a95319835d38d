#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build with all tests, then an
# address+undefined sanitizer build with the tests that need no Qt.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_GUI=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== sanitizer build: tests =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
echo "== normal build: tests =="
ctest --test-dir build -j "$jobs" --output-on-failure
