#!/bin/sh
# Install the Debian packages Ostrel needs, if any are missing.
#   tools/setup.sh run    what building and running the emulator needs
#   tools/setup.sh web    what building the web page needs (tools/web.sh)
#   tools/setup.sh test   all of that, plus what the test suite needs (and
#                         libz80ex-dev, the yardstick of bench/zexbench)
set -eu

# x11-utils: xmessage, the message box on a desktop without zenity (which,
# where installed, is used instead, but is too heavy to install for one box).
run_pkgs="cmake make g++ pkg-config libsdl1.2-compat-dev z80asm x11-utils"
web_pkgs="$run_pkgs emscripten"
# wine and wine64 run the Windows cross-build in the test suite.
test_pkgs="$web_pkgs libgtest-dev xvfb xdotool x11-apps clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix chromium libz80ex-dev wine wine64"

case "${1:-run}" in
  run) want=$run_pkgs ;;
  web) want=$web_pkgs ;;
  test) want=$test_pkgs ;;
  *) echo "usage: $0 run|web|test" >&2; exit 2 ;;
esac

missing=""
for p in $want; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# The browser test runs under Node with npm; any Node 18 or later will do,
# Debian's or one already on the machine.
if [ "${1:-run}" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing="$missing nodejs npm"
fi
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "These Debian packages are missing:$missing" >&2
  echo "Installing them needs root: run this script as root, install sudo, or run" >&2
  echo "  apt-get install$missing" >&2
  echo "as root yourself, then try again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# shellcheck disable=SC2086
$as_root apt-get install -y -q --no-install-recommends $missing
