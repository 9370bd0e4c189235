#!/usr/bin/env bash
# Runs the score server's PostgreSQL tests (its store, its rules over HTTP, two servers on one
# database) against a throwaway cluster that is started here and stopped and removed afterwards
# whatever happens (scripts/pg-cluster.sh). Usage: scripts/test-scores-pg.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tests="$build/server/tests_server"
[ -x "$tests" ] || { echo "scores-pg: $tests is not built" >&2; exit 2; }
. scripts/pg-cluster.sh
trap pg_cluster_stop EXIT
PG_OPTIONS="-c fsync=off" pg_cluster_start
TL_SCORES_TEST_PG="$PG_URL" "$tests" --gtest_filter='*PostgreSQL*' --gtest_brief=1
