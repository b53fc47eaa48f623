#!/usr/bin/env bash
# Runs the whole native test binary under the sanitizers, in two extra trees (and the VST3
# host tests under the first):
#   build/asan  address and undefined behaviour, plus float-to-integer overflow and strict
#               array bounds (GCC leaves those two out of "undefined"); leaks checked at exit
#   build/tsan  threads; there the threaded stress host runs too, with a shorter storm
# Any finding stops its run and fails the script. The runs use a scratch
# application-data folder, never the user's own files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-sanitize.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export APPDATA="$scratch/appdata"
mkdir -p "$APPDATA"

build_tree() { # tree sanitizers targets...
    local tree=$1 sanitizers=$2
    shift 2
    cmake -S "$root" -B "$root/build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DORVANE_SANITIZE="$sanitizers" >/dev/null
    cmake --build "$root/build/$tree" -j "$jobs" --target "$@"
}

build_tree asan address,undefined,float-cast-overflow,bounds-strict native_tests vst3_host_tests
build_tree tsan thread native_tests stress_host

# Some kernels randomise mappings beyond what the sanitizer runtimes expect; the tests
# do not need address randomisation, so it is switched off where that is allowed.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi

asan_tests="$root/build/asan/tests/native/native_tests"
leaks=1
# The leak checker needs to stop threads through ptrace; some sandboxes forbid that.
if ! ASAN_OPTIONS=detect_leaks=1 "${no_aslr[@]}" "$asan_tests" --gtest_list_tests >/dev/null 2>&1; then
    echo "leak checking is not possible here: running without it"
    leaks=0
fi

run_tests() { # tree, test binary (relative to the tree), then the environment for the run
    local tree=$1 binary=$2 log="$root/build/$1/$(basename "$2").log"
    shift 2
    if env "$@" "${no_aslr[@]}" "$root/build/$tree/$binary" >"$log" 2>&1; then
        echo "$tree $(basename "$binary"): $(grep -E '^\[  PASSED  \]' "$log" | tail -n 1)"
    else
        echo "$tree $(basename "$binary"): FAILED (full log: $log)"
        grep -E -A 30 'ERROR: |WARNING: ThreadSanitizer|runtime error|\[  FAILED  \]' "$log" |
            head -n 80
        return 1
    fi
}

# The runs share the machine; each test binary but the stress host is mostly
# single-threaded. The stress host's storm lasts ORVANE_STRESS_SECONDS, 15 s unless set: the
# thread sanitizer slows every thread down, so the run takes half a minute or so.
tsan_options=halt_on_error=1:second_deadlock_stack=1
run_tests asan tests/native/native_tests ASAN_OPTIONS="detect_leaks=$leaks:halt_on_error=1" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 &
asan_run=$!
# The VST3 host tests load both plug-in modules of the tree, built with the same sanitizers.
run_tests asan tests/vst3/vst3_host_tests ASAN_OPTIONS="detect_leaks=$leaks:halt_on_error=1" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 &
vst3_run=$!
run_tests tsan tests/native/native_tests TSAN_OPTIONS=$tsan_options &
tsan_run=$!
run_tests tsan tests/stress/stress_host TSAN_OPTIONS=$tsan_options \
    ORVANE_STRESS_SECONDS="${ORVANE_STRESS_SECONDS:-15}" &
stress_run=$!
status=0
wait "$asan_run" || status=1
wait "$vst3_run" || status=1
wait "$tsan_run" || status=1
wait "$stress_run" || status=1
exit "$status"
