#!/usr/bin/env bash
# Counts the frames the game's window draws in play against a bare SDL2 loop copying one
# full-window picture at 60 Hz, each under its own Xvfb display at the same size, in turns.
# The game plays with the demo's bot at the controls (--bot) for the whole time.
# Usage: scripts/window-frames.sh [BUILD_DIR] [SECONDS] [ROUNDS] [WxH]
#   CORES=13,14 pins both programs (default: not pinned); the frame stats of round N are kept
#   in BUILD_DIR/window-frames-N.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-180}"
rounds="${3:-2}"
size="${4:-1080x1920}"
w="${size%x*}"
h="${size#*x}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
for bin in "$build/tumbolunex" "$build/tl_bare_loop"; do
    [ -x "$bin" ] || { echo "missing $bin (build the tumbolunex and tl_bare_loop targets)" >&2; exit 1; }
done
screen=(-s "-screen 0 ${w}x${h}x24")
printf '%-6s %-6s %8s %8s\n' round who frames seconds
for r in $(seq 1 "$rounds"); do
    data="$(mktemp -d)"
    stats="$build/window-frames-$r.json"
    start=$(date +%s.%N)
    xvfb-run -a "${screen[@]}" "${pin[@]}" "$build/tumbolunex" --bot --run-for "$seconds" --size "$size" \
        --data-dir "$data" --frame-stats "$stats" 2>"$build/window-frames-$r.log"
    end=$(date +%s.%N)
    rm -rf "$data"
    frames=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["frames"])' "$stats")
    drawn=$(sed -n 's/.*Video: \([0-9]*\) frames drawn.*/\1/p' "$build/window-frames-$r.log" | tail -1)
    printf '%-6s %-6s %8s %8.1f  (%s drawn, the rest stepped with the picture unchanged)\n' "$r" game "$frames" \
        "$(echo "$end - $start" | bc)" "${drawn:-?}"
    bare=$(xvfb-run -a "${screen[@]}" "${pin[@]}" "$build/tl_bare_loop" "$seconds" "$w" "$h")
    printf '%-6s %-6s %8s %8s\n' "$r" bare "$(echo "$bare" | awk '{print $2}')" "$(echo "$bare" | awk '{print $4}')"
done
