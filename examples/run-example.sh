#!/usr/bin/env bash
# Runs the bundled example unattended: examples/documents is transformed with
# examples/names.txt into build/example-output.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/quillmask-cli}
rm -rf build/example-output
echo "Transforming examples/documents into build/example-output with examples/names.txt:"
status=0
"$cli" -if examples/example.dat || status=$?
echo
if [ -f build/example-output/letters/letter-vries.txt ]; then
    echo "--- build/example-output/letters/letter-vries.txt"
    tr -d '\r' < build/example-output/letters/letter-vries.txt
fi
exit "$status"
