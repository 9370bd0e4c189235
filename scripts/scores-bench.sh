#!/usr/bin/env bash
# The score server's figures (README.md, "The score server"), measured on loopback and printed;
# not part of CI and nothing is asserted. Builds what it needs in build-release/ (Release), then:
#   - the replay benchmark on one core (BM_VerifyEndlessMinute: a minute of the endless mode);
#   - reads (top 100, the ten around a player, the daily board) on 1,000,000 players, from a
#     server pinned to two cores, on SQLite and on a throwaway PostgreSQL;
#   - submissions of a minute of the demo's bot each (made first, TL_SCORES_BENCH_REPLAYS of them,
#     default 3000, so that they last some seconds), verified by the server's two workers on the
#     same two cores.
# TL_SCORES_BENCH_PLAYERS (default 1000000) and TL_SCORES_BENCH_SECONDS (default 10) scale it.
# The cores: TL_SCORES_BENCH_SERVER_CORES (default 0,1) for the server and its workers,
# TL_SCORES_BENCH_LOAD_CORES (default the others) for the clients, TL_SCORES_BENCH_VERIFY_CORE
# (default 0) for the replay benchmark; on a shared machine give cores nobody else runs on.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
players="${TL_SCORES_BENCH_PLAYERS:-1000000}"
seconds="${TL_SCORES_BENCH_SECONDS:-10}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${TL_SCORES_JOBS:-4}" --target tumbolunex-scores tumbolunex-scores-load tl_bench >/dev/null
server="$build/server/tumbolunex-scores"
load="$build/server/tumbolunex-scores-load"
tmp="$(mktemp -d)"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$tmp"
  as=(--user nobody)
fi
. scripts/pg-cluster.sh
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pg_cluster_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
echo "== verification on one core (the replay benchmark: a minute of the endless mode, scene building included)"
taskset -c "${TL_SCORES_BENCH_VERIFY_CORE:-0}" "$build/tl_bench" --benchmark_filter=VerifyEndlessMinute --benchmark_min_time=3 2>/dev/null | grep -E "Verify|^-" || true
ncores="$(nproc)"
pin_server="${TL_SCORES_BENCH_SERVER_CORES:-0,1}"
pin_load="2-$((ncores - 1))"
[ "$ncores" -ge 4 ] || pin_load="0-$((ncores - 1))"
pin_load="${TL_SCORES_BENCH_LOAD_CORES:-$pin_load}"

serve() { # DB; sets pid and port
  rm -f "$tmp/port"
  taskset -c "$pin_server" "$server" --db "$1" --port 0 --port-file "$tmp/port" --threads 16 --workers 2 \
    --queue 256 \
    --address-limit 1000000 --key-limit 1000000 "${as[@]}" 2>"$tmp/server.log" &
  pid=$!
  for _ in $(seq 300); do [ -s "$tmp/port" ] && break; sleep 0.1; done
  [ -s "$tmp/port" ] || { cat "$tmp/server.log" >&2; exit 1; }
  port="$(cat "$tmp/port")"
}
stop_server() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

for backend in sqlite postgresql; do
  "$load" make-replays --dir "$tmp/replays-$backend" --count "${TL_SCORES_BENCH_REPLAYS:-3000}"
  if [ "$backend" = sqlite ]; then
    db="$tmp/bench.sqlite"
  else
    pg_cluster_start
    db="$PG_URL"
  fi
  "$load" fill --db "$db" --players "$players"
  [ "$backend" = sqlite ] && [ "$(id -u)" -eq 0 ] && chown nobody "$tmp"/bench.sqlite*
  serve "$db"
  echo "== $backend, $players players, server on cores $pin_server"
  taskset -c "$pin_load" "$load" reads --port "$port" --players "$players" --seconds "$seconds" --threads 16
  taskset -c "$pin_load" "$load" submits --port "$port" --replays "$tmp/replays-$backend" --seconds "$seconds" --threads 16
  stop_server
done
