#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test of both: the native
# tests, the Windows tests under Wine, the sanitizer builds and the bounded fuzz runs.
# Ends with one line "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build-all.sh

passed=0
failed=0
for tree in native windows; do
    echo
    echo "== tests of build/$tree"
    log=$(mktemp)
    status=0
    (cd "build/$tree" && ctest --output-on-failure --no-tests=error -j "$(nproc)") 2>&1 | tee "$log" || status=$?
    # ctest closes with "N% tests passed, F tests failed out of T".
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    rm -f "$log"
    bad=0
    if [ -n "$summary" ]; then
        total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
        bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    fi
    if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
        echo "ctest failed in build/$tree without a failing test (no tests found?)"
        failed=$((failed + 1))
    fi
done

# The hostile-host battery beyond ctest: the native tests under the address, undefined
# behaviour and thread sanitizers, and a bounded run of every fuzz target.
for battery in sanitize fuzz; do
    echo
    echo "== scripts/$battery.sh"
    if bash "scripts/$battery.sh"; then
        passed=$((passed + 1))
    else
        echo "scripts/$battery.sh failed"
        failed=$((failed + 1))
    fi
done

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
