#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the installed game from another folder, as a
# player's machine would: the data must be found from the binary's place, not from the sources.
# Also checks the desktop files, the command line's --help/--version/exit codes and the data
# folder lock. Usage: install_test.sh BUILD_DIR
set -uo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; exit 1; }

app=io.github.tumbolunex.TumboLunex
for f in bin/tumbolunex share/tumbolunex/assets/art/coin.svg share/tumbolunex/assets/Levels/levelPack.txt \
         share/tumbolunex/assets/icon/$app.svg share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
         share/icons/hicolor/256x256/apps/$app.png share/doc/tumbolunex/copyright; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
if command -v help2man >/dev/null; then
  [ -e "$prefix/share/man/man6/tumbolunex.6.gz" ] || fail "no man page"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "metainfo"; }
fi
grep -q '^StartupWMClass=tumbolunex$' "$prefix/share/applications/$app.desktop" || fail "StartupWMClass"

game="$prefix/bin/tumbolunex"
cd /
unset TUMBOLUNEX_ASSETS
"$game" --headless --seed 3 --run-for 1 --start story --data-dir "$work/data" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; fail "the installed game did not run"; }
grep -q "Assets: $prefix/share/tumbolunex/assets" "$work/run.log" || { cat "$work/run.log"; fail "the installed game did not use its installed data"; }
grep -q "No art found" "$work/run.log" && fail "the installed game found no art"

"$game" --help >"$work/help.txt"; rc=$?
[ "$rc" -eq 0 ] || fail "--help exited with $rc"
for words in "Controls:" "Exit codes:" "--data-dir DIR" "~/.local/share/tumbolunex" "F11" "--development"; do
  grep -qF -- "$words" "$work/help.txt" || fail "--help does not mention '$words'"
done
version="$("$game" --version)"; rc=$?
[ "$rc" -eq 0 ] && [[ "$version" =~ ^tumbolunex\ [0-9]+\.[0-9]+ ]] || fail "--version: '$version' (exit $rc)"
"$game" --no-such-option >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "a bad option exited with $rc, not 2"

# A second game on the same folder refuses, naming the folder, with exit code 3. flock(1)
# holds the lock the way a running game does.
mkdir -p "$work/locked"
flock -n "$work/locked/tumbolunex.lock" "$game" --headless --run-for 1 --data-dir "$work/locked" >"$work/lock.log" 2>&1
rc=$?
[ "$rc" -eq 3 ] || { cat "$work/lock.log"; fail "a second copy exited with $rc, not 3"; }
grep -q "another copy of the game is using the data folder $work/locked" "$work/lock.log" || fail "the second copy's message"
[ -e "$work/locked/prefs.dat" ] && fail "the second copy wrote the store"
"$game" --headless --run-for 1 --data-dir "$work/locked" >/dev/null 2>&1 || fail "the folder stayed locked after the first copy ended"

[ "$failures" -eq 0 ] && echo "install test passed"
exit "$failures"
