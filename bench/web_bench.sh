#!/bin/sh
# The browser page's benchmark (web_bench.js), with what it needs: the release build's wpgconv and
# fixture writer, the page (make web), the browser driver from the tests' lock file, and the two
# pictures of about 1 MB. Run from anywhere; `make bench-web` runs it. RUNS=N sets the runs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target wpgconv web_fixtures
cmake -S web -B build/web-build -G Ninja -DVSWPG_WEB_SITE="$root/build/web" >/dev/null
cmake --build build/web-build
work="$root/build/web-bench"
mkdir -p "$work"
cp tests/web/package.json tests/web/package-lock.json "$work/"
npm ci --silent --no-audit --no-fund --ignore-scripts --prefix "$work"
build/release/tests/web_fixtures "$work/pictures" bench
NODE_PATH="$work/node_modules" node bench/web_bench.js --site build/web --wpgconv build/release/wpgconv \
    --chromium "$(command -v chromium)" --runs "${RUNS:-7}" \
    --picture "$work/pictures/big_vector.wpg" --picture "$work/pictures/big_bitmap.wpg"
