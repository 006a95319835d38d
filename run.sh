#!/usr/bin/env bash
# Sets up, builds, and runs the bundled example unattended with the headless front.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target quillmask-cli
exec examples/run-example.sh build/quillmask-cli
