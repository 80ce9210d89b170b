#!/bin/sh
# Set up, build and run every test:
#   1. a Release build: unit tests, end-to-end runs, window tests, both exercisers
#   2. AddressSanitizer + UndefinedBehaviorSanitizer: everything but the full exercisers
#   3. ThreadSanitizer: the threaded end-to-end runs
#   4. libFuzzer (clang): the image loader and the core, one bounded run each
#   5. the Windows program, cross-compiled with mingw-w64: built and its
#      imports checked, then run under Wine with a real SDL.dll
#      (tools/windows/wine.sh)
#   6. the web page (tools/web.sh build), tested in Debian's Chromium
# Build folders: build, build-asan, build-tsan, build-fuzz, build-windows,
# build-web beside the sources.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" test
jobs=$(nproc)

stage() {
  dir=$1; shift
  echo "== $dir"
  cmake -S "$top" -B "$top/$dir" "$@" >/dev/null
  cmake --build "$top/$dir" -j"$jobs"
}

stage build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=address,undefined
ctest --test-dir "$top/build-asan" --output-on-failure -j"$jobs" -LE fuzz -E '^zex(doc|all)$'

stage build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=thread
ctest --test-dir "$top/build-tsan" --output-on-failure -j"$jobs" -L tsan

echo "== build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_FUZZ=ON -DOSTREL_SANITIZE=address,undefined >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs" --target fuzzers
ctest --test-dir "$top/build-fuzz" --output-on-failure -j"$jobs" -L fuzz

stage build-windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/tools/windows/toolchain.cmake"
ctest --test-dir "$top/build-windows" --output-on-failure
"$top/tools/windows/wine.sh" "$top/build-windows" "$top/build"

echo "== build-web"
"$top/tools/web.sh" build
# The browser test's own packages, exactly as locked; puppeteer-core drives
# the installed Chromium and never downloads a browser.
(cd "$top/tools/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
cmake --build "$top/build" --target fontsheet  # the test's picture of the font
node --test "$top"/tests/web/*_test.mjs
