#!/bin/sh
# The README's "In a C program" and "In Python", run as written against the tree run.sh installed:
# its C block must be examples/convert_png.c byte for byte, its `cc examples/convert_png.c ...`
# line is run with PKG_CONFIG_PATH pointing at the prefix (and LD_LIBRARY_PATH at its library
# folder when the program runs), and the program prints what the README says. With PYTHON given,
# the `python3 -c` line and the Python block run with that interpreter, the prefix's module folder
# in PYTHONPATH and no other way to the library than the one the install wrote, and x.png is a PNG
# 256 pixels wide.
#   readme_convert.sh README PREFIX LIBDIR C-COMPILER WORK-DIR [PYTHON]
# CONSUMER_CFLAGS and CONSUMER_LIBS from the environment as for run.sh.
set -eu

readme=$1
prefix=$2
libdir=$3
compiler=$4
work=$5
python=${6:-}
cflags=${CONSUMER_CFLAGS:-}
libs=${CONSUMER_LIBS:-}
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "README conversion: $*" >&2
    exit 1
}

# The first block of the given language after the given heading.
block() {
    awk -v heading="$1" -v fence="$2" '$0 == heading { section = 1; next }
         section && /^## / { exit }
         section && $0 == fence { inside = 1; next }
         inside && /^```$/ { exit }
         inside { print }' "$readme"
}

rm -rf "$work"
mkdir -p "$work/examples" "$work/samples"
cd "$work"
cp "$root/samples/sample.wpg" samples/

block "## In a C program" '```c' >examples/convert_png.c
[ -s examples/convert_png.c ] || fail "no C block in the section 'In a C program'"
cmp -s examples/convert_png.c "$root/examples/convert_png.c" || fail "its C block is not examples/convert_png.c"
expected="sample.png: a PNG of 256 x 192 pixels"
grep -q "prints \`$expected\`" "$readme" || fail "it does not say what the program prints"

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_PATH
cc() {
    # shellcheck disable=SC2086 # the flags are meant to split
    "$compiler" -std=c11 -Wall -Wextra -Werror -pedantic $cflags "$@" $libs
}
line=$(grep '^cc examples/convert_png.c ' "$readme") || fail "no 'cc examples/convert_png.c' line"
eval "$line" || fail "'$line' failed"
echo "built: $line"
run=$(grep '^\./convert_png ' "$readme") || fail "no './convert_png' line"
said=$(eval "LD_LIBRARY_PATH=\"$prefix/$libdir\" $run") || fail "'$run' failed"
[ "$said" = "$expected" ] || fail "convert_png printed '$said', not '$expected'"
echo "ran: $run"

[ -n "$python" ] || exit 0
# The module of the install, wherever the install put it, and nothing from this build's tree.
moduledir=$(dirname "$(find "$prefix" -path '*/vswpg/_library.py' | head -n 1)")
[ -d "$moduledir" ] || fail "the Python module is not installed"
PYTHONPATH=$(dirname "$moduledir")
export PYTHONPATH
unset VSWPG_CONV_LIBRARY
python3() { "$python" "$@"; }
line=$(grep '^python3 -c "import vswpg' "$readme") || fail "no 'python3 -c \"import vswpg...' line"
said=$(eval "$line") || fail "'$line' failed"
[ "$said" = 1 ] || fail "'$line' printed '$said', not 1"
block "## In Python" '```python' >example.py
[ -s example.py ] || fail "no Python block in the section 'In Python'"
said=$("$python" example.py) || fail "the Python block failed"
[ "$said" = "256 192
samples/sample.wpg: page 2 does not exist (the picture has 1 page)" ] || fail "the Python block printed '$said'"
"$python" -c "import struct, sys; d = open('x.png', 'rb').read(24); sys.exit(d[:4] != b'\\x89PNG' or struct.unpack('>I', d[16:20])[0] != 256)" ||
    fail "x.png is not a PNG 256 pixels wide"
echo "ran: the Python of the README with $python"

# The other way in: pip, from a copy of python/ (pip writes beside the sources), the library found
# by the system's loader.
if ! "$python" -m pip --version >/dev/null 2>&1; then
    echo "pip not found for $python (Debian: python3-pip): its install is not tried"
    exit 0
fi
cp -R "$root/python" pysource
rm -rf pysource/build pysource/*.egg-info
"$python" -m pip install --quiet --no-build-isolation --no-index --target piptree ./pysource >pip.log 2>&1 ||
    fail "pip install --no-build-isolation failed: $(cat pip.log)"
said=$(PYTHONPATH=piptree LD_LIBRARY_PATH="$prefix/$libdir" "$python" -c \
    "import vswpg; print(vswpg.info('samples/sample.wpg')['pages'])") || fail "the module pip installed does not run"
[ "$said" = 1 ] || fail "the module pip installed printed '$said', not 1"
echo "ran: the module pip installed"
