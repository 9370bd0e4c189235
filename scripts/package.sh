#!/usr/bin/env bash
# Builds the Debian package of the game: build-pkg/tumbolunex_VERSION_ARCH.deb, with the store
# screenshots taken by the game itself, then checks it with lintian when lintian is there.
# Usage: scripts/package.sh [BUILD_DIR]   (after scripts/setup.sh --package)
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in file dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "package: $tool is not installed; scripts/setup.sh --package installs what packaging needs" >&2
    exit 1
  fi
done
build="${1:-build-pkg}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTL_WERROR=OFF -DTL_BUILD_TESTS=OFF -DTL_BUILD_BENCH=OFF -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build "$build" -j "$jobs" --target tumbolunex tl_icons tl_man tl_changelog
cmake --build "$build" --target tl_screenshots
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/tumbolunex_*.deb | head -n 1)"
echo "package: $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
  echo "lintian: no errors"
else
  echo "lintian: not installed, the package's check is skipped (scripts/setup.sh --package installs it)"
fi
