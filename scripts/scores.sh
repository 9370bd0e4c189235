#!/usr/bin/env bash
# Builds the score server and runs it on this machine with an SQLite database, until Ctrl-C.
#
#   scripts/scores.sh [server options]    # e.g. --db postgresql://... or --workers 4
#
# It serves http://127.0.0.1:PORT, PORT from TL_SCORES_PORT (default 8787), and allows the
# page of scripts/web.sh (http://127.0.0.1:TL_WEB_PORT) by CORS. The database and its folder are
# TL_SCORES_DATA (default ~/.local/share/tumbolunex-scores). The server never runs as root:
# started by root, it runs as TL_SCORES_USER (default nobody), who is given the data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TL_SCORES_BUILD:-build}"
port="${TL_SCORES_PORT:-8787}"
data="${TL_SCORES_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/tumbolunex-scores}"
if ! pkg-config --exists cpp-httplib sqlite3 libpq 2>/dev/null; then
  scripts/setup.sh
fi
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${TL_SCORES_JOBS:-4}" --target tumbolunex-scores >/dev/null
mkdir -p "$data"
as=()
if [ "$(id -u)" -eq 0 ]; then
  user="${TL_SCORES_USER:-nobody}"
  chown "$user" "$data"
  as=(--user "$user")
fi
echo "scores: serving http://127.0.0.1:$port (database $data/scores.sqlite)"
exec "$build/server/tumbolunex-scores" --db "$data/scores.sqlite" --host 127.0.0.1 --port "$port" \
  --origin "http://127.0.0.1:${TL_WEB_PORT:-8080}" "${as[@]}" "$@"
