#!/bin/sh
# Builds the fuzz targets with clang in build/fuzz and runs them all at once, each for FUZZ_SECONDS
# (default 60) over its corpus, every input limited to 1 s and 256 MiB. Any crash, hang, leak or
# memory blow-up fails the run; the input that shows it is left in build/fuzz/findings/.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_JOBS      parallel fuzzing processes per target (default 1; more use libFuzzer's -fork)
#   JOBS           parallel jobs of the build (default: FUZZ_JOBS when given, else ninja's own)
#   FUZZ_TARGETS   the targets to run (default: fuzz_filter fuzz_record_reader fuzz_svg fuzz_level2)
#   FUZZ_BUILD     the build directory (default: build/fuzz under the source root)
#
# The seed corpora are made anew each run from the test builder's pictures, samples/*.wpg and the
# golden pictures of ../shared/golden when present (fuzz_level2: the level-2 builder's pictures and
# those of ../shared/golden2); what the fuzzers add stays in build/fuzz/corpus/ for the next run.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-fuzz_filter fuzz_record_reader fuzz_svg fuzz_level2}
# On a shared machine the build keeps to the count it is given instead of one job per core.
build_jobs=${JOBS:-${FUZZ_JOBS:-}}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVSWPG_FUZZ=ON -DVSWPG_TESTS=OFF -DVSWPG_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
rm -f "$build.configure.log"
# libvswpg.so cannot be linked from fuzzer-instrumented objects: build only what is run here.
cmake --build "$build" ${build_jobs:+-j "$build_jobs"} --target fuzz_filter fuzz_record_reader fuzz_svg fuzz_level2 make_seeds make_level2_seeds

# Inputs that once failed must still pass; a failure here fails the run, after the fuzzing.
status=0
ctest --test-dir "$build/fuzz" --output-on-failure || status=1

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/fuzz_filter" "$seeds/fuzz_record_reader" "$build/findings" "$build/logs"
set --
for f in "$root"/samples/*.wpg "$root"/../shared/golden/*.wpg; do
    [ -f "$f" ] && set -- "$@" "$f"
done
"$build/fuzz/make_seeds" "$seeds/fuzz_filter" "$seeds/fuzz_record_reader" "$@"
mkdir -p "$seeds/fuzz_level2"
set --
for f in "$root"/../shared/golden2/*.wpg; do
    [ -f "$f" ] && set -- "$@" "$f"
done
"$build/fuzz/make_level2_seeds" "$seeds/fuzz_level2" "$@"

# One target's run; its result in $build/logs/$target.result.
fuzz_one() {
    target=$1
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    log=$build/logs/$target.log
    # Pictures grow to 64 KiB, so that work that grows faster than the file shows as a timeout.
    dict=
    case $target in
    fuzz_filter | fuzz_svg) dict="-dict=$root/fuzz/wpg.dict -max_len=65536" ;;
    fuzz_level2) dict="-max_len=65536" ;;
    esac
    # fuzz_svg reads the same inputs as fuzz_filter, settings byte included.
    seed=$seeds/$target
    [ "$target" = fuzz_svg ] && seed=$seeds/fuzz_filter
    parallel=
    [ "$jobs" -gt 1 ] && parallel=-fork=$jobs
    # shellcheck disable=SC2086
    if "$build/fuzz/$target" $parallel $dict -max_total_time="$seconds" -timeout=1 \
        -rss_limit_mb=256 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$corpus" "$seed" >"$log" 2>&1; then
        echo clean >"$build/logs/$target.result"
    else
        echo FAILED >"$build/logs/$target.result"
    fi
}

# The targets run at the same time, each for its own FUZZ_SECONDS: the run takes the time of one.
pids=
for target in $targets; do
    echo "fuzz: $target for ${seconds} s ($jobs process(es)), log in $build/logs/$target.log"
    fuzz_one "$target" &
    pids="$pids $!"
done
for pid in $pids; do
    wait "$pid" || true
done

for target in $targets; do
    log=$build/logs/$target.log
    result=$(cat "$build/logs/$target.result" 2>/dev/null || echo FAILED)
    [ "$result" = clean ] || status=1
    # The figures as libFuzzer prints them: executions, time, corpus and findings.
    runs=$(grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units)' "$log" | tail -n 2 | tr '\n' ' ')
    [ -n "$runs" ] || runs=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    echo "fuzz: $target $result: $runs"
    if [ "$result" = FAILED ]; then
        grep -E 'ERROR|SUMMARY|Test unit written|mismatch' "$log" | head -n 20
    fi
done
exit $status
