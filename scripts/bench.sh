#!/usr/bin/env bash
# Measures the engine's real-time factor: the native benchmark, then, when the Windows
# host tool has been built, the same heavy program through the DLL under Wine.
#
#   scripts/bench.sh [engine_bench options, e.g. --benchmark_repetitions=5]
#
# ORVANE_NATIVE_BUILD and ORVANE_WINDOWS_BUILD choose other build folders
# (default build/native and build/windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${ORVANE_NATIVE_BUILD:-$root/build/native}
windows=${ORVANE_WINDOWS_BUILD:-$root/build/windows}

cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target engine_bench >/dev/null

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs"
"$native/bench/engine_bench" "$@"

dll=$windows/OrvaneVertexa.dll
host=$windows/vertexa-host.exe
[ -f "$host" ] || host=$windows/tools/windows/vertexa-host.exe
if [ -f "$host" ] && [ -f "$dll" ]; then
    echo
    echo "Windows DLL under Wine, program 84:"
    # Wine maps the Unix root to drive Z:.
    dll_windows="Z:${dll//\//\\}"
    run=(wine)
    [ -x "$root/cmake/wine-run.sh" ] && run=("$root/cmake/wine-run.sh")
    WINEDEBUG=-all "${run[@]}" "$host" "$dll_windows" --program 84 --bench 20 |
        grep -E '^(bench|time|real time):'
fi
