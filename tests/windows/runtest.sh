#!/bin/sh
# runtest.sh WINE PROGRAM ARGUMENT...: runs a Windows test program under Wine
# with its output passing through a file. Programs Wine starts on the way
# (its desktop, a console host) inherit the output and outlive the test:
# on CTest's own pipe they would keep CTest waiting for them.
log=$(mktemp)
"$@" >"$log" 2>&1
rc=$?
cat "$log"
rm -f "$log"
exit $rc
