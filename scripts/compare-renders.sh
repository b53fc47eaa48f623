#!/usr/bin/env bash
# Renders every factory program through two builds of the offline renderer and says
# whether each pair of renders is the same to the bit: the check that a reshape of the code
# left the sound alone.
#   scripts/compare-renders.sh BASELINE_RENDERER CANDIDATE_RENDERER [RATE] [BLOCK]
set -euo pipefail
baseline=$1
candidate=$2
rate=${3:-48000}
block=${4:-512}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two seconds of a chord over pink noise with a silent gap, so the shaper, the chamber's
# tail and the quiet tracking all act.
sox -n -r "$rate" -c 2 -b 32 -e float "$work/in.wav" \
    synth 1.2 pinknoise vol 0.3 : synth 0.4 sine 0 vol 0 : synth 0.8 sine 110 sine 165 vol 0.5
different=0
for program in $(seq 0 95); do
    "$baseline" "$work/in.wav" "$work/a.wav" --program "$program" --block "$block" --bits float --quiet
    "$candidate" "$work/in.wav" "$work/b.wav" --program "$program" --block "$block" --bits float --quiet
    # The samples only: a float WAV's header carries the time it was written.
    sox "$work/a.wav" -t f32 "$work/a.raw"
    sox "$work/b.wav" -t f32 "$work/b.raw"
    if ! cmp -s "$work/a.raw" "$work/b.raw"; then
        echo "program $program renders differently"
        different=$((different + 1))
    fi
done
echo "$((96 - different)) of 96 programs identical at $rate Hz in $block-frame blocks"
[ "$different" -eq 0 ]
