#!/usr/bin/env bash
# The Windows programs as a user gets them, under Wine: checks the programs'
# resources, installs the setup program silently, compares the installed
# vemoctl.exe with the Linux vemoctl against the same vemo-sim, tries
# vemoctl.exe's Windows paths (user settings in the registry, Ctrl-C in its
# console, a root folder that is no Windows path), runs the installed VemoControl.exe
# against vemo-sim under a virtual X server in English, German and at 144 DPI
# (screenshots, and the connect conversation compared with the Linux
# program's, command for command) and ends its session as a logoff would,
# upgrades over a running copy and over a lab's own root folder, then
# uninstalls silently and checks what is left.
#   wine-test.sh SETUP.exe LINUX_BIN_DIR WINDOWS_BIN_DIR
# WINDOWS_BIN_DIR holds the test helpers sendctrlc.exe, recordcommand.exe and
# endsession.exe.
# Needs WINEPREFIX (a booted 64-bit prefix) and an X display (xvfb-run);
# screenshots go to $VEMO_WIN_SHOTS.
set -euo pipefail
setup=$1
linux_bin=$2
windows_bin=$3
shots=${VEMO_WIN_SHOTS:?}
: "${WINEPREFIX:?}"
# Wine hands the caller's environment to the Windows programs: a root folder
# a Linux shell names must not take the place of the installed one.
unset VEMO_CONTROL_ROOT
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
# reg_value KEY NAME: the value's data as reg query shows it, empty when missing.
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
reg_root() { reg_value 'HKLM\Software\vestrak\Vemo Control' RootDir; }
unix_path() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VemoControl'
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
user_key='HKCU\Software\Brelta-vestrak\Vemo Control'
version=$(basename "$setup" | sed -n 's/^VemoControl-\(.*\)-setup\.exe$/\1/p')

echo "-- the programs' resources (version $version)"
# The manifest says what a Windows user expects of a program today.
manifest_says() { wrestool -x --raw --type=24 "$1" 2>/dev/null | tr -d '\n' | grep -q "$2"; }
# The file and product version in the version resource (UTF-16 strings).
version_says() { wrestool -x --raw --type=16 "$1" 2>/dev/null | strings -el | tr '\n' ' ' | grep -q "$2"; }
# The icon group shown by Explorer: sizes from 16 to 256 pixels.
icon_sizes() {
  wrestool -x --type=14 --name=APPICON "$1" -o "$work/icon.ico" 2>/dev/null &&
    icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' '
}
for exe in VemoControl vemoctl; do
  file="$windows_bin/$exe.exe"
  check "$exe.exe: version resource $version" version_says "$file" "FileVersion $version\."
  check "$exe.exe: product name and version" version_says "$file" "ProductName Vemo Control ProductVersion $version"
  check "$exe.exe: manifest, DPI aware per monitor" manifest_says "$file" "<dpiAwareness[^>]*>PerMonitorV2"
  check "$exe.exe: manifest, common controls 6" manifest_says "$file" 'Microsoft.Windows.Common-Controls" version="6.0.0.0"'
  check "$exe.exe: manifest, UTF-8 code page" manifest_says "$file" "<activeCodePage[^>]*>UTF-8<"
  check "$exe.exe: manifest, long paths" manifest_says "$file" "<longPathAware[^>]*>true<"
  check "$exe.exe: icon 16 to 256 pixels ($(icon_sizes "$file"))" test "$(icon_sizes "$file")" = "16 32 48 64 128 256 "
done

# The installer's netsh calls are noted by a stand-in: Wine's netsh knows no
# firewall.
cp "$windows_bin/recordcommand.exe" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};netsh.exe=n"
export VEMO_RECORD_FILE='C:\netsh-calls.txt'
netsh_calls="$WINEPREFIX/drive_c/netsh-calls.txt"
rm -f "$netsh_calls"
netsh_called() { tr -d '\r' <"$netsh_calls" 2>/dev/null | grep -qF -- "$1"; }

echo "-- silent install, vemoctl on the PATH"
start=$SECONDS
wine "$setup" /S /PATH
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
estimated=$(reg_value "$uninstall_key" EstimatedSize)
check "Apps & features: EstimatedSize ($((estimated)) KB)" test "$((estimated))" -gt 1000
check "Apps & features: help link" test "$(reg_value "$uninstall_key" HelpLink)" = 'C:\Program Files\vestrak\Vemo Control\VemoControlHelp.chm'
check "Apps & features: icon of VemoControl.exe" test "$(reg_value "$uninstall_key" DisplayIcon)" = 'C:\Program Files\vestrak\Vemo Control\VemoControl.exe,0'
for exe in VemoControl vemoctl; do
  check "firewall rule for $exe.exe: UDP 30303 in" netsh_called "advfirewall firewall add rule name=\"Vemo Control device discovery ($exe.exe)\" dir=in action=allow program=\"C:\\Program Files\\vestrak\\Vemo Control\\$exe.exe\" protocol=UDP localport=30303"
