#!/usr/bin/env bash
# Builds the game and runs it. Arguments go to the game (see `build/tumbolunex --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target tumbolunex
exec ./build/tumbolunex "$@"
