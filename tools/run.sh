#!/bin/sh
# Set up, build and start the emulator with the default images.
# Runs in the folder run/ of the checkout, where "serialout.txt" and
# "screendump" land. Extra words are passed to the emulator.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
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
