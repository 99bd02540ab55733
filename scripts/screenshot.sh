#!/usr/bin/env bash
# Runs inside a virtual X server: starts the program, waits until the device
# is connected and live rates have been shown, writes $VEMO_SHOT, quits.
set -euo pipefail
app=$1 root=$2
"$app" &
pid=$!
log="$root/Logs/VemoControl.log"
for _ in $(seq 1 100); do
  grep -q "Detector found" "$log" 2>/dev/null && break
  sleep 0.1
done
sleep 3  # a few rate updates (one per second) and strip-chart columns
win=$(xdotool search --sync --onlyvisible --pid "$pid" --name "Vemo Control" | head -n 1)
import -window "$win" "$VEMO_SHOT"
kill "$pid"
wait "$pid" 2>/dev/null || true
