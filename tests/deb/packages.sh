#!/bin/sh
# The Debian packages of a build tree: made with CPack, their contents and dependencies checked
# with dpkg-deb (and lintian's words shown where it is installed). As root, on a machine where none
# of them is installed, they are then installed with dpkg, used (wpgconv, the system's thumbnailer
# through the loader and the picture type the packages' triggers registered) and purged, and every
# file they brought must be gone again.
#   packages.sh BUILD-DIR WORK-DIR SAMPLES
set -eu

build=$1
work=$2
samples=$3
packages="libvswpg0 libvswpg-dev wpgconv vswpg-desktop"

fail() {
    echo "deb test: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }

deb_of() {
    set -- "$work"/out/"$1"_*.deb
    [ -e "$1" ] || return 1
    echo "$1"
}
# The Python module's package, where the tree has the module.
if deb_of python3-vswpg >/dev/null; then packages="$packages python3-vswpg"; fi

# name: what the package must hold (paths under /usr, as patterns of dpkg-deb -c's names).
for package in $packages; do
    deb=$(deb_of "$package") || fail "no package $package: $(ls "$work/out")"
    dpkg-deb --info "$deb" >/dev/null || fail "$deb is not a Debian package"
    dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/$package.files"
    case $package in
    libvswpg0) want="usr/lib/*libvswpg.so.0 usr/lib/*libvswpgdraw.so" ;;
    libvswpg-dev) want="usr/include/vswpg/vswpg.h usr/lib/*pkgconfig/vswpg.pc usr/lib/*libvswpg.so usr/lib/*cmake/vswpg/vswpgConfig.cmake" ;;
    wpgconv) want="usr/bin/wpgconv usr/share/bash-completion/completions/wpgconv" ;;
    vswpg-desktop) want="usr/share/thumbnailers/wpgconv.thumbnailer usr/share/mime/packages/vswpg-wpg.xml usr/lib/*gdk-pixbuf-2.0/*/loaders/libpixbufloader-wpg.so" ;;
    python3-vswpg) want="usr/lib/python3/dist-packages/vswpg/__init__.py usr/lib/python3/dist-packages/vswpg/_library.py" ;;
    esac
    # Nothing outside the system's folders (a staged install's own path must not leak in).
    if grep -v -e '^\./$' -e '^\./usr/' -e '^\./etc/' "$work/$package.files" | grep -q .; then
        fail "$package holds files outside /usr and /etc: $(grep -v -e '^\./$' -e '^\./usr/' -e '^\./etc/' "$work/$package.files" | head -n 3)"
    fi
    for pattern in $want; do
        found=false
        while read -r file; do
            # shellcheck disable=SC2254 # the pattern is meant to match
            case ${file#./} in $pattern) found=true ;; esac
        done <"$work/$package.files"
        $found || fail "$package does not hold $pattern"
    done
    # Each of ours depends on the library package (and that one on no package of ours).
    depends=$(dpkg-deb -f "$deb" Depends)
    case $package:$depends in
    libvswpg0:*libvswpg*) fail "libvswpg0 depends on a package of ours: $depends" ;;
    libvswpg0:*) ;;
    *:*"libvswpg0 ("*) ;;
    *) fail "$package does not depend on libvswpg0: $depends" ;;
    esac
done
# The library package runs ldconfig when unpacked and removed.
dpkg-deb --ctrl-tarfile "$(deb_of libvswpg0)" | tar -tf - >"$work/control.files"
grep -q postinst "$work/control.files" || fail "libvswpg0 has no postinst to run ldconfig"
if command -v dpkg-shlibdeps >/dev/null 2>&1; then
    case $(dpkg-deb -f "$(deb_of vswpg-desktop)" Depends) in
    *libgdk-pixbuf*) ;;
    *) fail "vswpg-desktop does not depend on gdk-pixbuf's library" ;;
    esac
fi
if command -v lintian >/dev/null 2>&1; then
    lintian "$work"/out/*.deb || echo "deb test: lintian's words above are shown, not judged"
fi
echo "deb test: $(ls "$work"/out/*.deb | wc -l) packages built and checked"

# ---- installed, as root only, and only where none of ours is installed already ----
if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null 2>&1; then
    echo "deb test: not root: the packages are not installed"
    exit 0
fi
for package in $packages; do
    if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q installed; then
        echo "deb test: $package is installed on this machine: the packages are not installed again"
        exit 0
    fi
done
for file in /usr/bin/wpgconv /usr/share/thumbnailers/wpgconv.thumbnailer; do
    [ ! -e "$file" ] || { echo "deb test: $file exists: the packages are not installed"; exit 0; }
done

purge() {
    # shellcheck disable=SC2086 # the names are meant to split
    dpkg --purge $packages >"$work/purge.log" 2>&1
}
trap 'purge' EXIT
debs=""
for package in $packages; do debs="$debs $(deb_of "$package")"; done
# shellcheck disable=SC2086 # the names are meant to split
dpkg -i $debs >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
for package in $packages; do dpkg -L "$package" >>"$work/installed.files"; done

/usr/bin/wpgconv --version >"$work/version.txt" || fail "the installed wpgconv does not run"
grep -q "^wpgconv " "$work/version.txt" || fail "wpgconv --version says: $(cat "$work/version.txt")"
/usr/bin/wpgconv convert "$samples/sample.wpg" "$work/sample.png" --width 64 >/dev/null ||
    fail "the installed wpgconv does not convert the sample"
case " $packages " in
*" python3-vswpg "*)
    /usr/bin/python3 -c "import sys, vswpg; vswpg.convert(sys.argv[1], sys.argv[2], width=64)" \
        "$samples/sample.wpg" "$work/python.png" || fail "the installed Python module does not convert the sample"
    ;;
esac
# The triggers of gdk-pixbuf and shared-mime-info made the module and the type known to every
# program, with no variable set.
unset GDK_PIXBUF_MODULE_FILE GDK_PIXBUF_MODULEDIR XDG_DATA_DIRS
gdk-pixbuf-thumbnailer -s 128 "$samples/sample.wpg" "$work/thumbnail.png" ||
    fail "gdk-pixbuf-thumbnailer does not open the sample through the installed loader"
size=$(od -An -tu1 -j16 -N8 "$work/thumbnail.png" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }')
[ "$size" = 128x96 ] || fail "the thumbnail is $size, not 128x96"

trap - EXIT
purge || { cat "$work/purge.log" >&2; fail "dpkg --purge failed"; }
for package in $packages; do
    if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q installed; then
        fail "$package is still installed"
    fi
done
while read -r file; do
    [ -d "$file" ] && continue
    if [ -e "$file" ] || [ -L "$file" ]; then fail "$file is left after dpkg --purge"; fi
done <"$work/installed.files"
# Nor what Python compiled of the module when the test imported it.
if [ -e /usr/lib/python3/dist-packages/vswpg ]; then
    fail "the Python module's folder is left after dpkg --purge: $(ls -A /usr/lib/python3/dist-packages/vswpg)"
fi
if gdk-pixbuf-thumbnailer -s 128 "$samples/sample.wpg" "$work/after.png" 2>/dev/null; then
    fail "gdk-pixbuf still opens WPG pictures after the purge"
fi
echo "deb test: installed, used and purged cleanly"
