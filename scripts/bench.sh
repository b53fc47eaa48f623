#!/usr/bin/env bash
# Measures the engine's real-time factor: the native benchmark, then, when the Windows
# host tool has been built, programs 77 and 84 through the DLL under Wine.
#
#   scripts/bench.sh [engine_bench options, e.g. --benchmark_filter=heav]
#
# Each case runs several times; the summary gives the best and the median run. On a host
# whose cores are shared with other work the best run is the one that had its core to
# itself; the median shows what the sharing costs.
#
# ORVANE_NATIVE_BUILD and ORVANE_WINDOWS_BUILD choose other build folders
# (default build/native and build/windows); ORVANE_BENCH_RUNS the runs per case (10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${ORVANE_NATIVE_BUILD:-$root/build/native}
windows=${ORVANE_WINDOWS_BUILD:-$root/build/windows}
runs=${ORVANE_BENCH_RUNS:-10}

cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target engine_bench >/dev/null

# Reads "case value" lines; prints each case's best and median value.
summarise() {
    sort -k1,1 -k2,2g | awk '
        function report() {
            if (n) printf "%-28s best %8.1fx   median %8.1fx   (%d runs)\n", name, v[n], v[int((n + 1) / 2)], n
        }
        $1 != name { report(); name = $1; n = 0 }
        { v[++n] = $2 }
        END { report() }'
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs"
echo "native engine_bench, x_realtime:"
# The runs of all cases are interleaved in random order, so that each case meets the
# quiet and the busy stretches of a shared host alike.
"$native/bench/engine_bench" --benchmark_repetitions="$runs" --benchmark_min_time=0.3 \
    --benchmark_enable_random_interleaving=true "$@" |
    grep -vE '^[a-z0-9_]+_(mean|median|stddev|cv) ' |
    sed -n 's/^\([a-z0-9_]*\) .*x_realtime=\([0-9.]*[kMG]\{0,1\}\)\/s.*/\1 \2/p' |
    awk '{ v = $2 + 0; if ($2 ~ /k$/) v *= 1e3; if ($2 ~ /M$/) v *= 1e6; print $1, v }' | summarise

dll=$windows/OrvaneVertexa.dll
host=$windows/vertexa-host.exe
[ -f "$host" ] || host=$windows/tools/windows/vertexa-host.exe
if [ -f "$host" ] && [ -f "$dll" ]; then
    echo
    echo "Windows DLL under Wine, vertexa-host --bench 60, CPU real-time factor:"
    # Wine maps the Unix root to drive Z:.
    dll_windows="Z:${dll//\//\\}"
    run=(wine)
    [ -x "$root/cmake/wine-run.sh" ] && run=("$root/cmake/wine-run.sh")
    for program in 77 84; do
        for _ in $(seq 3); do
            WINEDEBUG=-all "${run[@]}" "$host" "$dll_windows" --program "$program" --bench 60 |
                sed -n "s/^real time: *\([0-9.]*\)x (CPU).*/dll_program$program \1/p"
        done
    done | summarise
fi
