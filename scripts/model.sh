#!/usr/bin/env bash
# Runs the model-based test of the device-changing commands for longer than
# the test command does: scripts/model.sh [SEQUENCES] [SEED] [COMMANDS]
# SEQUENCES random command sequences (default 200) of up to COMMANDS commands
# each (default 15), from SEED (default: a new one, printed). Each sequence
# starts a fresh vemo-sim and drives it through the core with faults injected
# through its control socket; a failing sequence is shrunk to a short one and
# printed, with the RC_PARAMS that replays it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sequences=${1:-200}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
commands=${3:-15}
"$top/scripts/install-deps.sh"
VEMO_BUILD_TARGETS="vemo-sim test_sim_model" "$top/scripts/build.sh"
echo "model test: $sequences sequences of up to $commands commands, seed $seed"
cd "$top/build"
# The core's log records are left out: what the test found is in its own lines.
VEMO_MODEL_SEED=$seed VEMO_MODEL_SEQUENCES=$sequences VEMO_MODEL_SIZE=$commands \
  ./bin/test_sim_model --gtest_color=no 2> >(grep -v '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]: ' >&2)
