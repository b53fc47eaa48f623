#!/usr/bin/env bash
# What the open editor costs a host while audio plays, from outside: bench/editor-bench.exe
# (bench/EditorLoadBenchWin.cpp) under Wine on its own virtual X display, playing the test
# signal in real time through the plug-in with the editor closed and open in turn.
#
#   bench/editor-bench.sh [PLUGIN.dll] [--seconds S] [--rounds N] [--program P]
#
# Without a DLL it measures build/windows/OrvaneVertexa.dll; ORVANE_WINE_DPI=192 runs it on a
# display scaled to 200 %. Builds build/windows first when the benchmark is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/windows/bench/editor-bench.exe
if [ ! -f "$bench" ]; then
    cmake -S "$root" -B "$root/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-clang.cmake" >/dev/null
    cmake --build "$root/build/windows" -j "${ORVANE_JOBS:-6}" --target editor-bench
fi
dll=$root/build/windows/OrvaneVertexa.dll
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    dll=$1
    shift
fi
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs"
exec bash "$root/cmake/wine-run.sh" "$bench" "$dll" "$@"
