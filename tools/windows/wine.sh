#!/bin/sh
# The Windows program run for real: ostrel.exe (the cross-build) under Wine,
# with an SDL.dll built from the SDL 1.2 source in ../shared/vendor, in a
# window on Xvfb (tests/windows/wine_test.cpp).
#   tools/windows/wine.sh BUILD_WINDOWS BUILD
# BUILD_WINDOWS holds the cross-build (src/ostrel.exe), BUILD the native
# build with the tests (tests/windows/wine_test). SDL.dll is built once with
# mingw-w64 and cached outside the checkout, under
# ${XDG_CACHE_HOME:-$HOME/.cache}/ostrel/, keyed by the source tarball's
# hash. Each run has a fresh Wine prefix in a folder of its own, removed
# at the end. Without the SDL source the stage is skipped.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
windows_build=$1
native_build=$2
tarball="$top/../shared/vendor/SDL-1.2-src.tar.gz"
if [ ! -f "$tarball" ]; then
  echo "Skipping the Wine run: no SDL 1.2 source at $tarball"
  exit 0
fi

hash=$(sha256sum "$tarball" | cut -c1-16)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/ostrel/sdl-1.2-win64-$hash"
if [ ! -f "$cache/SDL.dll" ]; then
  echo "Building SDL.dll from $tarball into $cache"
  work=$(mktemp -d)
  tar -xzf "$tarball" -C "$work"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
  (cd "$src" && ./configure --host=x86_64-w64-mingw32 --disable-static >"$work/configure.log" 2>&1 &&
    make -j"$(nproc)" >"$work/make.log" 2>&1) || {
    echo "SDL.dll did not build; the logs:" >&2
    tail -20 "$work/configure.log" "$work/make.log" >&2 || true
    rm -rf "$work"
    exit 1
  }
  mkdir -p "$cache"
  cp "$src/build/.libs/SDL.dll" "$cache/SDL.dll.part"
  mv "$cache/SDL.dll.part" "$cache/SDL.dll"
  rm -rf "$work"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-wine-XXXXXX")
export WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/bin"
cp "$windows_build/src/ostrel.exe" "$cache/SDL.dll" "$run/bin/"
# The prefix made before the tests, without a display. Its wineserver is
# started persistent first (once wineboot has one running, -p cannot make that
# one stay): it is up for the whole run, so each test's start is quick.
mkdir -p "$WINEPREFIX"
wineserver -p
DISPLAY= wineboot -i >"$run/wineboot.log" 2>&1
OSTREL_WINE_PROGRAM="$run/bin/ostrel.exe" ctest --test-dir "$native_build" --output-on-failure -L wine
