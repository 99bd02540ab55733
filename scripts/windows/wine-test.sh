#!/usr/bin/env bash
# The Windows programs as a user gets them, under Wine: installs the setup
# program silently, compares the installed vemoctl.exe with the Linux vemoctl
# against the same vemo-sim, runs the installed VemoControl.exe against
# vemo-sim under a virtual X server in English and German (screenshots, and
# the connect conversation compared with the Linux program's, command for
# command), then uninstalls silently and checks that nothing is left.
#   wine-test.sh SETUP.exe LINUX_BIN_DIR
# Needs WINEPREFIX (a booted 64-bit prefix) and an X display (xvfb-run);
# screenshots go to $VEMO_WIN_SHOTS.
set -euo pipefail
setup=$1
linux_bin=$2
shots=${VEMO_WIN_SHOTS:?}
: "${WINEPREFIX:?}"
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
passes=0
check() {  # check NAME COMMAND...: one line per check, counted for the summary
  local name=$1; shift
  if "$@"; then
    echo "  ok    $name"; passes=$((passes + 1))
  else
    echo "  FAIL  $name"; failures=$((failures + 1))
  fi
}

programs="$WINEPREFIX/drive_c/Program Files/vestrak/Vemo Control"
reg_root() { wine reg query 'HKLM\Software\vestrak\Vemo Control' /v RootDir 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }

echo "-- silent install"
start=$SECONDS
wine "$setup" /S
wineserver -w
echo "   took $((SECONDS - start)) s"
for f in VemoControl.exe vemoctl.exe VemoControlHelp.chm VemoControlHelp_de.chm languages.xml \
         locale/de/LC_MESSAGES/VemoControl.mo Uninstall.exe; do
  check "installed $f" test -f "$programs/$f"
done
root_win=$(reg_root)
root=$(unix_path "$root_win")
check "RootDir in the registry ($root_win)" test -n "$root_win"
check "root folder created" test -d "$root"
check "Start menu entry" test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vemo Control/Vemo Control.lnk"

# A simulator of its own for each run, so that each log holds one conversation.
start_sim() {  # start_sim NAME [ADDRESS PORT]: sets PORT and SIM_PID, the log is $work/NAME.sim
  local name=$1 address=${2:-127.0.0.1} port=${3:-0}
  "$linux_bin/vemo-sim" --address "$address" --port "$port" --seed 7 --verbose \
      --state "$work/$name.state" >"$work/$name.ready" 2>"$work/$name.sim" &
  SIM_PID=$!
  pids+=($SIM_PID)
  for _ in $(seq 1 100); do
    grep -q '^READY' "$work/$name.ready" 2>/dev/null && break
    sleep 0.1
  done
  PORT=$(sed -n 's/^READY tcp=\([0-9]*\).*/\1/p' "$work/$name.ready")
  [ -n "$PORT" ] || { echo "vemo-sim did not start" >&2; exit 1; }
}

echo "-- vemoctl.exe and vemoctl against one simulator"
start_sim ctl
mkdir -p "$work/linux-root"
lin() { VEMO_CONTROL_ROOT="$work/linux-root" "$linux_bin/vemoctl" --host 127.0.0.1 --port "$PORT" "$@"; }
win() { wine "$programs/vemoctl.exe" --host 127.0.0.1 --port "$PORT" "$@" | tr -d '\r'; }
same_output() {
  local name=$1; shift
  lin "$@" >"$work/$name.linux" 2>&1 || true
  win "$@" >"$work/$name.windows" 2>&1 || true
  diff -u "$work/$name.linux" "$work/$name.windows" && [ -s "$work/$name.linux" ]
}
check "identify: same output" same_output identify identify
check "get DETVOLT BKGCHA DEADTIME: same output" same_output get get DETVOLT BKGCHA DEADTIME
check "show --json: same output" same_output show show --json
# set through Windows, read back through Linux; then put the value back.
before=$(lin get BKGCHA)
win set BKGCHA=12.5 >/dev/null
check "set BKGCHA=12.5 by vemoctl.exe, read by vemoctl" test "$(lin get BKGCHA)" = "$(echo "$before" | sed 's/[0-9.][0-9.]*/12.5/')"
lin set "BKGCHA=$(echo "$before" | grep -o '[0-9.][0-9.]*' | head -1)" >/dev/null
# A few seconds of records: the same columns, one line a second each (the
# first comes a second after the start).
lin stream --seconds 3 --csv "$work/linux.csv" >"$work/stream.linux" 2>&1 || true
win stream --seconds 3 --csv 'C:\users\Public\stream.csv' >"$work/stream.windows" 2>&1 || true
cp "$WINEPREFIX/drive_c/users/Public/stream.csv" "$work/windows.csv" 2>/dev/null || true
shape() { awk -F, '{ print NF }' "$1" | sort | uniq -c | awk '{ print $2 }'; }
check "stream --csv: same header" test "$(head -1 "$work/linux.csv")" = "$(head -1 "$work/windows.csv")"
check "stream --csv: same columns on every line" test "$(shape "$work/linux.csv")" = "$(shape "$work/windows.csv")"
check "stream --csv: two records or more each" test "$(wc -l <"$work/windows.csv")" -ge 3 -a "$(wc -l <"$work/linux.csv")" -ge 3
line_form() { sed -E 's/[0-9]+(\.[0-9]+)?/N/g' "$1" | sort -u; }
check "stream: same line form on standard output" test "$(line_form "$work/stream.linux")" = "$(line_form "$work/stream.windows")"
echo "   stream, Linux:";   sed 's/^/     /' "$work/stream.linux" | head -4
echo "   stream, Windows:"; sed 's/^/     /' "$work/stream.windows" | head -4

