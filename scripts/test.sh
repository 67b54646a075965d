#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the same tests
# under AddressSanitizer and UBSan, then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
JOBS=${RV_JOBS:-$(nproc)}  # RV_JOBS: fewer jobs on a shared machine
FUZZ_SECONDS=${RV_FUZZ_SECONDS:-20}

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DRV_WERROR=ON "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}
mkdir -p build
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DRV_SANITIZE=ON
configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
for b in release asan fuzz; do
  echo "== build $b (${SECONDS}s in)"
  cmake --build build/$b -j "$JOBS"
done

# GL tests need a display: one private X server for the whole run, on the
# first display number that is free (another run may hold one: a server
# that cannot take its number exits, and the next number is tried).
start_display() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2> /dev/null || break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2> /dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      trap 'kill "$XVFB_PID" 2> /dev/null' EXIT
      return 0
    fi
  done
  echo "No display could be started for the GL tests" >&2
  return 1
}
start_display
export LIBGL_ALWAYS_SOFTWARE=1
# No shader disk cache: a GL test would write one into the user's cache
# folder (XDG_CACHE_HOME) or, from a thread of the driver's, into its
# private folder while it removes that folder at exit.
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest() {
  ctest --test-dir "$1" -j "$JOBS" --output-on-failure --timeout 600
}
# Each test program run whole as well, every test in one process: the game
# starts races and loads tracks many times in one run, so a second start
# must work as the first did. The programs run side by side (at most JOBS
# at once), each with its own log and exit code. rutvane_tests runs the
# built program in processes of its own, so running it whole proves
# nothing more: it runs in four shards.
run_whole() {
  local t shards shard log
  local -a logs=() pids=()
  for t in "$1"/tests/*_tests; do
    shards=1
    [ "$(basename "$t")" = rutvane_tests ] && shards=4
    for shard in $(seq 0 $((shards - 1))); do
      log=$t.whole.log
      [ "$shards" -gt 1 ] && log=$t.whole$shard.log
      logs+=("$log")
      # Only these programs are waited for: the X server is a child too.
      [ "${#pids[@]}" -ge "$JOBS" ] && wait -n "${pids[@]}" 2> /dev/null
      rm -f "$log.rc"
      ( GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$t" --gtest_brief=1 > "$log" 2>&1
        echo $? > "$log.rc" ) &
      pids+=($!)
      local -a alive=()
      for p in "${pids[@]}"; do kill -0 "$p" 2> /dev/null && alive+=("$p"); done
      pids=("${alive[@]}")
    done
  done
  [ "${#pids[@]}" -eq 0 ] || wait "${pids[@]}"
  local failed=0
  for log in "${logs[@]}"; do
    if [ "$(cat "$log.rc" 2> /dev/null)" != 0 ]; then
      echo "---- ${log%.whole*} failed when run whole ($log):"; tail -n 60 "$log"; failed=1
    fi
  done
  [ "$failed" -eq 0 ]
}
phase() { echo "== $1 ($(date +%T), ${SECONDS}s in)"; }
phase "release tests"
run_ctest build/release
phase "release programs whole"
run_whole build/release
phase "sanitizer tests"
run_ctest build/asan
phase "sanitizer programs whole"
run_whole build/asan
phase "fuzz targets"
scripts/fuzz.sh build/fuzz/fuzzers "$FUZZ_SECONDS"
phase "done"
