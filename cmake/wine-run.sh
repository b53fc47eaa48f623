#!/usr/bin/env bash
# Runs one Windows program under Wine, headless, in a private prefix of its own.
#
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   ORVANE_WINE_DPI=192 wine-run.sh PROGRAM.exe ...   (a display scaled to 200 %)
#   ORVANE_WINE_STOCK_FONTS=1 wine-run.sh ...         (no font replacements, as a stock prefix)
#   ORVANE_WINEDEBUG=+gdiplus wine-run.sh ...         (Wine's debug channels; all off otherwise)
#
# Making a Wine prefix takes some 13 s, so it is made once: a template prefix, keyed by the
# Wine version, the user and the recipe below, lives in $ORVANE_WINE_CACHE (default
# ~/.cache/orvane-wine). Each run starts from a private copy of it in well under a second:
# Wine's own binaries (some 680 MB that Wine only ever reads) are hard links into the
# template, everything else (registry, APPDATA, settings) is copied, so runs never see each
# other's files. The run's prefix is $ORVANE_WINE_PREFIX when given (a second run on the same
# prefix waits for the first), else a new folder under the cache; either way it is emptied
# first and removed afterwards. ORVANE_KEEP_WINE_PREFIX=1 keeps it always, =failure keeps it
# after a failed run, for a look inside.
# Everything Wine does happens under one private X display: a Wine command started without
# one leaves a display-less session behind, and windows created later in that session
# fail. The exit status is the program's.
set -euo pipefail

export WINEARCH=win64
export WINEDEBUG=${ORVANE_WINEDEBUG:--all}
# No Mono or Gecko: creating the prefix must never stop at an installer dialog. No menu
# builder: it would write desktop entries into the user's home.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

# Runs "$@" (the prefix, then what to run in it) under a private X display. Parallel runs
# start their display search at different numbers; xvfb-run -a moves on from a number that
# is taken, and a start that loses a race for a number is tried again on another.
with_display() {
    local marker status attempt
    marker=$(mktemp)
    for attempt in 1 2 3 4 5; do
        rm -f -- "$marker"
        status=0
        xvfb-run -n $((100 + (RANDOM + $$ + attempt * 97) % 800)) -a \
            -s "-screen 0 1600x1200x24" \
            bash "${BASH_SOURCE[0]}" --under-display "$marker" "$@" || status=$?
        # The marker is written once the display is up: without it the display never started.
        if [ -e "$marker" ] || [ "$attempt" -eq 5 ]; then break; fi
    done
    rm -f -- "$marker"
    return "$status"
}

# The template's recipe: a booted prefix with the fonts the editor asks for mapped to
# families Debian ships, and Wine's crash dialog and debugger turned off (the dialog would
# open on the invisible display and wait there for ever). Runs under a display, WINEPREFIX
# set.
make_template() {
    wine wineboot --init >/dev/null 2>&1
    local replacements="HKCU\\Software\\Wine\\Fonts\\Replacements" entry
    for entry in "Segoe UI=DejaVu Sans" "Consolas=DejaVu Sans Mono" \
        "Microsoft Sans Serif=Liberation Sans" "MS Shell Dlg=Liberation Sans" \
        "Arial=Liberation Sans" "Tahoma=Liberation Sans"; do
        wine reg add "$replacements" /v "${entry%%=*}" /t REG_SZ /d "${entry#*=}" /f \
            >/dev/null 2>&1
    done
    wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    # The display has no window manager: a window handed to one (every window that is
    # activated) would wait two seconds for it each time it is hidden or destroyed.
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f \
        >/dev/null 2>&1
    # No debugger for unhandled faults either: with none to start, the program ends with the
    # fault's code at once (Wine's own debugger sometimes crashed itself, and the run then
    # ended with status 0).
    wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" \
        /v Debugger /t REG_SZ /d "C:\\windows\\no-debugger.exe" /f >/dev/null 2>&1
    wineserver -w
}

