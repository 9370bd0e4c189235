#!/usr/bin/env bash
# Runs the score server's PostgreSQL tests against a throwaway cluster: Debian's PostgreSQL
# server programs start one in a temporary folder, as a user who is not root (nobody, when this
# runs as root), listening on loopback only, and it is stopped and removed afterwards whatever
# happens. Usage: scripts/test-scores-pg.sh [BUILD_DIR]   (the build must have tests_server)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tests="$build/server/tests_server"
[ -x "$tests" ] || { echo "scores-pg: $tests is not built" >&2; exit 2; }
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
[ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "scores-pg: PostgreSQL's server is not installed (scripts/setup.sh)" >&2; exit 2; }

tmp="$(mktemp -d)"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$tmp"
  as=(runuser -u nobody --)
fi
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$tmp/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap stop EXIT
"${as[@]}" "$bin/initdb" -D "$tmp/data" -U scores -A trust --no-sync -E UTF8 >"$tmp/initdb.log" 2>&1 ||
  { cat "$tmp/initdb.log" >&2; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 30 \
  -o "-h 127.0.0.1 -p $port -k $tmp -F -c max_connections=200 -c fsync=off" start >/dev/null ||
  { cat "$tmp/server.log" >&2; exit 1; }
export TL_SCORES_TEST_PG="postgresql://scores@127.0.0.1:$port/postgres"
"$tests" --gtest_filter='*PostgreSQL*' --gtest_brief=1
