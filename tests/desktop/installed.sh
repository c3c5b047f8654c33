#!/bin/sh
# The desktop files installed into a fresh prefix and used as a desktop uses them: gdk-pixbuf's
# loader cache made for the prefix lists the module and the type; gdk-pixbuf-thumbnailer, pixdata
# and csource open level-1, level-2 and bitmap pictures through it, and a broken one ends in an
# error; the thumbnailer entry's command, run as a file manager runs it, writes a PNG of the size.
#   installed.sh BUILD-DIR WORK-DIR LIBDIR MODULEDIR QUERY-LOADERS MKWPG2 SAMPLES
# LIBDIR and MODULEDIR are relative to the prefix.
set -eu

build=$1
work=$2
libdir=$3
moduledir=$4
query=$5
mkwpg2=$6
samples=$7

fail() {
    echo "desktop test: $*" >&2
    exit 1
}

# The width and height of a PNG, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'
}

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null
cmake --install "$build" --prefix "$prefix" --component lib >/dev/null
cmake --install "$build" --prefix "$prefix" --component converter >/dev/null

for file in share/thumbnailers/wpgconv.thumbnailer share/mime/packages/vswpg-wpg.xml \
    "$moduledir/libpixbufloader-wpg.so"; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# The install rebuilt the prefix's MIME database, where the tool is.
if command -v update-mime-database >/dev/null 2>&1; then
    [ -e "$prefix/share/mime/mime.cache" ] || fail "the MIME database of the prefix was not rebuilt"
fi

cache="$work/loaders.cache"
"$query" "$prefix/$moduledir/libpixbufloader-wpg.so" >"$cache" || fail "gdk-pixbuf-query-loaders cannot load the module"
grep -q '^"wpg" .*"WPG picture"' "$cache" || fail "the loader cache does not list the wpg format"
grep -q '"application/x-wpg" "image/x-wpg"' "$cache" || fail "the loader cache does not list the types"
# The prefix's MIME database tells pictures from word processor documents by their first bytes.
GDK_PIXBUF_MODULE_FILE=$cache
XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export GDK_PIXBUF_MODULE_FILE XDG_DATA_DIRS

"$mkwpg2" "$work/level2" 1 3 >/dev/null
level2="$work/level2/00000.wpg"

for picture in "$samples/sample.wpg" "$samples/bitmap.wpg" "$level2"; do
    out="$work/thumbnail.png"
    rm -f "$out"
    gdk-pixbuf-thumbnailer -s 128 "$picture" "$out" || fail "gdk-pixbuf-thumbnailer fails on $picture"
    size=$(png_size "$out")
    case $size in
    128x*|*x128) ;;
    *) fail "the thumbnail of $picture is $size, not 128 on its longer side" ;;
    esac
    gdk-pixbuf-pixdata "$picture" "$work/picture.pixdata" || fail "gdk-pixbuf-pixdata cannot open $picture"
    gdk-pixbuf-csource --raw "$picture" >"$work/picture.c" || fail "gdk-pixbuf-csource cannot open $picture"
done

# A broken picture: an error in the converter's words, and no thumbnail.
printf '\377WPC\020\000\000\000\001\026\011\000\000\000\000\000' >"$work/broken.wpg"
rm -f "$work/broken.png"
if gdk-pixbuf-csource "$work/broken.wpg" >/dev/null 2>"$work/broken.err"; then
    fail "gdk-pixbuf-csource opens a picture of level 9"
fi
grep -q "level 9" "$work/broken.err" || fail "the error does not say why: $(cat "$work/broken.err")"
if gdk-pixbuf-thumbnailer -s 128 "$work/broken.wpg" "$work/broken.png" 2>/dev/null; then
    fail "gdk-pixbuf-thumbnailer makes a thumbnail of a picture of level 9"
fi
[ ! -e "$work/broken.png" ] || fail "a thumbnail of the broken picture was written"

# A word processor document begins with the same four bytes: it is not taken for a picture.
printf '\377WPC\020\000\000\000\001\012\002\001\000\000\000\000' >"$work/letter.wpd"
if gdk-pixbuf-csource "$work/letter.wpd" >/dev/null 2>"$work/letter.err"; then
    fail "gdk-pixbuf-csource opens a word processor document"
fi
grep -q "recognize" "$work/letter.err" || fail "a word processor document goes to the WPG loader: $(cat "$work/letter.err")"

# The thumbnailer entry's command with its fields filled in, as a file manager does (%s the size,
# %i the input, %o the output), the installed wpgconv first on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/wpgconv.thumbnailer")
try_exec=$(sed -n 's/^TryExec=//p' "$prefix/share/thumbnailers/wpgconv.thumbnailer")
PATH="$prefix/bin:$PATH"
command -v "$try_exec" >/dev/null || fail "TryExec=$try_exec is not found"
for picture in "$samples/sample.wpg" "$level2"; do
    out="$work/entry thumbnail.png"
    rm -f "$out"
    command=$(printf '%s\n' "$exec_line" | sed "s|%s|256|g; s|%i|'$picture'|g; s|%o|'$out'|g")
    eval "$command" || fail "the thumbnailer entry's command fails: $command"
    size=$(png_size "$out")
    case $size in
    256x*|*x256) ;;
    *) fail "the entry's thumbnail of $picture is $size, not 256 on its longer side" ;;
    esac
done
echo "desktop test: the loader, the type and the thumbnailer entry work from $prefix"
