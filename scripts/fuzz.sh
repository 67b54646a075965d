#!/usr/bin/env bash
# Runs every fuzz target in a folder for a bounded time, all at once; fails
# when any of them finds a crash or a sanitizer report.
set -uo pipefail
dir=$(cd "$1" && pwd)  # absolute: a target may change its working folder
seconds=${2:-20}
shopt -s nullglob
targets=("$dir"/fuzz_*)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  mkdir -p "$work/$name"
  # Seeds made by the build, when the target has any.
  seeds=$dir/seeds/${name#fuzz_}
  args=("$work/$name")
  [ -d "$seeds" ] && args+=("$seeds")
  (XDG_DATA_HOME="$work/xdg" RV_HOME="$work/home" \
     "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
     -artifact_prefix="$work/$name-" "${args[@]}" > "$work/$name.log" 2>&1) &
  pids+=($!)
done
passed=0 failed=0
for i in "${!targets[@]}"; do
  name=$(basename "${targets[$i]}")
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "---- $name failed:"; tail -n 60 "$work/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
