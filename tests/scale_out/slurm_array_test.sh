#!/bin/bash
# The Slurm job array of examples/slurm on a one-node Slurm of this machine: a private munge and a
# private slurmctld and slurmd (own key, socket, ports, state and logs, all in a scratch folder),
# the array run over a generated folder of pictures, and the merged reports checked to hold every
# input exactly once. Needs root (the daemons run as root); anyone else gets a skip (77).
# Usage: slurm_array_test.sh WPGCONV MKBATCH ARRAY_SCRIPT
set -eu
wpgconv=$1
mkbatch=$2
array=$3
tasks=3
pictures=60

if [ "$(id -u)" != 0 ]; then
    echo "skipped: the one-node Slurm of this test runs its daemons as root; run the tests as root"
    exit 77
fi
for program in munged munge slurmctld slurmd sbatch sinfo scancel; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is missing (Debian: munge, slurmctld, slurmd, slurm-client)"; exit 1; }
done

scratch=$(mktemp -d /tmp/wpgconv-slurm-XXXXXX)
chmod 755 "$scratch"  # the job's tasks read and write below it
job=
stop() {  # the daemons of this test, by the PIDs they wrote, and nothing else
    [ -n "$job" ] && SLURM_CONF="$scratch/slurm.conf" scancel "$job" 2>/dev/null || true
    for daemon in slurmd slurmctld munged; do
        pidfile="$scratch/$daemon.pid"
        [ -s "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    done
}
cleanup() {
    status=$?
    stop
    if [ "$status" != 0 ] && [ "$status" != 77 ]; then
        for log in "$scratch"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*"; exit 1; }

# munge, on a socket and key of its own.
mkdir -m 700 "$scratch/munge"
dd if=/dev/urandom of="$scratch/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$scratch/munge/munge.key"
socket="$scratch/munge/munge.socket"
munged --force --socket="$socket" --key-file="$scratch/munge/munge.key" --pid-file="$scratch/munged.pid" \
    --log-file="$scratch/munged.log" --seed-file="$scratch/munge/munge.seed" || fail "munged did not start"
munge -S "$socket" -n | unmunge -S "$socket" >/dev/null || fail "munge does not answer on $socket"

# Two free ports next to each other, from a place that depends on this process.
port=$((20000 + $$ % 20000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || (exec 3<>"/dev/tcp/127.0.0.1/$((port + 1))") 2>/dev/null; do
    port=$((port + 2))
done
host=$(hostname -s)
cpus=$(nproc)
mkdir -p "$scratch/state" "$scratch/spool"
cat > "$scratch/slurm.conf" <<CONF
ClusterName=wpgconvtest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF="$scratch/slurm.conf"
slurmctld -f "$SLURM_CONF" || fail "slurmctld did not start"
slurmd -f "$SLURM_CONF" || fail "slurmd did not start"
for _ in $(seq 100); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
    sleep 0.2
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || fail "the node is not idle: $(sinfo -h 2>&1)"

# The pictures, and the array over them.
"$mkbatch" "$scratch/in" "$pictures"
out="$scratch/out"
reports="$scratch/reports"
submitted=$(sbatch --parsable --array="0-$((tasks - 1))" --cpus-per-task=1 --time=5 \
    --output="$scratch/task-%a.log" \
    --export="ALL,INPUT=$scratch/in,OUTPUT=$out,REPORTS=$reports,WPGCONV=$wpgconv" \
    "$array") || fail "sbatch refused the job"
job=${submitted%%;*}
# --wait is not for a job id given after the fact: poll until the array leaves the queue.
for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
done
[ -z "$(squeue -h -j "$job" 2>/dev/null)" ] || fail "the array did not finish within two minutes"
job=

# Every task wrote its report; together they hold every input once.
[ "$(ls "$reports" | wc -l)" -eq "$tasks" ] || fail "expected $tasks reports: $(ls "$reports")"
cat "$reports"/*.jsonl | grep -o '"input":"[^"]*"' | sed 's/^"input":"//; s/"$//' | sort > "$scratch/reported"
find "$scratch/in" -name '*.wpg' | sort > "$scratch/expected"
duplicates=$(uniq -d "$scratch/reported")
[ -z "$duplicates" ] || fail "inputs in more than one report: $duplicates"
cmp -s "$scratch/reported" "$scratch/expected" || fail "the reports do not hold every input: $(diff "$scratch/expected" "$scratch/reported")"
[ "$(grep -c '"status":"ok"' "$reports"/*.jsonl | awk -F: '{ n += $2 } END { print n }')" -eq "$pictures" ] ||
    fail "not every picture was converted: $(grep -hv '"status":"ok"' "$reports"/*.jsonl | head -5)"
[ "$(find "$out" -name '*.svg' | wc -l)" -eq "$pictures" ] || fail "not every output is there"
echo "ok: $tasks array tasks converted $pictures pictures, each input in exactly one report"
