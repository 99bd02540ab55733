#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated Vemo device and then
# Vemo Control connected to it. The simulator stops when the program ends.
#   scripts/run.sh                     on the current display
#   scripts/run.sh --screenshot FILE   under a virtual X server: waits for live
#                                      rates, writes a PNG of the window, quits
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
shot=""
if [ "${1:-}" = "--screenshot" ]; then
  shot=$(realpath -m "${2:?--screenshot needs a file name}")
fi

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
bin=${VEMO_BUILD_DIR:-$top/build}/bin

# The installer's default root folder, and a demo root whose settings file
# points at the simulator, so a real installation's settings stay untouched.
mkdir -p "${XDG_DATA_HOME:-$HOME/.local/share}/vestrak/Vemo Control"
run="$top/.vemo-run"
root="$run/root"
mkdir -p "$root/Config"
cat > "$root/Config/VemoControl.ini" <<INI
[CommSetup]
connType=1
TCPHost=127.0.0.1
TCPPort=4010
INI
export VEMO_CONTROL_ROOT="$root"
export VEMO_USB_SIM="$run/usb.sock"

sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

start_sim() {
  rm -f "$run/usb.sock" "$run/control.sock"
  "$bin/vemo-sim" --address 127.0.0.1 --port 4010 --usb-socket "$run/usb.sock" \
      --control-socket "$run/control.sock" --state "$run/device-state.txt" > "$run/sim.out" &
  sim_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^READY' "$run/sim.out" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^READY' "$run/sim.out" 2>/dev/null; then
    echo "vemo-sim did not start (is port 4010 on 127.0.0.1 in use?)" >&2
    exit 1
  fi
  echo "Simulated device: $(head -n 1 "$run/sim.out")"
}

start_sim
if [ -n "$shot" ]; then
  VEMO_SHOT="$shot" xvfb-run -a -s "-screen 0 1280x1024x24" "$top/scripts/screenshot.sh" "$bin/VemoControl" "$root"
  echo "Screenshot written to $shot"
  exit 0
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start this from a desktop session, or use --screenshot FILE." >&2
  exit 1
fi
"$bin/VemoControl"
