#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite; GUI tests
# run under a virtual X server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${VEMO_BUILD_DIR:-$top/build}
cd "$build"
# -noreset: the server otherwise resets whenever its last client leaves, and
# a program starting in that moment fails to open the display.
xvfb-run -a -s "-screen 0 1920x1080x24 -maxclients 2048 -noreset" ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