# Ends every process of this run's prefix: the program's leftovers and Wine's own helpers
# (services, device drivers), then the server. They are found by the prefix in their
# environment, so other runs' processes are never touched. Wine's orderly shutdown would
# take a second more, and a prefix that is thrown away needs none.
stop_prefix_processes() {
    local round pid found servers
    for round in 1 2 3 4 5; do
        found=0
        servers=()
        for pid in $(grep -lzx "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null |
            sed 's|^/proc/||; s|/environ$||'); do
            [ "$pid" = "$$" ] && continue
            case $(cat "/proc/$pid/comm" 2>/dev/null) in
            wineserver*) servers+=("$pid") ;;
            *) kill -9 "$pid" 2>/dev/null && found=1 ;;
            esac
        done
        [ "$found" -eq 1 ] || break
        sleep 0.02
    done
    # Without clients the server would linger a moment; asked to stop, it tidies up and goes.
    [ ${#servers[@]} -eq 0 ] || kill -TERM "${servers[@]}" 2>/dev/null || true
}

if [ "${1:-}" = "--under-display" ]; then
    : >"$2"
    export WINEPREFIX=$3
    shift 3
    if [ "$1" = "--make-template" ]; then
        make_template
        exit 0
    fi
    program=$1
    shift
    # ORVANE_WINE_DPI=144 (or 192) runs the program on a display scaled to that many dots
    # per inch, as DPI-aware programs see it.
    if [ -n "${ORVANE_WINE_DPI:-}" ]; then
        wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD \
            /d "$ORVANE_WINE_DPI" /f >/dev/null 2>&1
    fi
    # ORVANE_WINE_STOCK_FONTS=1 takes the template's font replacements out of this run's
    # prefix: the fonts are then those of a stock prefix, as for a user who runs the DLL
    # through Wine (neither the editor's families nor Wine's usual stand-ins for them).
    if [ "${ORVANE_WINE_STOCK_FONTS:-}" = 1 ]; then
        wine reg delete "HKCU\\Software\\Wine\\Fonts\\Replacements" /f >/dev/null 2>&1
    fi
    set +e
    wine "$program" "$@"
    status=$?
    set -e
    if [ "${ORVANE_KEEP_WINE_PREFIX:-}" = 1 ] || [ "${ORVANE_KEEP_WINE_PREFIX:-}" = always ]; then
        # A prefix that is always kept gets Wine's own shutdown, which saves its registry.
        wineserver -w
    else
        stop_prefix_processes "$WINEPREFIX"
        wineserver -w 2>/dev/null || true
    fi
    exit "$status"
fi

[ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
program=$(realpath -- "$1")
[ -f "$program" ] || { echo "wine-run.sh: no such program: $1" >&2; exit 2; }
shift

cache=${ORVANE_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane-wine}
mkdir -p -- "$cache/runs"
cache=$(realpath -- "$cache")

# Everything that shapes a template: another Wine build, user or recipe gets its own.
wine_inf=$(dirname "$(readlink -f "$(command -v wine)")")/../share/wine/wine.inf
key=$( {
    wine --version 2>/dev/null
    stat -c %Y "$wine_inf" 2>/dev/null || true
    id -un
    echo "$HOME"
    declare -f make_template
} | sha256sum | cut -c1-16)
template=$cache/template-$key

if [ ! -f "$template/.complete" ]; then
    exec 8>"$cache/template.lock"
    flock 8
    if [ ! -f "$template/.complete" ]; then
        echo "wine-run.sh: making the Wine prefix template once (some 15 s)..." >&2
        building=$cache/building-$key.$$
        rm -rf -- "$building"
        mkdir -p -- "$building"
        if ! with_display "$building" --make-template; then
            WINEPREFIX=$building wineserver -k 2>/dev/null || true
            rm -rf -- "$building"
            echo "wine-run.sh: could not make the Wine prefix template" >&2
            exit 1
        fi
        rm -f -- "$building/wineserver"
        # Templates of other Wine versions or recipes go once unused for a week (another
        # checkout may still use its own recipe).
        find "$cache" -mindepth 1 -maxdepth 1 -name 'template-*' ! -newermt '-7 days' \
            -exec rm -rf -- {} + 2>/dev/null || true
        find "$cache" -mindepth 1 -maxdepth 1 -name 'building-*' ! -newermt '-1 day' \
            -exec rm -rf -- {} + 2>/dev/null || true
        : >"$building/.complete"
        rm -rf -- "$template"
        mv -- "$building" "$template"
    fi
    flock -u 8
    exec 8>&-
fi

touch -- "$template" 2>/dev/null || true # in use: kept by the clean-up above

if [ -n "${ORVANE_WINE_PREFIX:-}" ]; then
    mkdir -p -- "$ORVANE_WINE_PREFIX"
    prefix=$(realpath -- "$ORVANE_WINE_PREFIX")
    # One run at a time on a named prefix: a second run waits instead of clobbering it.
    exec 9>"$prefix.lock"
    flock 9
    stop_prefix_processes "$prefix"
    find "$prefix" -mindepth 1 -delete
else
    # Prefixes of runs that were killed outright, and kept ones after a day.
    find "$cache/runs" -mindepth 1 -maxdepth 1 -mmin +1440 -exec rm -rf -- {} + 2>/dev/null || true
    prefix=$(mktemp -d "$cache/runs/$(basename "$program" .exe)-XXXXXX")
fi

keep=${ORVANE_KEEP_WINE_PREFIX:-}
status=1
finish() {
    trap - EXIT INT TERM
    stop_prefix_processes "$prefix"
    if [ "$keep" = 1 ] || [ "$keep" = always ] || { [ "$keep" = failure ] && [ "$status" -ne 0 ]; }; then
        [ "$status" -ne 0 ] &&
            echo "wine-run.sh: $(basename "$program") exited with $status; prefix kept: $prefix" >&2
    else
        rm -rf -- "$prefix"
    fi
    exit "$status"
}
trap finish EXIT
trap 'status=130; finish' INT
trap 'status=143; finish' TERM

# Hard links for Wine's binaries, real copies of everything a run may change. Where the
# cache and the prefix sit on different file systems, everything is copied.
if cp -al -- "$template/." "$prefix/" 2>/dev/null; then
    (cd "$template" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' \
        -o -iname '*.drv' -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.tlb' \
        -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.ax' -o -iname '*.ds' \) -print0 |
        xargs -0 cp -p --parents --remove-destination -t "$prefix")
else
    find "$prefix" -mindepth 1 -delete
    cp -a --reflink=auto -- "$template/." "$prefix/"
fi
rm -f -- "$prefix/.complete"

status=0
with_display "$prefix" "$program" "$@" || status=$?
exit "$status"
