#!/usr/bin/env bash
# Runs one Windows program under Wine, headless, in a private prefix made anew for this run.
#
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   ORVANE_WINE_DPI=192 wine-run.sh PROGRAM.exe ...   (a display scaled to 200 %)
#
# The prefix is $ORVANE_WINE_PREFIX, or wine-prefixes/<program> beside the program; it is
# made anew on every run, so runs never see each other's files (APPDATA lives in the
# prefix). A prefix holds some 700 MB of Wine's DLLs: it is removed after a successful run
# and kept after a failed one for a look inside (ORVANE_KEEP_WINE_PREFIX=1 keeps it always).
# Everything Wine does happens under one private X display: a Wine command started without
# one leaves a display-less session behind, and windows created later in that session
# fail. The exit status is the program's.
set -euo pipefail

if [ "${1:-}" != "--under-display" ]; then
    [ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
    program=$(realpath -- "$1")
    [ -f "$program" ] || { echo "wine-run.sh: no such program: $1" >&2; exit 2; }
    shift
    prefix=${ORVANE_WINE_PREFIX:-$(dirname "$program")/wine-prefixes/$(basename "$program" .exe)}
    if [ -d "$prefix" ]; then
        WINEPREFIX=$(realpath -- "$prefix") wineserver -k 2>/dev/null || true
        rm -rf -- "$prefix"
    fi
    mkdir -p -- "$prefix"
    export WINEPREFIX=$(realpath -- "$prefix")
    export WINEARCH=win64
    export WINEDEBUG=-all
    # No Mono or Gecko: creating the prefix must never stop at an installer dialog. No menu
    # builder: it would write desktop entries into the user's home.
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    # Parallel runs start their display search at different numbers; xvfb-run -a moves on
    # from a number that is taken.
    status=0
    xvfb-run -n $((100 + $$ % 800)) -a -s "-screen 0 1600x1200x24" \
        bash "${BASH_SOURCE[0]}" --under-display "$program" "$@" || status=$?
    if [ "$status" -eq 0 ] && [ -z "${ORVANE_KEEP_WINE_PREFIX:-}" ]; then
        rm -rf -- "$WINEPREFIX"
    elif [ "$status" -ne 0 ]; then
        echo "wine-run.sh: $(basename "$program") exited with $status; prefix kept: $WINEPREFIX" >&2
    fi
    exit "$status"
fi

shift
program=$1
shift
wine wineboot --init >/dev/null 2>&1
# The fonts the editor asks for, mapped to families that Debian ships.
replacements="HKCU\\Software\\Wine\\Fonts\\Replacements"
for entry in "Segoe UI=DejaVu Sans" "Consolas=DejaVu Sans Mono" \
    "Microsoft Sans Serif=Liberation Sans" "MS Shell Dlg=Liberation Sans" \
    "Arial=Liberation Sans" "Tahoma=Liberation Sans"; do
    wine reg add "$replacements" /v "${entry%%=*}" /t REG_SZ /d "${entry#*=}" /f >/dev/null 2>&1
done

# ORVANE_WINE_DPI=144 (or 192) runs the program on a display scaled to that many dots per
# inch, as DPI-aware programs see it.
if [ -n "${ORVANE_WINE_DPI:-}" ]; then
    wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$ORVANE_WINE_DPI" \
        /f >/dev/null 2>&1
fi

set +e
wine "$program" "$@"
status=$?
set -e
wineserver -w
exit "$status"
