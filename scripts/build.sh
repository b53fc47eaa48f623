#!/usr/bin/env bash
# Installs what is missing, builds both trees, then renders a short demo through the
# Windows DLL under Wine with the command-line host and photographs its editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build-all.sh

dll=build/windows/OrvaneVertexa.dll
so=build/native/OrvaneVertexa.so
vst3_win=build/windows/OrvaneVertexa.vst3
vst3_linux=build/native/OrvaneVertexa.vst3
host=build/windows/tools/windows/vertexa-host.exe
demo=build/demo/vertexa-demo.wav
mkdir -p build/demo
rm -f "$demo"
shots=build/demo/editor
rm -rf "$shots"
echo "rendering the demo under Wine (the first Wine call makes its prefix, some 15 s)..."
ORVANE_WINE_PREFIX=build/windows/wine-prefixes/demo bash cmake/wine-run.sh "$host" "$dll" \
    --program 0 --rate 48000 --block 512 --generate 4 --tail 2 --out "$demo"
echo "photographing the editor in its named states..."
ORVANE_WINE_PREFIX=build/windows/wine-prefixes/demo bash cmake/wine-run.sh "$host" "$dll" \
    --screenshots "$shots"

for built in "$dll" "$so" "$vst3_win/Contents/x86_64-win/OrvaneVertexa.vst3" \
    "$vst3_linux/Contents/x86_64-linux/OrvaneVertexa.so" "$demo" "$shots/editor-fresh.png"; do
    [ -f "$built" ] || { echo "missing after the build: $built" >&2; exit 1; }
done
echo
echo "plug-in (Windows): $root/$dll"
echo "plug-in (Linux):   $root/$so"
echo "VST3 (Windows):    $root/$vst3_win/"
echo "VST3 (Linux):      $root/$vst3_linux/"
echo "demo render:       $root/$demo"
echo "editor pictures:   $root/$shots/"
