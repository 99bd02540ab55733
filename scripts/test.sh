#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#
# Everything is built under AddressSanitizer with UndefinedBehaviorSanitizer
# too (build-asan/: the window, its dialogs, printing and help included), and
# the device side (core, simulator, command-line tool, unit and simulator
# tests) under ThreadSanitizer (build-tsan/), both with clang. Any sanitizer report fails the
# run, also one from a simulator, tool or window a test starts.
# VEMO_SANITIZERS=0 leaves the two sanitizer builds out.
#
# The three builds' tests run in one CTest run. Most of them wait on the
# simulator's records and on time-outs rather than compute, so many run at
# once; the few that compute hard claim processors (PROCESSORS), and each GUI
# test gets a virtual X server of its own. Run as root, the suite also builds
# the Debian package, installs it, tries the installed programs and purges it
# again (label package).
#
# The build folders stay, so a second run builds only what changed. Extra
# arguments go to ctest (for example -L sim or -R Report). The run ends with
# one line per phase and its wall time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A relative build folder names a folder below where the command was given,
# as for scripts/build.sh; the suite's CTest file needs it absolute.
build=$(realpath -m "${VEMO_BUILD_DIR:-$top/build}")
export VEMO_BUILD_DIR=$build
# shellcheck source=scripts/testphases.sh
source "$top/scripts/testphases.sh"
trap 'phases_report; stop_displays' EXIT

# Run as root (as CI does), the tests that need root, network namespaces or
# an installable package fail instead of skipping when those are missing.
if [ "$(id -u)" = 0 ]; then
  export VEMO_TESTS_REQUIRE_ALL=${VEMO_TESTS_REQUIRE_ALL:-1}
fi

phase "install check" "$top/scripts/install-deps.sh"
# The window's tests run in the AddressSanitizer build, which builds the same
# program; the normal build makes the program that the package test installs.
phase "build: normal" "$top/scripts/build.sh" -DVEMO_BUILD_GUI_TESTS=OFF
trees=("$build")
if [ "${VEMO_SANITIZERS:-1}" != 0 ]; then
  for preset in asan tsan; do
    phase "build: $preset" build_preset "$preset"
    trees+=("$top/build-$preset")
  done
fi

suite="$top/build-suite"
phase "suite: test lists" write_suite "$suite" "${trees[@]}"
start_displays "${VEMO_TEST_DISPLAYS:-6}" "$suite/displays.json"
# The sanitizers' settings for their builds' test programs and the simulators,
# tools and windows those start; programs built without a sanitizer ignore
# them. (LeakSanitizer's list of the toolkit's own caches comes with each
# test, from tests/CMakeLists.txt.)
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cd "$suite"
phase "tests: ${#trees[@]} builds" ctest --output-on-failure --no-tests=error -j"${VEMO_TEST_JOBS:-12}" --timeout 600 \
  --resource-spec-file "$suite/displays.json" "$@"