done
path_has_programs() { reg_value "$env_key" Path | grep -qiF 'C:\Program Files\vestrak\Vemo Control'; }
check "vemoctl on the PATH" path_has_programs

# A simulator of its own for each run, so that each log holds one conversation.
start_sim() {  # start_sim NAME [ADDRESS PORT [OPTION...]]: sets PORT and SIM_PID, the log is $work/NAME.sim
  local name=$1 address=${2:-127.0.0.1} port=${3:-0}
  shift $(($# < 3 ? $# : 3))
  "$linux_bin/vemo-sim" --address "$address" --port "$port" --seed 7 --verbose "$@" \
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

echo "-- vemoctl.exe on Windows' own terms"
installed_ctl='C:\Program Files\vestrak\Vemo Control\vemoctl.exe'
# A root folder named the Linux way is refused with the reason.
rc=0
VEMO_CONTROL_ROOT=/home/lab/vemo-root/ wine "$programs/vemoctl.exe" history >"$work/linuxroot.out" 2>"$work/linuxroot.err" || rc=$?
check "root folder that is no Windows path: refused (exit $rc)" test "$rc" -eq 1
check "root folder that is no Windows path: the reason told" grep -q 'is not a Windows folder path' "$work/linuxroot.err"
sent() { sed -n 's/^\[tcp\] > //p' "$1"; }

# Energy and count time of a calibration come from the window's user
# settings in the registry: 511 keV (F18) sets the lower level 481, where
# the built-in 662 keV would set 632 (the Linux suite's literals).
wine reg add "$user_key\LastUsed\EnergyCalibration" /v Energy /t REG_DWORD /d 511 /f >/dev/null 2>&1
wine reg add "$user_key\LastUsed\EnergyCalibration" /v CountTime /t REG_DWORD /d 1 /f >/dev/null 2>&1
start_sim cal 127.0.0.1 0 --speed 4 --param DETVOLT=6800
# Ctrl-C in the tool's console a few seconds into the scan: the tool ends
# it and puts the window and the voltage back (exit 1: aborted). (Wine 8
# delivers no Ctrl-Break to a process group; the handler takes both alike,
# and the unit tests give it Ctrl-Break and the console's closing.)
rc=0
wine "$windows_bin/sendctrlc.exe" 7 "$installed_ctl" --host 127.0.0.1 --port "$PORT" calibrate \
  >"$work/cal.out" 2>"$work/cal.err" || rc=$?
kill "$SIM_PID" 2>/dev/null || true
check "calibrate: energy from the registry (LLCHA 481 for the scan)" grep -qx '!LLCHA 481' <(sent "$work/cal.sim")
check "calibrate: Ctrl-C ends it (exit $rc)" test "$rc" -eq 1
check "calibrate: Ctrl-C puts the window back (last LLCHA 620)" test "$(sent "$work/cal.sim" | grep '^!LLCHA' | tail -1)" = '!LLCHA 620'
sed 's/^/     /' "$work/cal.err" | tail -3

# Ctrl-C during stream: the device's closing sequence goes out, exit 0.
start_sim brk
rc=0
wine "$windows_bin/sendctrlc.exe" 6 "$installed_ctl" --host 127.0.0.1 --port "$PORT" stream \
  >"$work/brk.out" 2>"$work/brk.err" || rc=$?
sleep 0.5
kill "$SIM_PID" 2>/dev/null || true
check "stream: Ctrl-C ends it (exit $rc)" test "$rc" -eq 0
check "stream: Ctrl-C sends the closing sequence" \
  test "$(sent "$work/brk.sim" | tail -5 | tr '\n' ' ')" = '!DIAG 0 !SR 0 !WATCHDOG 0 !DIAG 0 !SR 0 '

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

run_windows_program() {  # run_windows_program LANG ADDRESS [SHOT] [ENDING]
  # SHOT names the screenshot (default: windows-LANG); ENDING "session"
  # ends the program as a logoff would, else its processes are ended.
  local lang=$1 address=$2 shot=${3:-windows-$1} ending=${4:-kill}
  start_sim "$shot" "$address" "$kDevicePort"
  write_settings "$root" "$address"
  rm -f "$root/Logs/VemoControl.log"
  wine reg add "$user_key\\LastUsed" /v Language /t REG_SZ /d "$lang" /f >/dev/null 2>&1
  wine "$programs/VemoControl.exe" &
  local pid=$!
  pids+=($pid)
  if wait_connected "$root/Logs/VemoControl.log" "$pid"; then
    sleep 4  # a few rate updates and strip-chart columns
    shoot "$shots/$shot.png"
    echo "   screenshot: $shots/$shot.png"
  fi
  if [ "$ending" = session ]; then
    # WM_QUERYENDSESSION and WM_ENDSESSION as at a logoff, and the process
    # ended as soon as the window has answered, as Windows may end it
    # (wineboot --end-session would let it run on and close by itself).
    wine "$windows_bin/endsession.exe" || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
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

echo "-- VemoControl.exe against vemo-sim (English, German, 144 DPI, end of session)"
gui() {
  check "VemoControl.exe connects (English)" run_windows_program en 127.0.0.31
  check "VemoControl.exe connects (German)" run_windows_program de 127.0.0.32
  # A laptop's usual 150 %: the program draws itself at the screen's DPI.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  check "VemoControl.exe connects (144 DPI)" run_windows_program en 127.0.0.34 windows-en-144dpi
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  # Ended by the end of the user's session (no other run saves its window:
  # their processes are simply ended).
  wine reg delete "$user_key\LastUsed\Window" /f >/dev/null 2>&1 || true
  check "VemoControl.exe connects (session to end)" run_windows_program en 127.0.0.35 windows-session session
  check "end of session: live data and watchdog switched off" \
    test "$(sent "$work/windows-session.sim" | grep -E '^!(SR|WATCHDOG) ' | tail -2 | sort | tr '\n' ' ')" = '!SR 0 !WATCHDOG 0 '
  check "end of session: the window's size kept" test -n "$(reg_value "$user_key\LastUsed\Window" Width)"
  run_linux_program 127.0.0.33
  conversation "$work/windows-en.sim" >"$work/connect.windows"
  conversation "$work/gui-linux.sim" >"$work/connect.linux"
  echo "   connect conversation: $(wc -l <"$work/connect.windows") commands"
  check "connect conversation as the Linux program's" diff -u "$work/connect.linux" "$work/connect.windows"
  check "live data switched on" grep -qx '!SR 10' "$work/connect.windows"
}
gui

echo "-- upgrade"
# A running copy of either program keeps the setup program from replacing
# its files; a silent one says so by its exit code.
start_sim running
wine "$programs/vemoctl.exe" --host 127.0.0.1 --port "$PORT" stream --seconds 60 >/dev/null 2>&1 &
runner=$!
pids+=($runner)
sleep 5
rc=0
wine "$setup" /S || rc=$?
check "setup refuses while vemoctl.exe runs (exit $rc)" test "$rc" -eq 3
wineserver -k 2>/dev/null || true
wait "$runner" 2>/dev/null || true
kill "$SIM_PID" 2>/dev/null || true
# The lab keeps its data in a folder of its own; an older version left a
# catalogue this one does not ship.
lab_root='C:\LabData\Vemo\'
mkdir -p "$(unix_path 'C:\')LabData/Vemo"
wine reg add 'HKLM\Software\vestrak\Vemo Control' /v RootDir /t REG_SZ /d "$lab_root" /f >/dev/null 2>&1
mkdir -p "$programs/locale/fr/LC_MESSAGES"
echo old >"$programs/locale/fr/LC_MESSAGES/VemoControl.mo"
wine "$setup" /S
wineserver -w
check "upgrade keeps the lab's RootDir ($(reg_root))" test "$(reg_root)" = "$lab_root"
check "upgrade removes an older version's files" test ! -e "$programs/locale/fr"
check "upgrade installs the programs" test -f "$programs/VemoControl.exe" -a -f "$programs/locale/de/LC_MESSAGES/VemoControl.mo"
root=$(unix_path "$lab_root")
# The lab's work beside what the program made.
mkdir -p "$root/Params" "$root/QC" "$root/Logs" "$root/Config"
echo '<TeskParameters/>' >"$root/Params/lab.par"
echo '{"kind":"background"}' >"$root/QC/history.jsonl"
echo 'log' >"$root/Logs/VemoControl.log"
printf '[CommSetup]\nconnType=1\n' >"$root/Config/VemoControl.ini"

echo "-- silent uninstall"
rm -f "$netsh_calls"
wine "$programs/Uninstall.exe" /S
wineserver -w
sleep 2  # the uninstaller runs on from a copy of itself in the temporary folder
wineserver -w
check "program folder removed" test ! -e "$programs"
check "RootDir value removed" test -z "$(reg_root)"
check "Start menu entry removed" test ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vemo Control"
check "logs and settings file removed" test ! -e "$root/Logs" -a ! -e "$root/Config/VemoControl.ini"
check "the lab's parameter files kept" test -f "$root/Params/lab.par"
check "the QC history kept" test -f "$root/QC/history.jsonl"
for exe in VemoControl vemoctl; do
  check "firewall rule for $exe.exe removed" netsh_called "advfirewall firewall delete rule name=\"Vemo Control device discovery ($exe.exe)\""
done
check "vemoctl no longer on the PATH" test -z "$(reg_value "$env_key" Path | grep -iF 'C:\Program Files\vestrak\Vemo Control')"
# The uninstaller runs as the administrator who elevated it: the user
# settings below HKEY_CURRENT_USER are the user's and stay.
check "the user's settings kept" sh -c "wine reg query '$user_key\\LastUsed' >/dev/null 2>&1"

echo "windows: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
