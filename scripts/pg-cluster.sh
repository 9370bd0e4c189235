# Sourced by the scripts that need a PostgreSQL: `pg_cluster_start` starts a throwaway cluster
# of Debian's PostgreSQL in a temporary folder, as a user who is not root (nobody, when the
# script runs as root), on a free loopback port, and sets PG_URL; `pg_cluster_stop` stops it and
# removes the folder (the caller traps it on EXIT).
pg_cluster_start() {
  local bin
  bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "PostgreSQL's server is not installed (scripts/setup.sh)" >&2
    return 2
  fi
  PG_BIN="$bin"
  PG_TMP="$(mktemp -d)"
  PG_AS=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$PG_TMP"
    PG_AS=(runuser -u nobody --)
  fi
  local port
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  "${PG_AS[@]}" "$PG_BIN/initdb" -D "$PG_TMP/data" -U scores -A trust --no-sync -E UTF8 >"$PG_TMP/initdb.log" 2>&1 ||
    { cat "$PG_TMP/initdb.log" >&2; return 1; }
  "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_TMP/data" -l "$PG_TMP/server.log" -w -t 30 \
    -o "-h 127.0.0.1 -p $port -k $PG_TMP -F -c max_connections=200 ${PG_OPTIONS:-}" start >/dev/null ||
    { cat "$PG_TMP/server.log" >&2; return 1; }
  PG_URL="postgresql://scores@127.0.0.1:$port/postgres"
}

pg_cluster_stop() {
  [ -n "${PG_TMP:-}" ] || return 0
  "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_TMP/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_TMP"
  PG_TMP=""
}
