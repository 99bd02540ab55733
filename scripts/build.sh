#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VEMO_BUILD_DIR); only
# the targets named in $VEMO_BUILD_TARGETS when it is set.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VEMO_BUILD_DIR:-$top/build}
# Ninja for a new build folder: it keeps both cores busy across targets. A
# folder made earlier keeps the generator it was made with.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
# Sources compiled in batches (unity build): each batch parses the toolkit's
# and the test framework's headers once, not once per file.
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
targets=()
[ -z "${VEMO_BUILD_TARGETS:-}" ] || targets=(--target $VEMO_BUILD_TARGETS)
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
