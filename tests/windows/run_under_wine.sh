#!/bin/sh
# Runs a Windows test program under Wine on a virtual X display, in a Wine prefix of the build's
# own, and says how long Wine took.  Usage: run_under_wine.sh PREFIX PROGRAM
set -u
WINEPREFIX=$1
export WINEPREFIX
# Quiet, and none of what the checks do not use: no .NET or browser engine installs, no desktop
# menu entries, no media or sound back ends (the adhan checks take the failing paths).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winegstreamer=d;winealsa.drv,winepulse.drv=d"

# A display as large as the largest window the checks place: 1280 by 720 at 150 %.
exec xvfb-run -a -s "-screen 0 2560x1440x24" sh -c '
    seconds() { date +%s.%N; }
    elapsed() { awk "BEGIN { printf \"%.1f\", $(seconds) - $1 }"; }
    marker="$WINEPREFIX/.tavrin-prefix-ready"
    if [ ! -f "$marker" ]; then
        # The first start creates the prefix. Wine then manages its windows itself, as Windows
        # does, instead of leaving maximising and focus to an X window manager that is not there.
        start=$(seconds)
        # Wine talks while it builds the prefix; what it says is shown only when that fails.
        if ! said=$(wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f 2>&1); then
            echo "$said"
            exit 1
        fi
        touch "$marker"
        echo "wine: prefix created in $(elapsed "$start") s"
    fi
    start=$(seconds)
    # A server that exits with its last client, so that waiting for it costs nothing.
    wineserver -p0
    wine "$1"
    status=$?
    wineserver -w
    echo "wine: test program ran in $(elapsed "$start") s"
    exit $status
' sh "$2"
