#!/usr/bin/env bash
# Builds the Debian package vemo-control_<version>_<arch>.deb from the
# ordinary build in build/ (or $VEMO_BUILD_DIR) and leaves it there (or in
# the folder given as the first argument). Install it with
#   sudo apt-get install ./vemo-control_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VEMO_BUILD_DIR:-$top/build}
out=$(realpath -m "${1:-$build}")
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
# The package's folders and files get the usual permissions whatever the
# caller's umask.
umask 022
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls "$out"/vemo-control_*.deb
