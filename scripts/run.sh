#!/usr/bin/env bash
# Builds the game with its starter data and starts it as a player does: the
# title with the main menu (any arguments go to the game).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/game -j "$(nproc)"
exec build/game/bin/rutvane "$@"
