#!/usr/bin/env bash
# Runs inside a virtual X server: starts the program, waits until the device
# is connected and live rates have been shown, writes $VEMO_SHOT, quits.
set -euo pipefail
app=$1 root=$2
log="$root/Logs/VemoControl.log"
rm -f "$log"
"$app" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

alive() { kill -0 "$pid" 2>/dev/null; }
for _ in $(seq 1 150); do
  grep -q "Detector found" "$log" 2>/dev/null && break
  alive || { echo "Vemo Control ended before connecting" >&2; exit 1; }
  sleep 0.1
done
grep -q "Detector found" "$log" 2>/dev/null || { echo "no device connected within 15 s" >&2; exit 1; }
sleep 3  # a few rate updates (one per second) and strip-chart columns
win=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Vemo Control$" | head -n 1)
[ -n "$win" ] || { echo "main window not found" >&2; exit 1; }
import -window "$win" "$VEMO_SHOT"
kill -TERM "$pid"
for _ in $(seq 1 50); do alive || break; sleep 0.1; done
