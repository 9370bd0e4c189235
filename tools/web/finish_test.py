#!/usr/bin/env python3
"""tools/web/finish.py on a small made-up link: the names it gives, the page and the worker it
writes, and what a second build changes. Needs rsvg-convert, optipng and brotli
(scripts/setup-web.sh).

    python3 -m unittest discover -s tools/web -p '*_test.py'
"""
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FINISH = os.path.join(HERE, "finish.py")
WORKER = os.path.join(HERE, "..", "..", "web", "sw.js")
ICON = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
        '<rect x="4" y="4" width="56" height="56" rx="12" fill="#FFC83D"/></svg>')
PAGE = ('<!doctype html><html><head></head><body><script>const build = /*TL_FILES*/;</script>\n'
        '<script async type="text/javascript" src="game.js"></script>\n</body></html>')


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


@unittest.skipUnless(shutil.which("rsvg-convert") and shutil.which("optipng") and shutil.which("brotli"),
                     "needs rsvg-convert, optipng and brotli")
class FinishTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tl-finish-")
        self.fresh()

    def fresh(self):
        """A new link in a new folder, and the icon."""
        self.icon = os.path.join(self.dir, "icon.svg")
        with open(self.icon, "w") as f:
            f.write(ICON)
        self.out = tempfile.mkdtemp(prefix="out-", dir=self.dir)
        self.link(b"wasm one")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def link(self, wasm, page=PAGE):
        for name, body in (("game.html", page.encode()), ("game.js", b"var Module;"), ("game.wasm", wasm),
                           ("game.data", b"data" * 100)):
            with open(os.path.join(self.out, name), "wb") as f:
                f.write(body)

    def finish(self):
        return subprocess.run([sys.executable, FINISH, self.out, "--icon", self.icon, "--worker", WORKER],
                              capture_output=True, text=True)

    def read(self, name):
        with open(os.path.join(self.out, name), encoding="utf-8") as f:
            return f.read()

    def build_of(self):
        worker = self.read("sw.js")
        build = json.loads(re.search(r"const BUILD = (\"[0-9a-f]+\");", worker).group(1))
        kept = json.loads(re.search(r"const KEPT = (\[.*?\]);", worker).group(1))
        return build, kept

    def test_page_worker_and_icons(self):
        r = self.finish()
        self.assertEqual(r.returncode, 0, r.stderr)
        page = self.read("index.html")
        self.assertNotIn('src="game.js"', page, "the linker's script tag stays: the script would load twice")
        files = json.loads(re.search(r"const build = (\{.*?\});", page).group(1))
        for ext in ("js", "wasm", "data"):
            name = files["files"][f"game.{ext}"]
            self.assertRegex(name, rf"^game\.[0-9a-f]{{12}}\.{ext}$")
            for copy in (name, name + ".gz", name + ".br"):
                self.assertTrue(os.path.isfile(os.path.join(self.out, copy)), copy)
            self.assertEqual(files["sizes"][name], os.path.getsize(os.path.join(self.out, f"game.{ext}")))
            self.assertEqual(files["weights"][name], os.path.getsize(os.path.join(self.out, name + ".gz")))
        build, kept = self.build_of()
        self.assertEqual(len(build), 16)
        self.assertIn("./", kept)
        for name in files["files"].values():
            self.assertIn(name, kept)
        for name in kept:  # the worker asks for nothing that is not there
            self.assertTrue(os.path.isfile(os.path.join(self.out, "index.html" if name == "./" else name)), name)
        manifest = json.loads(self.read("manifest.webmanifest"))
        for key, value in (("display", "standalone"), ("orientation", "portrait"), ("start_url", "./"),
                           ("scope", "./"), ("short_name", "TumboLunex")):
            self.assertEqual(manifest[key], value)
        icons = {(i["sizes"], i["purpose"]) for i in manifest["icons"]}
        self.assertEqual(icons, {("192x192", "any"), ("512x512", "any"), ("192x192", "maskable"),
                                 ("512x512", "maskable")})
        for icon in manifest["icons"]:
            side = int(icon["sizes"].split("x")[0])
            self.assertEqual(png_size(os.path.join(self.out, icon["src"])), (side, side))
        self.assertEqual(png_size(os.path.join(self.out, "apple-touch-icon.png")), (180, 180))
        with open(os.path.join(self.out, "favicon.ico"), "rb") as f:
            ico = f.read()
        reserved, kind, count = struct.unpack("<HHH", ico[:6])
        self.assertEqual((reserved, kind, count), (0, 1, 3))
        for i in range(count):
            w, h, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
            self.assertEqual(ico[offset:offset + 8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(w, (16, 32, 48)[i])

    def test_a_new_build_replaces_the_old_one_whole(self):
        self.assertEqual(self.finish().returncode, 0)
        build1, kept1 = self.build_of()
        # The same link again: nothing changes, so a returning player fetches nothing new.
        self.assertEqual(self.finish().returncode, 0)
        self.assertEqual(self.build_of(), (build1, kept1))
        self.link(b"wasm two")
        self.assertEqual(self.finish().returncode, 0)
        build2, kept2 = self.build_of()
        self.assertNotEqual(build1, build2)
        old = [n for n in kept1 if n.endswith(".wasm")][0]
        new = [n for n in kept2 if n.endswith(".wasm")][0]
        self.assertNotEqual(old, new)
        self.assertEqual(glob.glob(os.path.join(self.out, old + "*")), [], "the old build's wasm is left")
        self.assertIn(new, self.read("index.html"))
        # The unchanged files keep their names.
        self.assertEqual([n for n in kept1 if n.endswith(".data")], [n for n in kept2 if n.endswith(".data")])

    def test_errors_name_what_is_wrong(self):
        cases = [
            ("no link", lambda: os.remove(os.path.join(self.out, "game.wasm")), "game.wasm is missing"),
            ("another shell", lambda: self.link(b"w", "<html>{{{ SCRIPT }}}</html>"), "/*TL_FILES*/"),
            ("no icon", lambda: os.remove(self.icon), "cannot read the icon"),
        ]
        for what, spoil, message in cases:
            with self.subTest(what=what):
                self.fresh()
                spoil()
                r = self.finish()
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)


if __name__ == "__main__":
    unittest.main()
