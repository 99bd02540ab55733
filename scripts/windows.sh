#!/usr/bin/env bash
# The Windows build, from this Debian machine: installs what is missing,
# builds the libraries from Debian's sources for MinGW-w64 (or takes them
# from the cache), cross-builds VemoControl.exe, vemoctl.exe and the tests,
# makes the installer VemoControl-<version>-setup.exe in build-windows/, and
# tests under Wine: the unit tests, then the installer, the installed
# vemoctl.exe and VemoControl.exe against the Linux vemo-sim on loopback, and
# the uninstaller. Prints each phase's time at the end.
#
#   VEMO_WIN_BUILD_DIR   build folder (default build-windows/)
#   VEMO_WIN_CACHE       cache of the built libraries (default /var/cache/vemo-control/mingw)
#   VEMO_WIN_SHOTS       folder for the screenshots (default <build>/screenshots)
#   VEMO_WIN_TESTS=0     build only, no tests
set -euo pipefail
# The checks do not depend on the caller's environment: Wine would hand a
# root folder named there to the Windows programs.
unset VEMO_CONTROL_ROOT
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VEMO_WIN_BUILD_DIR:-$top/build-windows}
linux_build=${VEMO_BUILD_DIR:-$top/build}

phases=()
phase_start=$SECONDS
phase_name=""
begin() {
  finish
  phase_name=$1
  phase_start=$SECONDS
  echo "== windows: $1"
}
finish() {
  [ -n "$phase_name" ] && phases+=("$(printf '%-28s %5d s' "$phase_name" $((SECONDS - phase_start)))")
  phase_name=""
  return 0
}
report() {
  finish
  echo "== windows: phase times"
  printf '   %s\n' "${phases[@]}"
}
trap report EXIT

begin "install packages"
PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 nsis dpkg-dev cmake ninja-build ccache
          xvfb xauth xdotool imagemagick gettext fp-utils icoutils binutils)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

begin "libraries (deps.sh)"
prefixes=$("$top/scripts/windows/deps.sh" | tail -n 1)
wx_prefix=${prefixes%%;*}

begin "cross build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Unity batches parse the toolkit's headers once per batch, and -O1 instead
# of Release's -O3 halves the compile time; a desktop program and a command
# line tool that wait on a serial line and a screen lose nothing by it.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" "-DVEMO_WIN_PREFIXES=$prefixes" \
  -DWX_CONFIG="$wx_prefix/bin/wx-config" -DVEMO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
nice -n 10 cmake --build "$build" -j"$(nproc)"
setup=$(ls "$build"/VemoControl-*-setup.exe)
echo "Installer: $setup"

[ "${VEMO_WIN_TESTS:-1}" = 0 ] && exit 0

begin "wine prefix"
export WINEPREFIX=$build/wine WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wineboot -i >/dev/null 2>&1 || wineboot -u >/dev/null 2>&1
wineserver -w

begin "unit tests under wine"
# A failure here still lets the programs be tried; the run fails at the end.
unit_rc=0
# Wine's server and its services (started by the first program that needs
# them, the device enumeration's among them) would inherit that test's
# output pipe and keep CTest waiting on it until they end. Started here,
# apart from any test's output, they outlive the tests instead.
# Some tests open windows (message boxes, a console of their own): the
# phase runs on a virtual X server, the server and services included.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
  cd "$1" && ctest -L windows --output-on-failure -j2 --timeout 300
  rc=$?
  wineserver -k 2>/dev/null
  exit $rc' unit-tests "$build" || unit_rc=$?

begin "linux tools for comparison"
if [ ! -x "$linux_build/bin/vemo-sim" ] || [ ! -x "$linux_build/bin/vemoctl" ] || [ ! -x "$linux_build/bin/VemoControl" ]; then
  "$top/scripts/install-deps.sh"
  VEMO_BUILD_DIR=$linux_build VEMO_BUILD_TARGETS="vemo-sim vemoctl VemoControl catalogues helpfiles" \
    nice -n 5 "$top/scripts/build.sh"
fi

begin "installer and programs"
VEMO_WIN_SHOTS=${VEMO_WIN_SHOTS:-$build/screenshots} xvfb-run -a -s "-screen 0 1920x1200x24" \
  "$top/scripts/windows/wine-test.sh" "$setup" "$linux_build/bin" "$build/bin"
finish
if [ "$unit_rc" -ne 0 ]; then
  echo "windows: unit tests under Wine failed" >&2
  exit "$unit_rc"
fi
