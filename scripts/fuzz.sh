#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds: scripts/fuzz.sh TARGET SECONDS
# Targets: answer livedata identification numbers usbdescriptor tunnellist paramfile discoveranswer.
# Builds with clang into build-fuzz/; new inputs gather in build-fuzz/corpus-TARGET,
# the repository's seeds in tests/fuzz/corpus/TARGET are read, never written.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
"$top/scripts/install-deps.sh"
build=${VEMO_FUZZ_BUILD_DIR:-$top/build-fuzz}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMO_SANITIZER=fuzzer \
  -DVEMO_BUILD_GUI=OFF -DVEMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target" -j"$(nproc)"
work="$build/corpus-$target"
mkdir -p "$work"
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=512 \
  "$work" "$top/tests/fuzz/corpus/$target"
