#!/bin/sh
# Set up, build and start the emulator with the default images.
# Runs in the folder run/ of the checkout, where "serialout.txt" and
# "screendump" land. Extra words are passed to the emulator.
#
#   tools/run.sh [--scale N] {emulator flags and images}
#
# --scale N shows the 384 x 240 screen N times as large (1 to 8), each
# emulated pixel a crisp N x N block: SDL 1.2's compatibility layer does the
# scaling, told through SDL12COMPAT_WINDOW_SCALING, and
# SDL12COMPAT_SCALE_METHOD=nearest unless that is set already.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  --scale)
    scale=${2:-}
    case "$scale" in
      [1-8]) ;;
      *) echo "$0: --scale takes a whole number from 1 to 8" >&2; exit 2 ;;
    esac
    shift 2
    export SDL12COMPAT_WINDOW_SCALING="$scale"
    export SDL12COMPAT_SCALE_METHOD="${SDL12COMPAT_SCALE_METHOD:-nearest}"
    ;;
esac
"$top/tools/setup.sh" run
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target ostrel roms -j"$(nproc)"
mkdir -p "$top/run"
# The project's own images carry a first line naming them; a user's own
# images (without it) are never replaced.
for image in nassys3.nal basic.nal; do
  if [ ! -e "$top/run/$image" ] || head -n 1 "$top/run/$image" | grep -q '^; Ostrel'; then
    cp "$top/build/roms/$image" "$top/run/$image"
  fi
done
cd "$top/run"
exec "$top/build/src/ostrel" "$@"
