#!/bin/sh
# How alike the renderers draw many pictures: each WPG file converted by wpgconv to PNG (the
# reference), to SVG drawn by librsvg and by headless Chromium, and to PDF drawn by poppler (its
# own rasteriser, pdftoppm, and its Cairo output, pdftocairo, what GNOME's viewer shows), each
# drawing compared with the PNG by render_compare, as render_check.sh does for one fixture. Prints
# one line a picture (its name and the share of differing pixels for each renderer, "-" where one
# could not draw it) and then, for each renderer, how many pictures are within 1 % and within 2 %.
#
#   render_survey.sh WPGCONV RENDER_COMPARE WORK_DIR FILE.wpg...
#
# JOBS (default 4) pictures are drawn at a time. A renderer that is not installed is left out.
# The drawings stay in WORK_DIR/NAME/ (diff-RENDERER.png shows the differing pixels in red), to be
# looked at for the worst pictures; files are told apart by their names alone. A picture that wpgconv
# cannot write as a PNG is listed as no-png and left out of the counts.
#
# The pictures measured so far: the vector and mixed pictures of the golden set, the level-2 ones,
# 200 of tools/mkwpg2 (seed 7) and 50 vector ones from 200 of tools/mkbatch (seed 11).
set -eu

# One picture: its line of results on standard output.
survey_one() {
    file=$1
    name=$(basename "$file" .wpg)
    dir="$work/$name"
    rm -rf "$dir"
    mkdir -p "$dir"
    line="$name"
    if ! "$wpgconv" convert "$file" "$dir/reference.png" >/dev/null 2>&1; then
        echo "$line no-png"
        return 0
    fi
    set -- $("$compare" --size "$dir/reference.png")
    width=$1 height=$2
    for renderer in $renderers; do
        drawn="$dir/drawn-$renderer.png"
        case $renderer in
        librsvg)
            "$wpgconv" convert "$file" "$dir/picture.svg" >/dev/null 2>&1 &&
                rsvg-convert --width "$width" --height "$height" --output "$drawn" "$dir/picture.svg" 2>/dev/null || true
            ;;
        chromium)
            [ -f "$dir/picture.svg" ] || "$wpgconv" convert "$file" "$dir/picture.svg" >/dev/null 2>&1 || true
            printf '%s\n' '<!DOCTYPE html><html><head><style>html, body { margin: 0; padding: 0; background: white;' \
                'overflow: hidden; } img { display: block; }</style></head>' \
                "<body><img src=\"picture.svg\" width=\"$width\" height=\"$height\"></body></html>" >"$dir/page.html"
            sandbox=
            [ "$(id -u)" != 0 ] || sandbox=--no-sandbox
            chromium --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
                --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
                --virtual-time-budget=5000 --user-data-dir="$dir/profile" --window-size="$width,$((height + 200))" \
                --screenshot="$dir/window.png" "file://$dir/page.html" >/dev/null 2>&1 &&
                "$compare" --crop "$dir/window.png" "$width" "$height" "$drawn" || true
            rm -rf "$dir/profile" "$dir/window.png"
            ;;
        pdf)
            "$wpgconv" convert "$file" "$dir/picture.pdf" >/dev/null 2>&1 &&
                pdftoppm -png -singlefile -scale-to-x "$width" -scale-to-y "$height" "$dir/picture.pdf" \
                    "${drawn%.png}" 2>/dev/null || true
            ;;
        pdf-cairo)
            [ -f "$dir/picture.pdf" ] || "$wpgconv" convert "$file" "$dir/picture.pdf" >/dev/null 2>&1 || true
            [ -f "$dir/picture.pdf" ] &&
                pdftocairo -png -singlefile -scale-to-x "$width" -scale-to-y "$height" "$dir/picture.pdf" \
                    "${drawn%.png}" 2>/dev/null || true
            ;;
        esac
        share=-
        if [ -f "$drawn" ]; then
            share=$("$compare" "$dir/reference.png" "$drawn" 100 "$dir/diff-$renderer.png" 2>/dev/null |
                awk '/differ by/ { print $1 } /size differs/ { print "size" }') || true
            [ -n "$share" ] || share=-
        fi
        line="$line $renderer=$share"
    done
    echo "$line"
}

# The script runs itself once a picture, JOBS at a time: render_survey.sh --one FILE, with the
# settings in the environment.
if [ "${1:-}" = --one ]; then
    survey_one "$2"
    exit 0
fi

[ $# -ge 4 ] || {
    echo "usage: render_survey.sh WPGCONV RENDER_COMPARE WORK_DIR FILE.wpg..." >&2
    exit 2
}
wpgconv=$1 compare=$2 work=$3
shift 3
mkdir -p "$work"
work=$(cd "$work" && pwd)
renderers=
for r in rsvg-convert:librsvg chromium:chromium pdftoppm:pdf pdftocairo:pdf-cairo; do
    command -v "${r%%:*}" >/dev/null 2>&1 && renderers="$renderers ${r#*:}"
done
export wpgconv compare work renderers
results="$work/results.txt"
for file in "$@"; do printf '%s\n' "$file"; done | xargs -P "${JOBS:-4}" -n 1 sh "$0" --one >"$results"
sort "$results"
echo
for renderer in $renderers; do
    awk -v r="$renderer" '
        { for (i = 2; i <= NF; ++i) if (index($i, r "=") == 1) {
              v = substr($i, length(r) + 2); n++
              if (v != "-" && v != "size" && v + 0 <= 1) one++
              if (v != "-" && v != "size" && v + 0 <= 2) two++
          } }
        END { if (n) printf "%-8s %d pictures: %5.1f %% within 1 %%, %5.1f %% within 2 %%\n", r, n, 100 * one / n, 100 * two / n }
    ' "$results"
done
