#!/bin/sh
# The level-2 benchmark, whole process: a folder of generated level-2 pictures (tools/mkwpg2: COUNT
# typical clip art pictures, seed 1) and a few big ones (BIG pictures of OBJECTS objects, seed 2),
# converted to SVG and to PNG by the built wpgconv, one process per file and in the batch form
# (`wpgconv convert -o DIR FOLDER`, one worker and a worker per processor), against `wpgconv info`
# of the same files run the same way. Each row: wall seconds (to the millisecond), the time as a
# multiple of info's, the peak resident memory of the largest process (GNU time), and the bytes
# written.
#
#   BUILD    the build folder (default build/release under the source root)
#   WORK     where the pictures and outputs go (default a fresh temporary folder, removed after)
#   COUNT    typical pictures (default 200); BIG big ones (default 3) of OBJECTS objects (50000)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
count=${COUNT:-200}
big=${BIG:-3}
objects=${OBJECTS:-50000}
wpgconv=$build/wpgconv
mkwpg2=$build/mkwpg2
for tool in "$wpgconv" "$mkwpg2" /usr/bin/time; do
    [ -x "$tool" ] || { echo "level2_bench: $tool is missing (build the release preset; Debian: time)" >&2; exit 1; }
done
work=${WORK:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
rm -rf "$work/typical" "$work/big" "$work/out"
"$mkwpg2" "$work/typical" "$count" 1
"$mkwpg2" "$work/big" "$big" 2 --objects "$objects"
cores=$(nproc)

now() { date +%s%N; }
seconds() { awk "BEGIN { printf \"%.3f\", ($2 - $1) / 1e9 }"; }
# The largest peak (KiB) of the runs recorded in $work/peaks, in MiB.
peak() { awk 'BEGIN { m = 0 } $1 > m { m = $1 } END { printf "%.1f", m / 1024 }' "$work/peaks"; }
# The bytes of the files in a folder.
bytes() { find "$1" -type f -exec stat -c %s {} + | awk '{ n += $1 } END { print n + 0 }'; }
# Runs a command under GNU time, its peak appended to $work/peaks; stops the benchmark if it fails.
timed() {
    /usr/bin/time -a -o "$work/peaks" -f "%M" "$@" >/dev/null 2>"$work/err" || {
        echo "level2_bench: failed: $*" >&2
        cat "$work/err" >&2
        exit 1
    }
}

# One process per file: `each FOLDER info` or `each FOLDER svg|png`. Sets took, top and wrote: the
# seconds, the largest peak and the bytes written. (Results go into variables rather than through
# a command substitution, so that a failed run stops the benchmark.)
each() {
    out=$work/out/$(basename "$1")-$2
    mkdir -p "$out"
    : >"$work/peaks"
    start=$(now)
    for file in "$1"/*.wpg; do
        if [ "$2" = info ]; then
            timed "$wpgconv" info "$file"
        else
            timed "$wpgconv" convert "$file" "$out/$(basename "$file" .wpg).$2"
        fi
    done
    end=$(now)
    took=$(seconds "$start" "$end") top=$(peak) wrote=$(bytes "$out")
}

# The batch form: `batch FOLDER FORMAT JOBS`; sets the same.
batch() {
    out=$work/out/$(basename "$1")-batch-$2-$3
    : >"$work/peaks"
    start=$(now)
    timed "$wpgconv" convert -o "$out" --format "$2" -j "$3" --quiet "$1"
    end=$(now)
    took=$(seconds "$start" "$end") top=$(peak) wrote=$(bytes "$out")
}

row() {  # the label, then the row's figures from took, top, wrote against info's seconds
    printf '%-30s %9.3f %8s %9.1f %13s\n' "$1" "$took" "$(awk "BEGIN { printf \"%.1f\", $took / $info }")" "$top" "$wrote"
}

printf '%-30s %9s %8s %9s %13s\n' "run" "seconds" "x info" "peak MiB" "output bytes"
for folder in typical big; do
    printf '%s: %s pictures, %s bytes\n' "$folder" "$(ls "$work/$folder" | wc -l)" "$(bytes "$work/$folder")"
    each "$work/$folder" info
    info=$took
    wrote=""
    row "  info, a process per file"
    for format in svg png; do
        each "$work/$folder" "$format"
        row "  $format, a process per file"
        batch "$work/$folder" "$format" 1
        row "  $format, batch -j 1"
        batch "$work/$folder" "$format" "$cores"
        row "  $format, batch -j $cores"
    done
done
