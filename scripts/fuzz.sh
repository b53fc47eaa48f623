#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build/fuzz (clang, with the address and
# undefined-behaviour sanitizers) and runs each for FUZZ_SECONDS seconds (default 30) on
# a working copy of its seed corpus in build/fuzz/work/<target>/corpus, which keeps
# growing from run to run; the repository is never written. Any finding fails the
# script and leaves the input that shows it in build/fuzz/findings/<target>/.
#
# A longer campaign, for example an hour per target, or one target only:
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh
#   FUZZ_SECONDS=3600 FUZZ_TARGETS=fuzz_dispatcher bash scripts/fuzz.sh
# Replaying a finding: build/fuzz/fuzz/<target> build/fuzz/findings/<target>/crash-...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-30}
targets=(${FUZZ_TARGETS:-fuzz_state_chunk fuzz_dispatcher fuzz_parameters fuzz_manifest})
tree="$root/build/fuzz"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export APPDATA="$scratch/appdata"
mkdir -p "$APPDATA"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON \
    -DORVANE_TESTS=OFF >/dev/null
cmake --build "$tree" -j "$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    work="$tree/work/$target"
    findings="$tree/findings/$target"
    mkdir -p "$work/corpus" "$findings"
    cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
    log="$work/fuzz.log"
    # State texts may run past the reader's 16384-byte limit; a manifest may be as long as
    # the 64 KB the check accepts (and a little more); the other streams never need more.
    # A single input that takes 20 s counts as a hang.
    max_len=17000
    [ "$target" != fuzz_manifest ] || max_len=66000
    if "$tree/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work/corpus" >"$log" 2>&1; then
        runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log")
        echo "$target: no findings in ${runs:-?} runs (${seconds} s)"
    else
        echo "$target: FINDING (log: $log, input in $findings/)"
        grep -E -A 25 'ERROR: |runtime error|invariant broken|Test unit written' "$log" |
            head -n 60
        status=1
    fi
done
exit "$status"
