#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite; GUI tests
# run under a virtual X server. Then the device side (core, simulator,
# command-line tool, unit and simulator tests) is built and tested again under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer;
# any report fails the run. VEMO_SANITIZERS=0 skips those two runs.
# Run as root, the suite also builds the Debian package, installs it, tries
# the installed programs and purges it again (label package, about 70 s).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${VEMO_BUILD_DIR:-$top/build}
cd "$build"
# -noreset: the server otherwise resets whenever its last client leaves, and
# a program starting in that moment fails to open the display.
xvfb-run -a -s "-screen 0 1920x1080x24 -maxclients 2048 -noreset" ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"

if [ "${VEMO_SANITIZERS:-1}" != 0 ]; then
  cd "$top"
  for preset in asan tsan; do
    echo "== $preset: device side under the sanitizer"
    cmake --preset "$preset" -DVEMO_BUILD_GUI=OFF >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -L 'unit|sim'
  done
fi
