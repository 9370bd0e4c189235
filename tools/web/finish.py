#!/usr/bin/env python3
"""Finishes the browser build in its folder after the link: what a phone needs to install the page,
keep it offline and fetch as little as possible on a return.

    tools/web/finish.py BUILD_DIR [--icon SVG]

From the linker's game.html, game.js, game.wasm and game.data it writes:
- game.HASH.js, game.HASH.wasm, game.HASH.data: copies named by their content, which may be
  kept by any cache for a year (a new build has new names, never a mix of two builds);
- index.html: the page, loading those names (the one file that is asked for again on a visit);
- the icons at the sizes phones and browsers ask for (the maskable ones with the art inside the
  safe circle, as a mask crops the edges), favicon.ico, manifest.webmanifest;
- sw.js: the service worker, its cache named by a hash of every file it keeps;
- .gz and .br copies of what compresses, for servers that send them.
Safe to run again (a new run replaces the hashed files of the one before). Python 3, standard
library, with Debian's rsvg-convert and brotli.
"""
import argparse
import glob
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

NAME = "TumboLunex"
BACKGROUND = "#22224A"  # the field's deep indigo (the page's own background too)
STEM = "game"  # the linker's output name
HASHED = ("js", "wasm", "data")
# (file, pixels, maskable)
ICONS = (("icon-192.png", 192, False), ("icon-512.png", 512, False),
         ("icon-maskable-192.png", 192, True), ("icon-maskable-512.png", 512, True),
         ("apple-touch-icon.png", 180, True), ("favicon-32.png", 32, False))
FAVICON_SIZES = (16, 32, 48)
COMPRESSED = (".js", ".wasm", ".data", ".html", ".webmanifest", ".ico")
# The maskable icon's art fills this share of the square: the mask keeps a circle of 80 %.
MASKABLE_SCALE = 0.78


def die(message):
    print(f"finish: {message}", file=sys.stderr)
    sys.exit(1)


def digest(data, n=12):
    return hashlib.sha256(data).hexdigest()[:n]


def padded_svg(svg):
    """The icon on a square of the background colour, scaled into the middle: the same art, so a
    phone's mask (a circle, a squircle) crops only background."""
    start = svg.index(">", svg.index("<svg")) + 1
    end = svg.rindex("</svg>")
    try:
        view = svg[svg.index('viewBox="') + 9:].split('"', 1)[0].split()
        w, h = float(view[2]), float(view[3])
    except (ValueError, IndexError):
        die("the icon has no viewBox to pad")
    off = (1 - MASKABLE_SCALE) / 2
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}" height="{h:g}" viewBox="0 0 {w:g} {h:g}">'
            f'<rect width="{w:g}" height="{h:g}" fill="{BACKGROUND}"/>'
            f'<g transform="translate({w * off:g} {h * off:g}) scale({MASKABLE_SCALE})">{svg[start:end]}</g></svg>')


def render(svg_text, size, tmp):
    """The icon drawn at size x size, as a PNG packed losslessly as tight as optipng gets it (the
    icons are fetched on a first visit, by the browser and the service worker)."""
    src, png = tmp + ".svg", tmp + ".png"
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg_text)
    try:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, src],
                               check=True, capture_output=True)
        subprocess.run(["optipng", "-quiet", "-o5", "-strip", "all", png], check=True, capture_output=True)
        with open(png, "rb") as f:
            return f.read()
    except FileNotFoundError as e:
        tool = "rsvg-convert" if "rsvg" in str(e) else "optipng"
        package = "librsvg2-bin" if tool == "rsvg-convert" else "optipng"
        die(f"{tool} is missing (Debian's {package}; scripts/setup-web.sh installs it)")
    except subprocess.CalledProcessError as e:
        die(f"the icon could not be made: {e.stderr.decode(errors='replace').strip()}")
    finally:
        for path in (src, png):
            if os.path.exists(path):
                os.remove(path)