# The commands a program sent from its start up to its first watchdog kick:
# the connect conversation.
conversation() { sed -n 's/^\[tcp\] > //p' "$1" | sed '/^!WATCHDOG 1$/q'; }

# The program looks for its device on the device's own port, 4010, at the
# host of its settings. Each run's simulator gets a loopback address of its
# own, so that no other program on this machine that uses 4010 on 127.0.0.1
# is in the way, and one run's simulator cannot answer the next.
kDevicePort=4010
write_settings() {  # write_settings ROOT ADDRESS
  mkdir -p "$1/Config"
  printf '[CommSetup]\nconnType=1\nTCPHost=%s\n' "$2" >"$1/Config/VemoControl.ini"
}

wait_connected() {  # wait_connected LOG PID
  for _ in $(seq 1 300); do
    grep -q "Detector found" "$1" 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

shoot() {  # shoot FILE: the main window, else the whole screen
  local win
  win=$(xdotool search --onlyvisible --name "^Vemo Control$" 2>/dev/null | head -n 1 || true)
  if [ -n "$win" ]; then import -window "$win" "$1"; else import -window root "$1"; fi
}

run_windows_program() {  # run_windows_program LANG ADDRESS
  local lang=$1 address=$2
  start_sim "gui-$lang" "$address" "$kDevicePort"
  write_settings "$root" "$address"
  rm -f "$root/Logs/VemoControl.log"
  wine reg add 'HKCU\Software\Brelta-vestrak\Vemo Control\LastUsed' /v Language /t REG_SZ /d "$lang" /f >/dev/null 2>&1
  wine "$programs/VemoControl.exe" &
  local pid=$!
  pids+=($pid)
  if wait_connected "$root/Logs/VemoControl.log" "$pid"; then
    sleep 4  # a few rate updates and strip-chart columns
    shoot "$shots/windows-$lang.png"
    echo "   screenshot: $shots/windows-$lang.png"
  fi
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$SIM_PID" 2>/dev/null || true
  grep -q "Detector found" "$root/Logs/VemoControl.log" 2>/dev/null
}

run_linux_program() {  # run_linux_program ADDRESS
  start_sim gui-linux "$1" "$kDevicePort"
  local lroot=$work/linux-gui-root
  write_settings "$lroot" "$1"
  VEMO_CONTROL_ROOT=$lroot XDG_CONFIG_HOME=$work/linux-config "$linux_bin/VemoControl" &
  local pid=$!
  pids+=($pid)
  wait_connected "$lroot/Logs/VemoControl.log" "$pid" && sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$SIM_PID" 2>/dev/null || true
}

echo "-- VemoControl.exe against vemo-sim (English and German)"
gui() {
  check "VemoControl.exe connects (English)" run_windows_program en 127.0.0.31
  check "VemoControl.exe connects (German)" run_windows_program de 127.0.0.32
  run_linux_program 127.0.0.33
  conversation "$work/gui-en.sim" >"$work/connect.windows"
  conversation "$work/gui-linux.sim" >"$work/connect.linux"
  echo "   connect conversation: $(wc -l <"$work/connect.windows") commands"
  check "connect conversation as the Linux program's" diff -u "$work/connect.linux" "$work/connect.windows"
  check "live data switched on" grep -qx '!SR 10' "$work/connect.windows"
}
gui

echo "-- silent uninstall"
wine "$programs/Uninstall.exe" /S
wineserver -w
sleep 2  # the uninstaller runs on from a copy of itself in the temporary folder
wineserver -w
check "program folder removed" test ! -e "$programs"
check "RootDir value removed" test -z "$(reg_root)"
check "Start menu entry removed" test ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vemo Control"
check "logs and settings file removed" test ! -e "$root/Logs" -a ! -e "$root/Config/VemoControl.ini"

echo "windows: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
