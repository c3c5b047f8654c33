#!/bin/sh
# The host program of the README, built and run as the README says, against the tree run.sh
# installed: the README's C block must be examples/hello_host.c byte for byte, and its
# `cc hello_host.c ...` line is run as written, with PKG_CONFIG_PATH pointing at the prefix.
#   readme_host.sh README PREFIX LIBDIR C-COMPILER WORK-DIR
# CONSUMER_CFLAGS and CONSUMER_LIBS from the environment as for run.sh.
set -eu

readme=$1
prefix=$2
libdir=$3
compiler=$4
work=$5
cflags=${CONSUMER_CFLAGS:-}
libs=${CONSUMER_LIBS:-}
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "README host: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The first C block after the heading of the host section.
awk '/^## Using the library from a host/ { section = 1 }
     section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" >hello_host.c
[ -s hello_host.c ] || fail "no C block in the section 'Using the library from a host'"
cmp -s hello_host.c "$root/examples/hello_host.c" || fail "its C block is not examples/hello_host.c"

line=$(grep -m 1 '^cc hello_host.c ' "$readme") || fail "no 'cc hello_host.c' line"
PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_PATH
# `cc` of the line is this build's compiler, strict, and with the sanitizer runtime a sanitized
# library needs.
cc() {
    # shellcheck disable=SC2086 # the flags are meant to split
    "$compiler" -std=c11 -Wall -Wextra -Werror -pedantic $cflags "$@" $libs
}
eval "$line" || fail "'$line' failed"
echo "built: $line"
# Run from anywhere: the rpath of the line finds the library.
out=$(cd / && "$work/hello_host" "$root/samples/sample.wpg") || fail "hello_host failed"
echo "$out"
case $out in
*": a vector picture of 4800 x 3600 units (1200 an inch), 4 objects") ;;
*) fail "unexpected answer: $out" ;;
esac
