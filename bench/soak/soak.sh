#!/bin/sh
# Soak benchmark: the emulator headless for a long stretch.
#
#   bench/soak/soak.sh [seconds]     (default 300; build with tools/run.sh or cmake first)
#
# 1. The project's monitor idles at its prompt for the given time: peak
#    resident memory (sampled every 10 s, so growth shows) and host CPU use.
# 2. A pacing probe (pace.asm) runs 20 s: the bytes it sends to the serial
#    port count the Z80 instructions executed, so the instructions per second
#    that the 900-instructions-per-millisecond pacing reaches.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-300}
bin="$top/build/src/ostrel"
roms="$top/build/roms"
[ -x "$bin" ] && [ -f "$roms/nassys3.nal" ] || { echo "build first: cmake -S $top -B $top/build && cmake --build $top/build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# 1. idle monitor
mkdir "$work/idle"
cp "$roms/nassys3.nal" "$roms/basic.nal" "$work/idle/"
cd "$work/idle"
"$bin" & pid=$!
sleep 2
t0=$(cpu_ticks $pid)
echo "idle monitor, $secs s: resident memory every 10 s (KiB):"
elapsed=0
samples=""
while [ $elapsed -lt "$secs" ]; do
  step=10; [ $((secs - elapsed)) -lt 10 ] && step=$((secs - elapsed))
  sleep $step
  elapsed=$((elapsed + step))
  samples="$samples $(rss_kb $pid)"
done
t1=$(cpu_ticks $pid)
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM $pid; wait $pid || true
echo " $samples"
echo "peak resident memory: $peak KiB"
awk -v t=$((t1 - t0)) -v hz="$hz" -v s="$secs" 'BEGIN { printf "host CPU while idle at the prompt: %.2f%% of one core\n", 100 * t / hz / s }'

# 2. pacing probe
mkdir "$work/pace"
cd "$work/pace"
z80asm -o pace.bin "$top/bench/soak/pace.asm"
"$top/build/tools/bin2nal" pace.bin 0000 probe.nal "pacing probe"
: > basic.nal
"$bin" -m probe.nal & pid=$!
sleep 20
kill -TERM $pid; wait $pid || true
bytes=$(wc -c < serialout.txt)
# per byte: the out, 255 passes of 4 instructions and a last pass of 3
# that leaves through jr z: 1024 instructions
awk -v b="$bytes" 'BEGIN { printf "emulated instructions per second: %.0f (%d bytes in 20 s)\n", b * 1024 / 20, b }'
