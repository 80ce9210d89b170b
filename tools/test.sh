#!/bin/sh
# Set up, build and run every test.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" test
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"
