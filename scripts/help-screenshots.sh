#!/usr/bin/env bash
# Renews the help's pictures (help/<lang>/images/*.png) from the program's own
# windows against vemo-sim under a virtual X server. The build compiles the
# help with the pictures kept in the repository; run this after a window
# changed and commit the pictures.
#   scripts/help-screenshots.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
# The test command's normal build leaves the window's tests out.
cmake -S "$top" -B "$build" -DVEMO_BUILD_GUI_TESTS=ON >/dev/null
nice cmake --build "$build" -j2 --target test_gui_mainframe vemo-sim catalogues
# VEMO_SCREENSHOT_DIR keeps every picture taken (the help window too) for a look.
if [ -n "${VEMO_SCREENSHOT_DIR:-}" ]; then
  shots=$VEMO_SCREENSHOT_DIR
  mkdir -p "$shots"
else
  shots=$(mktemp -d)
  trap 'rm -rf "$shots"' EXIT
fi
VEMO_SCREENSHOT_DIR=$shots xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  "$build/bin/test_gui_mainframe" --gtest_filter='HelpTest.Screenshots'
for lang in en de; do
  mkdir -p "$top/help/$lang/images"
  for shot in "$shots"/help-*-"$lang".png; do
    name=$(basename "$shot" "-$lang.png")
    name=${name#help-}
    [ "$name" = contents ] && continue
    # A palette of 128 colours keeps a dialog's picture at a few kilobytes.
    convert "$shot" -strip -colors 128 "PNG8:$top/help/$lang/images/$name.png"
  done
done
ls -l "$top"/help/*/images/
