#!/usr/bin/env bash
# A sharded run under Slurm on this one machine: a Slurm of its own (slurmctld
# and slurmd here, a minimal slurm.conf and a fresh munge key in a temporary
# folder, everything stopped at the end, also on failure), the bench corpus
# (bench/compare's generator) run as an array job of 4 shards, the shards'
# reports merged, the union target compared with a one-machine run, and the
# times of the shards set against that run.
#
#   scripts/slurm-demo.sh            # the bench corpus's tree (200 MB)
#   scripts/slurm-demo.sh --quick    # the corpus of 1/20 size
#
# Run by hand as root (it installs slurm-wlm and munge with apt-get); not in
# CI. Options: --cli PATH (default: build/quillmask-cli, built when missing),
# --work DIR (default: build/bench-corpus, shared with bench/), --shards N
# (default 4), --port P (slurmctld's port; slurmd takes P+1; default 6917).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=0 shards=4 port=6917 cli="" work="$root/build/bench-corpus"
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --cli) cli=$2; shift ;;
        --work) work=$2; shift ;;
        --shards) shards=$2; shift ;;
        --port) port=$2; shift ;;
        *) echo "usage: $0 [--quick] [--cli PATH] [--work DIR] [--shards N] [--port P]" >&2; exit 2 ;;
    esac
    shift
done
say() { printf '== %s\n' "$*"; }

if [ "$(id -u)" != 0 ]; then echo "$0: run it as root (it starts slurmd)" >&2; exit 2; fi
if ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
    say "installing slurm-wlm and munge"
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q slurm-wlm munge >/dev/null
fi
if [ -z "$cli" ]; then
    cli="$root/build/quillmask-cli"
    if [ ! -x "$cli" ]; then
        cmake -S "$root" -B "$root/build" -G Ninja -DQM_BUILD_GUI=OFF >/dev/null
        cmake --build "$root/build" --target quillmask-cli -j 4 >/dev/null
    fi
fi
cli=$(realpath "$cli")

# The corpus: made once by bench/compare's generator, then reused.
say "corpus in $work"
read -r tree list files mb < <(python3 - "$root" "$work" "$quick" <<'PY'
import importlib.machinery, sys, types
from pathlib import Path
root, work, quick = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3] == "1"
path = str(root / "bench" / "compare")
compare = types.ModuleType("bench_compare")
compare.__file__ = path
importlib.machinery.SourceFileLoader("bench_compare", path).exec_module(compare)
sys.stdout = sys.stderr  # the generator's own lines
info = compare.generate(work.resolve(), 1, 0.05 if quick else 1.0)
corpus = work.resolve() / "corpus"
sys.stdout = sys.__stdout__
print(corpus / "tree", corpus / "lists" / f"{info['lists']['1000']}.txt", info["tree_files"],
      round(info["tree_bytes"] / 1e6))
PY
)

