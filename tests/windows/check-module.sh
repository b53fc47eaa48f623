#!/usr/bin/env bash
# check-module.sh [--imports "A.dll B.dll"] MODULE [EXPORT...]
# Fails when the Windows module imports anything but system DLLs (it must load on a bare
# Windows, with no compiler runtime beside it), imports one of the system DLLs that are not
# among Windows' known DLLs and would be searched for beside the host (those are loaded
# from System32 at run time), or lacks one of the named exports. With --imports, only the
# DLLs named may be imported.
set -euo pipefail
only=""
if [ "${1:-}" = --imports ]; then
    only=" $2 "
    shift 2
fi
module=$1
shift
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
[ -n "$objdump" ] || { echo "x86_64-w64-mingw32-objdump not found (package binutils-mingw-w64-x86-64)"; exit 1; }
allowed=" kernel32.dll user32.dll gdi32.dll gdiplus.dll advapi32.dll shell32.dll ole32.dll \
oleaut32.dll winhttp.dll wintrust.dll crypt32.dll msvcrt.dll ntdll.dll shlwapi.dll comctl32.dll "
[ -z "$only" ] || allowed=$only
never_at_load=" winhttp.dll wintrust.dll crypt32.dll "

headers=$("$objdump" -p "$module")
status=0
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | sort -u)
for dll in $imports; do
    if [[ "$allowed" != *" $dll "* ]]; then
        if [ -n "$only" ]; then
            echo "$(basename "$module") imports $dll, which is not one of: $(echo $only)"
        else
            echo "$(basename "$module") imports $dll, which is not a Windows system DLL"
        fi
        status=1
    fi
    if [[ "$never_at_load" == *" $dll "* ]]; then
        echo "$(basename "$module") imports $dll at load time; it must come from System32 at run time"
        status=1
    fi
done
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
               table && /^\t\[ *[0-9]+\] / {print $NF; next}
               table {table = 0}' <<<"$headers")
for name in "$@"; do
    if ! grep -qx -- "$name" <<<"$exports"; then
        echo "$(basename "$module") does not export $name"
        status=1
    fi
done
echo "$(basename "$module") imports: $(echo $imports)"
[ $# -eq 0 ] || echo "$(basename "$module") exports: $(echo $exports)"
exit $status
