#!/usr/bin/env bash
# check-ardour-scan.sh BUNDLE CACHE-FOLDER
# Runs the VST3 scanner of Debian's ardour package on the bundle, beside Ardour's own
# libraries, as Ardour runs it before it loads a plug-in; fails unless the scanner finds the
# plug-in. Skipped (status 77) where the ardour package is not installed.
set -euo pipefail
bundle=$1
cache=$2
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n 1 || true)
[ -n "$scanner" ] || { echo "ardour-vst3-scanner not installed (apt-get install ardour)"; exit 77; }
mkdir -p "$cache"
# The scanner keeps its cache file under the user's cache folder: a private one here.
output=$(XDG_CACHE_HOME=$cache LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -f -v "$bundle" 2>&1)
echo "$output"
grep -q "Found Plugin: OrvaneVertexa" <<<"$output"
grep -q 'n_inputs="2" n_outputs="2"' <<<"$output"
