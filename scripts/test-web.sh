#!/usr/bin/env bash
# Builds the browser build (with the cached web libraries) and plays it in headless Chromium as a
# phone would: tools/web/browser_check.py says what is checked (it serves build-web/ itself).
# The page's server is checked first on its own. Screenshots go to build-web/shots/. Needs
# scripts/setup-web.sh once.
#
#   scripts/test-web.sh [NATIVE_BUILD...]
#
# The runs the page records are played again by each native build given (default build/, which
# must be built), and runs they record are played in the page: both must come out the same. The
# browser's replays are left in build-web/replays/ with what the page said of them (browser.json).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
scripts/web.sh --build
TL_WEB_QUIET=1 python3 -m unittest discover -s tools/web -p '*_test.py'
natives=()
for d in "${@:-build}"; do natives+=(--native "$d"); done
TL_WEB_QUIET=1 python3 tools/web/browser_check.py --directory build-web --shots build-web/shots "${natives[@]}"
echo "test-web: $((SECONDS - started)) s in all"
