#!/usr/bin/env bash
# Two vertexa-host calls at once through the Wine wrapper, each in a prefix of its own, and
# one call that fails: all end with their own status, and none leaves its prefix behind.
#   check-concurrent-host.sh WINE-RUN.sh vertexa-host.exe PLUGIN.dll WORK-FOLDER
set -uo pipefail
wine_run=$1 host=$2 dll=$3 work=$4
unset ORVANE_WINE_PREFIX ORVANE_KEEP_WINE_PREFIX
runs=${ORVANE_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-wine}/runs
rm -rf -- "$work"
mkdir -p -- "$work"
leftovers() { find "$runs" -mindepth 1 -maxdepth 1 -name 'vertexa-host-*' -newer "$work/start" 2>/dev/null; }
touch "$work/start"
sleep 1 # prefixes made from here on are newer than the mark

bash "$wine_run" "$host" "$dll" --generate 2 --out "$work/a.wav" >"$work/a.out" 2>&1 &
first=$!
bash "$wine_run" "$host" "$dll" --generate 2 --rate 44100 --out "$work/b.wav" >"$work/b.out" 2>&1 &
second=$!
bash "$wine_run" "$host" "$dll" --block 0 >"$work/c.out" 2>&1
failed=$?
wait "$first"; a=$?
wait "$second"; b=$?

status=0
[ "$a" -eq 0 ] || { echo "first call exited with $a:"; cat "$work/a.out"; status=1; }
[ "$b" -eq 0 ] || { echo "second call exited with $b:"; cat "$work/b.out"; status=1; }
[ "$failed" -eq 2 ] || { echo "the bad call exited with $failed:"; cat "$work/c.out"; status=1; }
for f in a b; do
    grep -q "^wrote: " "$work/$f.out" || { echo "call $f wrote nothing"; status=1; }
    [ -s "$work/$f.wav" ] || { echo "no $f.wav"; status=1; }
done
if [ -n "$(leftovers)" ]; then
    echo "prefixes left behind:"; leftovers; status=1
fi
[ "$status" -eq 0 ] && rm -rf -- "$work"
exit "$status"
