#!/bin/sh
# The batch benchmark: 1,000 generated pictures of four kinds (vector drawings, 8-bit and 1-bit
# bitmaps, drawings with a bitmap) converted to SVG by `wpgconv convert -o DIR -r`, once with one
# worker and once with a worker per processor, in the same run; prints both times and their ratio.
# Usage: bench/batch_bench.sh [BUILD_DIR] [COUNT] [FORMAT]   (default build/release, 1000, svg)
set -eu
build=${1:-build/release}
count=${2:-1000}
format=${3:-svg}
cores=$(nproc)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wpgconv-batch-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

"$build/mkbatch" "$scratch/in" "$count"
now() { date +%s.%N; }
run() {  # workers: prints the seconds the batch took
    start=$(now)
    "$build/wpgconv" convert -o "$scratch/out-$1" -r "$scratch/in" --format "$format" -j "$1" --quiet \
        --report "$scratch/report-$1.jsonl"
    end=$(now)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}
# One warm-up pass, so that both timed runs find the files in the page cache.
run "$cores" >/dev/null
rm -rf "$scratch/out-$cores"
one=$(run 1)
all=$(run "$cores")
ok=$(grep -c '"status":"ok"' "$scratch/report-$cores.jsonl" || true)
target=$(awk -v c="$cores" 'BEGIN { printf "%.1f", 0.7 * (c < 8 ? c : 8) }')
echo "batch: $count pictures to $format ($ok ok), -j 1: $one s, -j $cores: $all s," \
     "ratio $(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.1f", a / b }') (target at least $target)"
