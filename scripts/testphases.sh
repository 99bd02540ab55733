# Helpers of scripts/test.sh: timed phases, the sanitizer builds, the folder
# whose CTest file runs every build's tests, and the virtual X servers.

phase_lines=()

# phase NAME COMMAND...: runs the command and keeps its wall time for the end.
phase() {
  local name=$1 start rc=0
  shift
  start=$(date +%s)
  echo "== $name"
  "$@" || rc=$?
  phase_lines+=("$(printf '%-24s %5d s%s' "$name" $(($(date +%s) - start)) "$([ $rc = 0 ] || echo "  (failed, exit $rc)")")")
  return $rc
}

phases_report() {
  [ ${#phase_lines[@]} -gt 0 ] || return 0
  echo "== phase times (wall)"
  printf '%s\n' "${phase_lines[@]}"
}

# One sanitizer build in build-<preset>/: ThreadSanitizer takes the device
# side; AddressSanitizer the whole program, the window included.
build_preset() {
  local cache="$top/build-$1/CMakeCache.txt" gui=OFF
  [ "$1" = asan ] && gui=ON
  # A folder made by an older test command with another generator or
  # compiler is made anew.
  if [ -f "$cache" ] && { ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; }; then
    rm -rf "$top/build-$1"
  fi
  (cd "$top" && cmake --preset "$1" -DVEMO_BUILD_GUI=$gui -DVEMO_BUILD_GUI_TESTS=$gui >/dev/null &&
    cmake --build --preset "$1")
}

# write_suite FOLDER TREE...: a CTest file that takes in each build tree's
# tests. A tree without tests (a build that made none, a folder CTest would
# pass over without a word) stops the run here.
write_suite() {
  local folder=$1 tree count
  shift
  mkdir -p "$folder"
  for tree in "$@"; do
    if [ ! -f "$tree/CTestTestfile.cmake" ]; then
      echo "No tests in $tree: it holds no CTest file (is it a build folder?)" >&2
      return 1
    fi
    count=$(cd "$tree" && ctest -N | sed -n 's/^Total Tests: \([0-9]*\)$/\1/p')
    if [ "${count:-0}" -eq 0 ]; then
      echo "No tests in $tree: CTest lists none" >&2
      return 1
    fi
    echo "$tree: $count tests"
  done
  {
    echo "# Made by scripts/test.sh: the tests of every build of this run."
    for tree in "$@"; do
      echo "subdirs(\"$tree\")"
    done
  } >"$folder/CTestTestfile.cmake"
}

display_pids=()

# start_displays COUNT SPECFILE: COUNT virtual X servers and the CTest
# resource file that hands them out, one GUI test per server at a time.
# -noreset: a server otherwise resets whenever its last client leaves, and a
# program starting in that moment fails to open the display.
start_displays() {
  local count=$1 spec=$2 i fifo numbers_fd number numbers=() ids=()
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # Held open for reading and writing for the whole start, so that a server
  # closing its end after writing cannot hand the next read an end of file.
  exec {numbers_fd}<>"$fifo"
  rm -f "$fifo"
  for ((i = 0; i < count; i++)); do
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -maxclients 2048 -noreset -nolisten tcp \
      3>&"$numbers_fd" >"$spec.xvfb$i.log" 2>&1 &
    display_pids+=($!)
    if ! read -r -t 30 number <&"$numbers_fd" || [ -z "$number" ]; then
      echo "Xvfb did not start:" >&2
      cat "$spec.xvfb$i.log" >&2
      exec {numbers_fd}>&-
      return 1
    fi
    numbers+=("$number")
    ids+=("{\"id\": \"$number\", \"slots\": 1}")
  done
  exec {numbers_fd}>&-
  # Programs that a test starts without an allocation use the first.
  export DISPLAY=":${numbers[0]}"
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": [%s]}]}\n' "${ids[*]}" >"$spec"
}

stop_displays() {
  [ ${#display_pids[@]} -gt 0 ] || return 0
  kill "${display_pids[@]}" 2>/dev/null || true
  wait "${display_pids[@]}" 2>/dev/null || true
}
