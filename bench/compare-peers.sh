#!/usr/bin/env bash
# The plug-in beside other VST 2.4 reverbs in one host process on one core: programs 77 (the
# heaviest), 84 and 59 of the native build against Dragonfly Room, Hall and Plate, MVerb and
# Gigaverb, where bench/install-peers.sh has installed them; then the block-size line, every
# case in blocks of 1, 16, 64, 512 and 4096 frames beside its speed at 512.
#
#   bench/compare-peers.sh [host_bench options, e.g. --passes 9 --core 3] [more .so files]
#
# ORVANE_NATIVE_BUILD chooses another build folder (default build/native).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${ORVANE_NATIVE_BUILD:-$root/build/native}

cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target host_bench OrvaneVertexa >/dev/null

peers=()
for peer in /usr/lib/lxvst/DragonflyRoomReverb-vst.so /usr/lib/lxvst/DragonflyHallReverb-vst.so \
    /usr/lib/lxvst/DragonflyPlateReverb-vst.so /usr/lib/vst/MVerb-vst.so \
    /usr/lib/vst/MaGigaverb-vst.so; do
    [ -f "$peer" ] && peers+=("$peer")
done
[ ${#peers[@]} -gt 0 ] || echo "no peers installed (bench/install-peers.sh): the plug-in alone" >&2

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs"
"$native/bench/host_bench" --blocks 1,16,64,512,4096 "$native/OrvaneVertexa.so@77,84,59" \
    "${peers[@]}" "$@"
