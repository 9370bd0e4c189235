#!/usr/bin/env bash
# Writes new screenshot references (tests/reference/software) and golden traces (tests/golden)
# from the game as it plays now, after a deliberate change of the look or the gameplay.
# Look at every picture and at the trace diff (git diff tests/golden) before committing them.
# Usage: scripts/update-references.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target tumbolunex tests_scenario
TL_UPDATE_REFERENCES=1 "$build/tests_scenario" --gtest_filter='ScreenshotTest.MainMomentsMatchTheReferences:GoldenTrace.*'
"$build/tests_scenario" --gtest_filter='ScreenshotTest.*:ScreenshotCheck.*:GoldenTrace.*'
git status --short tests/reference tests/golden
