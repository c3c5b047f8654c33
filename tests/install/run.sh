#!/bin/sh
# Installs a build tree into a fresh prefix and builds the C consumer against it the way a user
# does: cc $(pkg-config --cflags --libs vswpg). Then runs it on the installed library.
#   run.sh BUILD-DIR PREFIX LIBDIR C-COMPILER
# LIBDIR is the library folder relative to the prefix. CONSUMER_CFLAGS and CONSUMER_LIBS, from the
# environment, go before and after the rest: a sanitizer build's library needs the sanitizer
# runtime in the consumer.
set -eu

build=$1
prefix=$2
libdir=$3
cc=$4
cflags=${CONSUMER_CFLAGS:-}
libs=${CONSUMER_LIBS:-}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "install test: $*" >&2
    exit 1
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# What must be there, and what must not.
for file in "$libdir/libvswpg.so" "$libdir/libvswpg.so.0" "$libdir/pkgconfig/vswpg.pc" \
    "$libdir/cmake/vswpg/vswpgConfig.cmake" "$libdir/cmake/vswpg/vswpgConfigVersion.cmake" \
    include/vswpg/vswpg.h \
    "$libdir/libvswpgconv.so" "$libdir/libvswpgconv.so.0" "$libdir/pkgconfig/vswpgconv.pc" \
    "$libdir/cmake/vswpg/vswpgconvTargets.cmake" include/vswpg/convert.h; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# wpgconv comes along, with its completion, and its manual page when the build made one.
for file in bin/wpgconv share/bash-completion/completions/wpgconv; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
if [ -e "$build/wpgconv.1" ] && [ ! -e "$prefix/share/man/man1/wpgconv.1" ]; then
    fail "share/man/man1/wpgconv.1 is not installed"
fi
# The installed wpgconv finds the installed library, beside its own folder.
"$prefix/bin/wpgconv" info "$here/../../samples/sample.wpg" >/dev/null ||
    fail "the installed wpgconv cannot read the sample"
for header in "$here"/../../include/vswpg/*.h; do
    [ -e "$prefix/include/vswpg/$(basename "$header")" ] || fail "$(basename "$header") is not installed"
done
if [ -n "$(find "$prefix" -name '*.a')" ]; then
    fail "a static library is installed: $(find "$prefix" -name '*.a')"
fi
for lib in vswpg vswpgconv; do
    soname=$(objdump -p "$prefix/$libdir/lib$lib.so" | awk '$1 == "SONAME" { print $2 }')
    [ "$soname" = "lib$lib.so.0" ] || fail "SONAME is '$soname', not lib$lib.so.0"
done

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_PATH
pc_libdir=$(pkg-config --variable=libdir vswpg)
out="$prefix/consumer"
# shellcheck disable=SC2046,SC2086 # the flags are meant to split
"$cc" -std=c11 -Wall -Wextra -Werror -pedantic $cflags -o "$out" "$here/consumer.c" \
    $(pkg-config --cflags --libs vswpg) "-Wl,-rpath,$pc_libdir" $libs
echo "built: $cc $cflags consumer.c $(pkg-config --cflags --libs vswpg) $libs"
"$out" "$pc_libdir/libvswpg.so"
