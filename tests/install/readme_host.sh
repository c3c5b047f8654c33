#!/bin/sh
# The host program of the README, built and run as the README says, against the tree run.sh
# installed: the README's C block must be examples/hello_host.c byte for byte, and each of its
# `cc examples/hello_host.c ...` lines is run as written, with PKG_CONFIG_PATH pointing at the
# prefix. The line with an rpath gives a program that runs as it is; the other one runs with
# LD_LIBRARY_PATH, as the README says for a folder the loader does not search.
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
expected="samples/sample.wpg: a vector picture of 4800 x 3600 units (1200 an inch), 4 objects"

fail() {
    echo "README host: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/examples" "$work/samples"
cd "$work"
cp "$root/samples/sample.wpg" samples/
# The first C block after the heading of the host section.
awk '/^## Using the library from a host/ { section = 1 }
     section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$readme" >examples/hello_host.c
[ -s examples/hello_host.c ] || fail "no C block in the section 'Using the library from a host'"
cmp -s examples/hello_host.c "$root/examples/hello_host.c" ||
    fail "its C block is not examples/hello_host.c"
grep -q "prints \`$expected\`" "$readme" || fail "it does not say what the program prints"

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_PATH
# `cc` of the lines is this build's compiler, strict, and with the sanitizer runtime a sanitized
# library needs.
cc() {
    # shellcheck disable=SC2086 # the flags are meant to split
    "$compiler" -std=c11 -Wall -Wextra -Werror -pedantic $cflags "$@" $libs
}
check() {
    [ "$1" = "$expected" ] || fail "hello_host printed '$1', not '$expected'"
}

grep '^cc examples/hello_host.c ' "$readme" >lines || fail "no 'cc examples/hello_host.c' line"
[ "$(wc -l <lines)" -eq 2 ] || fail "not two 'cc examples/hello_host.c' lines"
while IFS= read -r line; do
    rm -f hello_host
    eval "$line" || fail "'$line' failed"
    echo "built: $line"
    case $line in
    *-rpath*) check "$(./hello_host samples/sample.wpg)" ;;
    *) check "$(LD_LIBRARY_PATH="$prefix/$libdir" ./hello_host samples/sample.wpg)" ;;
    esac
done <lines
echo "ran: $expected"
