#!/usr/bin/env bash
# Runs the whole native test binary under the sanitizers, in two extra trees:
#   build/asan  address and undefined behaviour, plus float-to-integer overflow and strict
#               array bounds (GCC leaves those two out of "undefined"); leaks checked at exit
#   build/tsan  threads
# Any finding stops its run and fails the script. The runs use a scratch
# application-data folder, never the user's own files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-sanitize.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export APPDATA="$scratch/appdata"
mkdir -p "$APPDATA"

build_tree() { # tree sanitizers
    cmake -S "$root" -B "$root/build/$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DORVANE_SANITIZE="$2" >/dev/null
    cmake --build "$root/build/$1" -j "$jobs" --target native_tests
}

build_tree asan address,undefined,float-cast-overflow,bounds-strict
build_tree tsan thread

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

run_tests() { # tree, then the environment for the run
    local tree=$1 log="$root/build/$1/native_tests.log"
    shift
    if env "$@" "${no_aslr[@]}" "$root/build/$tree/tests/native/native_tests" >"$log" 2>&1; then
        echo "$tree: $(grep -E '^\[  PASSED  \]' "$log" | tail -n 1)"
    else
        echo "$tree: FAILED (full log: $log)"
        grep -E -A 30 'ERROR: |WARNING: ThreadSanitizer|runtime error|\[  FAILED  \]' "$log" |
            head -n 80
        return 1
    fi
}

# The two runs share the machine; each test binary is mostly single-threaded.
run_tests asan ASAN_OPTIONS="detect_leaks=$leaks:halt_on_error=1" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 &
asan_run=$!
run_tests tsan TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 &
tsan_run=$!
status=0
wait "$asan_run" || status=1
wait "$tsan_run" || status=1
exit "$status"
