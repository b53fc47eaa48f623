#!/usr/bin/env bash
# Configures and builds both trees: build/native (Linux, GCC) and build/windows (the DLL).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ORVANE_JOBS:-$(nproc)}

cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/native" -j "$jobs"

cmake -S "$root" -B "$root/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-clang.cmake" >/dev/null
cmake --build "$root/build/windows" -j "$jobs"
