#!/usr/bin/env bash
# Builds the game for the browser into build-web/ and serves it on this machine.
#
#   scripts/web.sh            # builds, then serves http://127.0.0.1:PORT/ until Ctrl-C
#   scripts/web.sh --build    # builds only
#
# PORT comes from TL_WEB_PORT (default 8080). Needs scripts/setup-web.sh once (it is run here
# when the libraries are not there yet).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs # em++'s own scripts need Debian's node modules
prefix="$(scripts/setup-web.sh --prefix 2>/dev/null || true)"
if [ -z "$prefix" ] || [ ! -f "$prefix/.complete" ]; then
  scripts/setup-web.sh
  prefix="$(scripts/setup-web.sh --prefix)"
fi
build=build-web
# The libraries' folders are kept in CMake's cache: set up anew (other options, other versions),
# the build starts from a fresh cache rather than link the old ones.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/web-prefix.txt" 2>/dev/null)" != "$prefix" ]; then
  rm -f "$build/CMakeCache.txt"
fi
mkdir -p "$build" && printf '%s\n' "$prefix" >"$build/web-prefix.txt"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
cmake --build "$build" -j "${TL_WEB_JOBS:-4}" --target tumbolunex
# The remote settings the page reads from its own server by default (edit to tune the game).
[ -f "$build/remote-settings.json" ] || echo '{}' >"$build/remote-settings.json"
# The web-time path: empty, so the trusted clock takes the time from the reply's Date header.
mkdir -p "$build/cgi-bin" && : >"$build/cgi-bin/time1.cgi"
echo "web: built $build/index.html"
[ "${1:-}" = "--build" ] && exit 0
port="${TL_WEB_PORT:-8080}"
echo "web: serving on http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 tools/web/serve.py --port "$port" --directory "$build"
