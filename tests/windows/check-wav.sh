#!/usr/bin/env bash
# check-wav.sh FILE CHANNELS RATE SECONDS
# Reads a render with sox, an independent WAV reader: the header must say what was asked
# for, and the audio neither silent nor beyond the plug-in's output range of ±2 (+6 dBFS).
set -euo pipefail
file=$1 channels=$2 rate=$3 seconds=$4
fail() { echo "$file: $*"; exit 1; }
[ -f "$file" ] || fail "missing"
[ "$(soxi -c "$file")" = "$channels" ] || fail "$(soxi -c "$file") channels, expected $channels"
[ "$(soxi -r "$file")" = "$rate" ] || fail "rate $(soxi -r "$file"), expected $rate"
[ "$(soxi -s "$file")" = "$((rate * seconds))" ] || fail "$(soxi -s "$file") frames, expected $((rate * seconds))"
peak=$(sox "$file" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
echo "$file: $channels channels, $rate Hz, $seconds s, peak $peak dBFS"
awk -v p="$peak" 'BEGIN { exit !(p != "-inf" && p + 0 > -60 && p + 0 <= 6.03) }' || fail "peak $peak dBFS: silent or out of range"
