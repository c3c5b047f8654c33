#!/bin/sh
# Builds the consumer with CMake against the tree run.sh installed, through find_package(vswpg),
# and runs it on the installed library; and examples/convert_png.c through the component vswpgconv.
#   find_package.sh PREFIX LIBDIR WORK-DIR C-COMPILER
# CONSUMER_CFLAGS and CONSUMER_LIBS from the environment as for run.sh.
set -eu

prefix=$1
libdir=$2
work=$3
cc=$4
cflags=${CONSUMER_CFLAGS:-}
libs=${CONSUMER_LIBS:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
cmake -S "$here/find_package" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_C_FLAGS=$cflags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$cflags $libs" >/dev/null
cmake --build "$work" >/dev/null
"$work/consumer" "$prefix/$libdir/libvswpg.so"
"$work/convert_png" "$here/../../samples/sample.wpg" "$work/sample.png"
