#!/usr/bin/env bash
# Sets up the browser build: Debian's emscripten and chromium, then SDL2, SDL2_image (SVG),
# SDL2_mixer, SDL2_ttf, freetype and libsodium built for WebAssembly from Debian's own source
# packages. The libraries go to a cache outside the checkout, one folder per set of versions,
# so a second run (and every web build after it) takes seconds. Safe to run again.
#
#   scripts/setup-web.sh            # installs what is missing, builds what is not cached
#   scripts/setup-web.sh --prefix   # prints the folder the libraries are installed in
#
# TL_WEB_CACHE chooses the cache folder (default: ~/.cache/tumbolunex-web).
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
jobs="${TL_WEB_JOBS:-4}"

# Source package -> the binary package whose candidate version names it.
sources=(
  "freetype libfreetype-dev"
  "libsdl2 libsdl2-dev"
  "libsdl2-image libsdl2-image-dev"
  "libsdl2-mixer libsdl2-mixer-dev"
  "libsdl2-ttf libsdl2-ttf-dev"
  "libsodium libsodium-dev"
)

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  fi
}

candidate() { apt-cache policy "$1" | awk '/Candidate:/ {print $2}'; }

# What the libraries are built with beside their sources: this script (their options) and the
# files it puts into their sources (tools/web/libs/).
build_inputs() { cat scripts/setup-web.sh tools/web/libs/*; }

# A version key for the cache: the compiler's and every source package's version, and the build's
# own inputs, so that a changed option or patch builds the libraries again.
cache_key() {
  local key
  key="emscripten-$(dpkg-query -W -f='${Version}' emscripten)"
  for entry in "${sources[@]}"; do
    set -- $entry
    key+="_$1-$(candidate "$2")"
  done
  key+="_inputs-$(build_inputs | sha256sum | cut -c1-16)"
  printf '%s' "$key" | sha256sum | cut -c1-16
}

cache_root="${TL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tumbolunex-web}"

if [ "${1:-}" = "--prefix" ]; then
  printf '%s\n' "$cache_root/$(cache_key)/prefix"
  exit 0
fi

# rsvg-convert draws the page's icons, optipng packs them, brotli makes the .br copies
# (tools/web/finish.py); patch applies tools/web/libs/'s patches.
need_packages emscripten chromium dpkg-dev cmake make patch pkg-config python3 autoconf automake libtool nlohmann-json3-dev \
  librsvg2-bin optipng brotli \
  fonts-league-spartan fonts-quicksand fonts-dejavu-core

key="$(cache_key)"
root="$cache_root/$key"
prefix="$root/prefix"
if [ -f "$prefix/.complete" ]; then
  echo "setup-web: libraries ready in $prefix"
  exit 0
fi

# `apt-get source` needs source entries for the machine's own mirror.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    $SUDO sed -i -E 's/^Types: *deb *$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/tumbolunex-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi

export NODE_PATH=/usr/share/nodejs # em++'s own scripts need Debian's node modules
mkdir -p "$root/src" "$root/build" "$prefix"
log="$root/build.log"
: >"$log"
echo "setup-web: building the libraries for the web in $root (log: $log)"

fetch() { # source package name -> its unpacked folder
  local name="$1" bin="$2" version dir
  version="$(candidate "$bin")"
  dir="$(find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "${name}-*" | head -n1)"
  if [ -z "$dir" ]; then
    (cd "$root/src" && apt-get source -qq "$name=$version" >>"$log" 2>&1)
    dir="$(find "$root/src" -maxdepth 1 -mindepth 1 -type d -name "${name}-*" | head -n1)"
  fi
  [ -n "$dir" ] || { echo "setup-web: no source for $name $version (see $log)" >&2; exit 1; }
  printf '%s' "$dir"
}

cmake_lib() { # NAME SRC [cmake options...]
  local name="$1" src="$2"
  shift 2
  [ -f "$root/build/$name.done" ] && return 0
  echo "setup-web: $name"
  rm -rf "$root/build/$name"
  emcmake cmake -S "$src" -B "$root/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
  cmake --build "$root/build/$name" -j "$jobs" >>"$log" 2>&1
  cmake --install "$root/build/$name" >>"$log" 2>&1
  touch "$root/build/$name.done"
}

trap 'echo "setup-web: failed; the end of $log:" >&2; tail -n 30 "$log" >&2' ERR

# FreeType with what the game's two fonts need (a TrueType and a CFF OpenType font, static,
# with their own cmaps and hints, drawn smooth): the module list of tools/web/libs/ftmodule.h,
# and none of the compressed, bitmap, colour, SVG, variable or Mac fonts. Built for size: it
# only works when a text is first drawn.
ft_src="$(fetch freetype libfreetype-dev)"
if [ ! -f "$ft_src/.trimmed" ]; then
  cp tools/web/libs/ftmodule.h "$ft_src/include/freetype/config/ftmodule.h"
  for option in FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_MAC_FONTS \
    FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG \
    FT_CONFIG_OPTION_ADOBE_GLYPH_LIST TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS \
    TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF; do
    grep -q "^#define $option\b" "$ft_src/include/freetype/config/ftoption.h" ||
      { echo "setup-web: FreeType has no $option to turn off" >&2; exit 1; }
    sed -i -E "s|^#define $option\b.*|/* #define $option (not in the browser build) */|" \
      "$ft_src/include/freetype/config/ftoption.h"
  done
  touch "$ft_src/.trimmed"
fi
cmake_lib freetype "$ft_src" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# SDL with what the browser build uses: video with its WebGL renderer (the software one stays for a
# browser without WebGL), sound, events and timers. No gamepads, haptics, sensors, power, locale,
# URL opening, dummy or file drivers, YUV textures or run-length encoded surfaces, and SDL's own
# small iconv instead of the C library's with all its legacy code pages. Built for size, as are
# SDL_image, SDL_mixer, SDL_ttf and libsodium: the frame's drawing is WebGL's, and what they do on
# the processor (art rasterised, a surface converted, a text's pixels, a save sealed) costs the
# frames no more measurably than at -O3 (the browser check prints the frame costs).
# Its browser sound plays through buffers scheduled on the audio context instead of the
# deprecated ScriptProcessorNode, which the browser warns of on the console
# (tools/web/libs/sdl-emscripten-audio.patch).
sdl_src="$(fetch libsdl2 libsdl2-dev)"
if [ ! -f "$sdl_src/.patched" ]; then
  patch -d "$sdl_src" -p1 --forward <tools/web/libs/sdl-emscripten-audio.patch >>"$log" 2>&1
  touch "$sdl_src/.patched"
fi
cmake_lib sdl2 "$sdl_src" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF \
  -DSDL_SYSTEM_ICONV=OFF "-DCMAKE_C_FLAGS=-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"

cmake_lib sdl2_image "$(fetch libsdl2-image libsdl2-image-dev)" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

cmake_lib sdl2_mixer "$(fetch libsdl2-mixer libsdl2-mixer-dev)" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON

cmake_lib sdl2_ttf "$(fetch libsdl2-ttf libsdl2-ttf-dev)" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_FREETYPE=ON

# libsodium has no CMake build: its own configure (made from the source package's autotools
# files, which ship none), without assembly, threads or stack protector.
if [ ! -f "$root/build/sodium.done" ]; then
  echo "setup-web: libsodium"
  src="$(fetch libsodium libsodium-dev)"
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >>"$log" 2>&1)
  rm -rf "$root/build/sodium" && mkdir -p "$root/build/sodium"
  (cd "$root/build/sodium" &&
    emconfigure "$src/configure" --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static --disable-ssp \
      --disable-asm --without-pthreads --disable-pie CFLAGS="-Os" >>"$log" 2>&1 &&
    emmake make -j "$jobs" install >>"$log" 2>&1)
  touch "$root/build/sodium.done"
fi

# JSON is header-only: the browser build sees Debian's copy on its own, not all of /usr/include.
mkdir -p "$prefix/include"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
touch "$prefix/.complete"
echo "setup-web: libraries ready in $prefix"
