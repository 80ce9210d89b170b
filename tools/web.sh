#!/bin/sh
# The machine in a web page, built with Debian's Emscripten.
#   tools/web.sh build          write the page into build-web/: ostrel.html,
#                               its script, its wasm and its data (the
#                               project's monitor and BASIC images)
#   tools/web.sh serve [PORT]   serve build-web/ on http://localhost:PORT/
#                               (8000 unless given) until Ctrl-C
# The images come from the native build (build/). Emscripten's CMake
# configuration lives in build-web/cmake.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-web"

# Emscripten runs its JavaScript tools with node; the Debian modules they
# need (acorn) may sit outside the search path of the node on PATH.
if [ -z "${NODE_PATH:-}" ] && [ -d /usr/share/nodejs ]; then
  export NODE_PATH=/usr/share/nodejs
fi

case "${1:-}" in
  build)
    "$top/tools/setup.sh" web
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$top/build" --target roms -j"$(nproc)"
    emcmake cmake -S "$top" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
      -DOSTREL_WEB_IMAGES="$top/build/roms" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out" >/dev/null
    cmake --build "$out/cmake" --target ostrel -j"$(nproc)"
    echo "The page: $out/ostrel.html (tools/web.sh serve, then open http://localhost:8000/ostrel.html)"
    ;;
  serve)
    port=${2:-8000}
    if [ ! -e "$out/ostrel.html" ]; then
      echo "$0: no page yet; run $0 build first" >&2
      exit 1
    fi
    echo "Serving $out on http://localhost:$port/ostrel.html (Ctrl-C ends)"
    cd "$out"
    exec python3 -m http.server --bind 127.0.0.1 "$port"
    ;;
  *)
    echo "usage: $0 build | serve [PORT]" >&2
    exit 2
    ;;
esac
