#!/usr/bin/env bash
# Builds the game with its starter data and starts it: a race on Cedar Creek
# unless other arguments are given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/game -j "$(nproc)"
if [ $# -eq 0 ]; then
  set -- --track cedarcreek
fi
exec build/game/bin/rutvane "$@"