demo=$(mktemp -d /tmp/qm-slurm.XXXXXX)
chmod 755 "$demo"  # munge's socket below it is reached by every user
pids=()
stop() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ $status != 0 ]; then
        echo "-- failed (exit $status); the daemons' logs:" >&2
        tail -n 15 "$demo"/*.log >&2 2>/dev/null || true
    fi
    rm -rf "$demo"
    exit $status
}
trap stop EXIT
trap 'exit 130' INT TERM

# munge: a fresh key, a socket of our own.
mkdir -p "$demo/munge" "$demo/state" "$demo/spool" "$demo/reports" "$demo/data"
mungekey --create --keyfile "$demo/munge/munge.key" >/dev/null
munged --foreground --force --key-file "$demo/munge/munge.key" \
    --socket "$demo/munge/munge.socket" --pid-file "$demo/munge/munged.pid" \
    --log-file "$demo/munged.log" --seed-file "$demo/munge/seed" >"$demo/munged.out" 2>&1 &
pids+=($!)

host=$(hostname -s)
cpus=$(nproc)
per=$(( cpus / shards > 0 ? cpus / shards : 1 ))
cat > "$demo/slurm.conf" <<CONF
ClusterName=qmdemo
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$demo/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$demo/state
SlurmdSpoolDir=$demo/spool
SlurmctldPidFile=$demo/slurmctld.pid
SlurmdPidFile=$demo/slurmd.pid
SlurmctldLogFile=$demo/slurmctld.log
SlurmdLogFile=$demo/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=demo Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$demo/slurm.conf"
sleep 1
slurmctld -D -i -f "$SLURM_CONF" >"$demo/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$demo/slurmd.out" 2>&1 &
pids+=($!)

say "waiting for the node"
for _ in $(seq 60); do
    state=$(sinfo -h -N -o %t 2>/dev/null | head -n1 || true)
    [ "$state" = idle ] && break
    sleep 1
done
[ "$state" = idle ] || { echo "the node did not come up (state: ${state:-none})" >&2; exit 1; }
sinfo

# Every task makes its part of one target; the one-machine run makes its own.
printf '%s\r\n%s\r\n%s\r\nlog=0\r\nsep=|\r\njok=*\r\n1.txt\r\n' \
    "$tree" "$demo/out-shards" "$list" > "$demo/shards.dat"
printf '%s\r\n%s\r\n%s\r\nlog=0\r\nsep=|\r\njok=*\r\n1.txt\r\n' \
    "$tree" "$demo/out-one" "$list" > "$demo/one.dat"
cat > "$demo/task.sh" <<TASK
#!/bin/sh
export QUILLMASK_DATA=$demo/data
"$cli" --jobs $per -if "$demo/shards.dat" --shard auto \
    --report "$demo/reports/R_\$SLURM_ARRAY_TASK_ID.jsonl" >/dev/null
echo \$? > "$demo/reports/exit_\$SLURM_ARRAY_TASK_ID"
TASK
chmod +x "$demo/task.sh"

say "sbatch --array=0-$((shards - 1)): $shards shards of $files files, $mb MB, $per cores each"
t0=$(date +%s.%N)
job=$(sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task=$per \
    --output="$demo/task_%a.out" "$demo/task.sh")
for _ in $(seq 3600); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
done
t1=$(date +%s.%N)
for i in $(seq 0 $((shards - 1))); do
    code=$(cat "$demo/reports/exit_$i" 2>/dev/null || echo none)
    [ "$code" = 0 ] || { echo "task $i: exit $code"; cat "$demo/task_$i.out"; exit 1; }
done
parts=()
for i in $(seq 0 $((shards - 1))); do parts+=("$demo/reports/R_$i.jsonl"); done
"$cli" --merge-reports "$demo/reports/merged.jsonl" "${parts[@]}"

say "the one-machine run, --jobs $cpus"
t2=$(date +%s.%N)
QUILLMASK_DATA=$demo/data "$cli" --jobs "$cpus" -if "$demo/one.dat" \
    --report "$demo/reports/one.jsonl" >/dev/null
t3=$(date +%s.%N)

say "comparing"
diff -r "$demo/out-one" "$demo/out-shards"
echo "union target: the same as the one-machine run's (diff -r)"
timeless() {
    sed -E 's/"(start|seconds|threads)":("[^"]*"|[0-9.]+)/"\1":_/g; s/"target":"[^"]*"/"target":_/' "$1"
}
diff <(timeless "$demo/reports/one.jsonl") <(timeless "$demo/reports/merged.jsonl")
echo "merged report: the one-machine run's but for start, seconds, threads and target"

seconds() { sed -n 's/.*"type":"summary".*"seconds":\([0-9.]*\).*/\1/p' "$1"; }
echo
echo "| run | seconds (report) |"
echo "|---|---:|"
for i in $(seq 0 $((shards - 1))); do
    echo "| shard $((i + 1))/$shards (--jobs $per) | $(seconds "$demo/reports/R_$i.jsonl") |"
done
echo "| merged (largest shard) | $(seconds "$demo/reports/merged.jsonl") |"
echo "| one machine (--jobs $cpus) | $(seconds "$demo/reports/one.jsonl") |"
awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" 'BEGIN {
    printf "wall: the array job %.2f s (sbatch to the last task done), the one run %.2f s\n", b - a, d - c }'
