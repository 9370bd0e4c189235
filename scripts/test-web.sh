#!/usr/bin/env bash
# Builds the browser build (with the cached web libraries) and plays it in headless Chromium as a
# phone would: tools/web/browser_check.py says what is checked. Screenshots go to
# build-web/shots/. Needs scripts/setup-web.sh once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
TL_WEB_QUIET=1 python3 tools/web/serve.py --port "$port" --directory build-web >build-web/serve.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q serving build-web/serve.log 2>/dev/null && break
  sleep 0.1
done
python3 tools/web/browser_check.py --url "http://127.0.0.1:$port/" --shots build-web/shots
