#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time, all at once:
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default 600 seconds, every target)
# Corpora grow in build-fuzz/fuzz/corpus/<name> (seeded from tests/fuzz/<name>);
# findings land in build-fuzz/fuzz/findings; each target's log in build-fuzz/fuzz/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=()
    for f in fuzz/*_fuzz.cc; do
        n=$(basename "$f" .cc)
        targets+=("${n%_fuzz}")
    done
fi

CXX=${CXX:-clang++-14} cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_FUZZ=ON -DQM_BUILD_GUI=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz

out=build-fuzz/fuzz
mkdir -p "$out/findings"
pids=()
for name in "${targets[@]}"; do
    mkdir -p "$out/corpus/$name"
    "build-fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/findings/$name-" "$out/corpus/$name" "tests/fuzz/$name" \
        >"$out/$name.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: no finding ($(grep -E '^stat::number_of_executed_units' "$out/${targets[$i]}.log" | awk '{print $2}') inputs in ${seconds}s)"
    else
        echo "${targets[$i]}: FINDING, see $out/${targets[$i]}.log"
        status=1
    fi
done
exit $status
