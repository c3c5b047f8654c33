#!/bin/sh
# The screen of `make demo`: what the sample picture is, its conversion to SVG and PNG, and where
# the files are. Run after the library and wpgconv are built in BUILD-DIR.
#   tools/demo.sh BUILD-DIR
set -eu

build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
wpgconv=$build/wpgconv
sample=samples/sample.wpg

echo "Built $build/libvswpg.so (the filter) and $wpgconv (the converter)."
echo
echo "\$ $wpgconv info $sample"
"$wpgconv" info "$sample" | sed -e '/^file:/d' -e 's/^/  /'
echo

mkdir -p out
converted=
for format in svg png; do
    out=out/sample.$format
    echo "\$ $wpgconv convert $sample $out"
    # A failure is shown and the demo goes on: SVG needs nothing, PNG needs Cairo.
    if "$wpgconv" convert "$sample" "$out"; then
        converted="$converted $root/$out"
    fi
done
echo "The converted picture:"
for file in $converted; do
    echo "  $file ($(wc -c <"$file") bytes)"
done
echo "Open it in a web browser or an image viewer; '$wpgconv --help' tells the rest."
