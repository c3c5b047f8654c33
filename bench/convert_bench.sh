#!/bin/sh
# The converter's whole-process benchmark: the big pictures of tools/mkbig (a vector picture of
# 200,000 records and 10 million points, the same weight across and beyond a 1600 x 1200 pixel
# frame with 32,000 texts, an 8-bit 4000 x 4000 and a 24-bit 3000 x 2000 bitmap) converted by the
# built wpgconv, each run's wall time, peak memory (GNU time) and output size beside those of
# `wpgconv info` on the same file in the same run.
#
#   BUILD   the build folder (default build/release under the source root)
#   WORK    where the pictures and outputs go (default a fresh temporary folder, removed after)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
wpgconv=$build/wpgconv
mkbig=$build/tools/mkbig/mkbig
for tool in "$wpgconv" "$mkbig" /usr/bin/time; do
    [ -x "$tool" ] || { echo "convert_bench: $tool is missing (build the release preset; Debian: time)" >&2; exit 1; }
done
work=${WORK:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
"$mkbig" "$work"
"$mkbig" "$work" --across

# One run: its wall seconds (to the millisecond) and peak KiB, printed as "SECONDS KIB".
measure() {
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
        echo "convert_bench: failed: $*" >&2
        cat "$work/err" >&2
        exit 1
    }
    end=$(date +%s%N)
    echo "$(awk "BEGIN { print ($end - $start) / 1e9 }") $(cat "$work/time")"
}

printf '%-26s %9s %9s %10s %12s\n' "run" "seconds" "x info" "peak MiB" "output MB"
for picture in vector across bitmap8 bitmap24; do
    in=$work/$picture.wpg
    set -- $(measure "$wpgconv" info "$in")
    info=$1
    printf '%-26s %9.3f %9s %10.1f\n' "$picture info" "$1" "1.0" "$(awk "BEGIN { print $2 / 1024 }")"
    formats="svg png pdf"
    for format in $formats; do
        # The texts of the picture across the frame are more elements than the SVG's default bound
        # lets through: the bound is about what renderers open, not what the writer takes.
        set -- $(measure "$wpgconv" convert "$in" "$work/out.$format" --max-elements 100000000)
        ratio=$(awk "BEGIN { print $1 / $info }")
        size=$(awk "BEGIN { print $(wc -c <"$work/out.$format") / 1e6 }")
        printf '%-26s %9.3f %9.1f %10.1f %12.1f\n' "$picture $format" "$1" "$ratio" \
            "$(awk "BEGIN { print $2 / 1024 }")" "$size"
    done
done