def ico(pngs):
    """An .ico holding PNG images (every browser reads those), smallest first."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries, bodies = b"", b""
    for size, png in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
        bodies += png
    return head + entries + bodies


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def compress(path):
    """path.gz and path.br beside it (brotli's best, gzip's best), made again only when stale."""
    with open(path, "rb") as f:
        data = f.read()
    gz = path + ".gz"
    if not os.path.exists(gz) or os.path.getmtime(gz) < os.path.getmtime(path):
        write_if_changed(gz, gzip.compress(data, 9, mtime=0))
    br = path + ".br"
    if not os.path.exists(br) or os.path.getmtime(br) < os.path.getmtime(path):
        try:
            subprocess.run(["brotli", "-f", "-q", "11", "-o", br, path], check=True, capture_output=True)
        except FileNotFoundError:
            die("brotli is missing (Debian's brotli; scripts/setup-web.sh installs it)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--icon", default=os.path.join(os.path.dirname(__file__), "..", "..", "assets", "icon",
                                                   "io.github.tumbolunex.TumboLunex.svg"))
    ap.add_argument("--worker", default=os.path.join(os.path.dirname(__file__), "..", "..", "web", "sw.js"))
    a = ap.parse_args()
    out = a.build

    # The game's three files under names of their content.
    files, sizes = {}, {}
    for ext in HASHED:
        src = os.path.join(out, f"{STEM}.{ext}")
        if not os.path.isfile(src):
            die(f"{src} is missing: link the game first")
        with open(src, "rb") as f:
            data = f.read()
        name = f"{STEM}.{digest(data)}.{ext}"
        for old in glob.glob(os.path.join(out, f"{STEM}.*.{ext}*")):
            if os.path.basename(old).split(".")[1] != name.split(".")[1]:
                os.remove(old)
        write_if_changed(os.path.join(out, name), data)
        files[f"{STEM}.{ext}"] = name
        sizes[name] = len(data)

    # Icons, favicon and manifest.
    try:
        with open(a.icon, encoding="utf-8") as f:
            svg = f.read()
    except OSError as e:
        die(f"cannot read the icon {a.icon}: {e.strerror}")
    padded = padded_svg(svg)
    tmp = os.path.join(out, ".icon")
    for name, size, maskable in ICONS:
        write_if_changed(os.path.join(out, name), render(padded if maskable else svg, size, tmp))
    write_if_changed(os.path.join(out, "favicon.ico"), ico([(s, render(svg, s, tmp)) for s in FAVICON_SIZES]))
    manifest = {
        "id": "./", "name": NAME, "short_name": NAME, "start_url": "./", "scope": "./",
        "display": "standalone", "orientation": "portrait",
        "background_color": BACKGROUND, "theme_color": BACKGROUND,
        "icons": [{"src": n, "sizes": f"{s}x{s}", "type": "image/png", "purpose": "maskable" if m else "any"}
                  for n, s, m in ICONS if n.startswith("icon-")],
    }
    write_if_changed(os.path.join(out, "manifest.webmanifest"), (json.dumps(manifest, indent=1) + "\n").encode())

    # The page: the linker's, loading the hashed names (the game's own loader asks for them
    # through the map; the page fetches them before the script that asks has arrived).
    with open(os.path.join(out, f"{STEM}.html"), encoding="utf-8") as f:
        page = f.read()
    # The page starts the script itself once the data is in: the linker's tag goes.
    tag = re.compile(r'<script[^>]*\bsrc="' + re.escape(STEM) + r'\.js"[^>]*></script>')
    if not tag.search(page) or "/*TL_FILES*/" not in page:
        die(f"{STEM}.html has no script tag for {STEM}.js or no /*TL_FILES*/ (was it linked with web/shell.html?)")
    page = tag.sub("", page)
    for name in files.values():
        compress(os.path.join(out, name))
    weights = {n: os.path.getsize(os.path.join(out, n + ".gz")) for n in files.values()}
    page = page.replace("/*TL_FILES*/", json.dumps({"files": files, "sizes": sizes, "weights": weights}, sort_keys=True))
    write_if_changed(os.path.join(out, "index.html"), page.encode())

    # The worker keeps exactly these files, what the page itself loads; its cache is named by all
    # of them. The manifest's icons and the home-screen icon are the browser's and the system's to
    # fetch and keep when the game is installed (online): keeping them here too would only add to a
    # first visit.
    kept = ["./", "manifest.webmanifest", "favicon.ico", "favicon-32.png"] + sorted(files.values())
    build = hashlib.sha256()
    for name in kept:
        with open(os.path.join(out, "index.html" if name == "./" else name), "rb") as f:
            build.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    try:
        with open(a.worker, encoding="utf-8") as f:
            worker = f.read()
    except OSError as e:
        die(f"cannot read the worker {a.worker}: {e.strerror}")
    if "/*TL_BUILD*/" not in worker or "/*TL_KEPT*/" not in worker:
        die(f"{a.worker} has no /*TL_BUILD*/ or /*TL_KEPT*/")
    worker = worker.replace("/*TL_BUILD*/", json.dumps(build.hexdigest()[:16])).replace("/*TL_KEPT*/", json.dumps(kept))
    write_if_changed(os.path.join(out, "sw.js"), worker.encode())

    for name in os.listdir(out):
        path = os.path.join(out, name)
        if os.path.isfile(path) and name.endswith(COMPRESSED) and not name.startswith(STEM + ".") or \
                name in files.values():
            compress(path)
    shutil.rmtree(os.path.join(out, ".icon"), ignore_errors=True)
    total = sum(os.path.getsize(os.path.join(out, n + ".gz")) for n in files.values())
    print(f"finish: build {build.hexdigest()[:16]}; the game's files come to {total // 1024} KiB gzipped")


if __name__ == "__main__":
    main()
