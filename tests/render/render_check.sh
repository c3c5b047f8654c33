#!/bin/sh
# One render-level check: a fixture picture converted by wpgconv to PNG (the reference) and to the
# format a renderer draws, drawn by that renderer at the PNG's size, and the two compared.
#
#   render_check.sh TOOLS_DIR WPGCONV WORK_DIR EXPECTED_FAILURES FIXTURE SCALE RENDERER [SOURCE]
#
# TOOLS_DIR holds render_fixtures, level2_fixtures, render_scenes and render_compare. SOURCE wpg
# (the default): the fixture is a WPG file of render_fixtures that WPGCONV converts; wpg2: a
# level-2 WPG file of level2_fixtures that WPGCONV converts; scene: a picture of render_scenes,
# which draws it through the writers' sinks themselves. RENDERER: librsvg (the SVG by rsvg-convert),
# chromium (the SVG by headless Chromium, in a page that shows it at its exact pixel size) or pdf
# (the PDF by pdftoppm). The limits: 1 % of pixels for librsvg, 2 % for Chromium and PDF.
# RENDERER placed checks our PNG itself instead: the pixels that probes.txt (beside this script)
# names for the fixture must have their colours, so that what every renderer is compared with
# shows the fixture's bitmaps where they belong. RENDERER pdftext reads the text of our PDF back
# (pdftotext): the strings that pdf_texts.txt (beside this script) names for the fixture must all
# be in it, in that order.
#
# A fixture listed in crisp.txt (beside this script: "FIXTURE[@SCALE] LIMIT") is drawn in black
# lines that cover whole pixels: beyond the comparison, at most LIMIT % of the inked pixels of our
# PNG and of the renderer's drawing may be grey (render_compare --crisp).
#
# A check listed in EXPECTED_FAILURES ("FIXTURE[@SCALE] RENDERER cause") passes while it fails, and
# fails once it passes, so that the list is cut down as the causes are mended. Exit 77 (a skip)
# when the renderer is not installed.
set -eu

tools=$1 wpgconv=$2 work=$3 expected=$4 fixture=$5 scale=$6 renderer=$7 source=${8:-wpg}
name=$fixture
[ "$scale" = 1 ] || name="$fixture@$scale"
dir="$work/$name.$renderer"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

# The fixture in the format of OUT's extension.
draw() {
    if [ "$source" = scene ]; then
        "$tools/render_scenes" "$fixture" "$1" "$scale"
    else
        "$wpgconv" convert "$fixture.wpg" "$1" --scale "$scale"
    fi
}

case $source in
wpg) "$tools/render_fixtures" . "$fixture" ;;
wpg2) "$tools/level2_fixtures" . "$fixture" ;;
scene) ;;
*)
    echo "unknown source $source" >&2
    exit 2
    ;;
esac
draw reference.png
set -- $("$tools/render_compare" --size reference.png)
width=$1 height=$2

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "skipped: $1 is not installed"
    exit 77
}

status=0
case $renderer in
placed)
    probes=$(awk -v key="$name" '$1 == key { $1 = ""; print }' "$(dirname "$expected")/probes.txt")
    "$tools/render_compare" --probe reference.png $probes || status=$?
    ;;
pdftext)
    need pdftotext
    draw picture.pdf
    pdftotext -enc UTF-8 picture.pdf text.txt
    # The fixture's line of pdf_texts.txt: its name, then the strings, a tab before each.
    awk -F '\t' -v key="$name" '$1 == key { for (i = 2; i <= NF; ++i) print $i }' \
        "$(dirname "$expected")/pdf_texts.txt" >wanted.txt
    if [ ! -s wanted.txt ]; then
        echo "no strings for $name in pdf_texts.txt"
        exit 2
    fi
    awk 'NR == FNR { text = text $0 "\n"; next }
         { at = index(text, $0)
           if (at == 0) { print "not in the text of the PDF (or not after the one before): " $0; bad = 1; exit }
           text = substr(text, at + length($0)) }
         END { exit bad }' text.txt wanted.txt || {
        echo "the text of the PDF:"
        cat text.txt
        status=1
    }
    ;;
librsvg)
    limit=1
    need rsvg-convert
    draw picture.svg
    rsvg-convert --width "$width" --height "$height" --output drawn.png picture.svg
    ;;
chromium)
    limit=2
    need chromium
    draw picture.svg
    cat > page.html <<HTML
<!DOCTYPE html>
<html><head><style>html, body { margin: 0; padding: 0; background: white; overflow: hidden; }
img { display: block; }</style></head>
<body><img src="picture.svg" width="$width" height="$height"></body></html>
HTML
    # The sandbox needs user namespaces, which root does not get; other users keep it. The
    # virtual time budget holds the screenshot back until the page and its image have loaded. Headless
    # Chromium shows less than the height of a small window (it keeps room for a frame): the page is
    # taken in a taller window and cut to the picture.
    sandbox=
    [ "$(id -u)" != 0 ] || sandbox=--no-sandbox
    chromium --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
        --virtual-time-budget=5000 \
        --user-data-dir="$dir/profile" --window-size="$width,$((height + 200))" \
        --screenshot="$dir/window.png" "file://$dir/page.html" >chromium.log 2>&1 || {
        cat chromium.log
        exit 1
    }
    rm -rf profile
    "$tools/render_compare" --crop window.png "$width" "$height" drawn.png
    ;;
pdf)
    limit=2
    need pdftoppm
    draw picture.pdf
    pdftoppm -png -singlefile -scale-to-x "$width" -scale-to-y "$height" picture.pdf drawn
    ;;
*)
    echo "unknown renderer $renderer" >&2
    exit 2
    ;;
esac

case $renderer in
placed | pdftext) ;;
*) "$tools/render_compare" reference.png drawn.png "$limit" diff.png || status=$? ;;
esac
crisp=$(awk -v key="$name" '$1 == key { print $2; exit }' "$(dirname "$expected")/crisp.txt")
if [ -n "$crisp" ] && [ "$renderer" != placed ] && [ "$renderer" != pdftext ]; then
    for drawing in reference.png drawn.png; do
        printf '%s: ' "$drawing"
        "$tools/render_compare" --crisp "$drawing" "$crisp" || status=$((status > 1 ? status : 1))
    done
fi
[ "$status" -le 1 ] || exit "$status"
cause=$(awk -v key="$name" -v renderer="$renderer" \
    '$1 == key && $2 == renderer { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' "$expected")
if [ -n "$cause" ]; then
    if [ "$status" = 0 ]; then
        echo "passes now: take \"$name $renderer\" out of $expected"
        exit 1
    fi
    echo "expected failure: $cause"
    exit 0
fi
[ "$status" = 0 ] || [ "$renderer" = placed ] || [ "$renderer" = pdftext ] ||
    echo "see $dir/diff.png (differing pixels in red)"
exit "$status"
