#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need. Safe to run again.
# Usage: scripts/setup.sh [--package]   (--package: also what scripts/package.sh needs)
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libsodium-dev nlohmann-json3-dev libcurl4-openssl-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  fonts-league-spartan fonts-quicksand fonts-dejavu-core
  xdg-utils help2man desktop-file-utils appstream
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev libsqlite3-dev libpq-dev # the score server
  postgresql # its PostgreSQL tests (a throwaway cluster; the service itself is not used)
  clang libclang-rt-14-dev # the fuzz targets (scripts/fuzz.sh, run by CI): clang with libFuzzer
)
if [ "${1:-}" = --package ]; then
  # CPack finds the package's dependencies with dpkg-shlibdeps, which needs file; lintian checks it.
  packages+=(file dpkg-dev lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
