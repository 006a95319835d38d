#!/usr/bin/env bash
# Sets up and builds. With a display it starts the desktop program; without one
# it runs the bundled example unattended with the headless front.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cmake --build build -j "$(nproc)" --target quillmask
    exec build/quillmask "$@"
fi
cmake --build build -j "$(nproc)" --target quillmask-cli
exec examples/run-example.sh build/quillmask-cli
