#!/usr/bin/env python3
"""The page's server against a small folder: which copy it sends, how it says a reply may be
kept, and its answers to a browser that already has a file. Python 3, standard library only.

    python3 -m unittest discover -s tools/web -p '*_test.py'
"""
import email.utils
import http.client
import os
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402

HASHED = "game.0123456789ab.wasm"
FILES = {
    "index.html": b"<!doctype html><p>page</p>" * 20,
    "index.html.gz": b"GZ-PAGE",
    "index.html.br": b"BR-PAGE",
    HASHED: b"\0asm" + b"x" * 500,
    HASHED + ".gz": b"GZ-WASM",
    "favicon.ico": b"ICO",
    "cgi-bin/time1.cgi": b"",
}


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        for name, body in FILES.items():
            path = os.path.join(cls.dir.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(body)
        # Every copy a minute old, so that an If-Modified-Since of now is later than all.
        old = os.path.getmtime(os.path.join(cls.dir.name, "index.html")) - 60
        for name in FILES:
            os.utime(os.path.join(cls.dir.name, name), (old, old))
        cls.tally = serve.Tally()
        cls.server = serve.make_server(cls.dir.name, 0, tally=cls.tally)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.port = cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.cut()
        cls.dir.cleanup()

    def get(self, path, **headers):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        c.request("GET", path, headers={k.replace("_", "-"): v for k, v in headers.items()})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def test_copy_and_caching_by_file_and_encoding(self):
        # path, Accept-Encoding, body sent, Content-Encoding, Cache-Control, Vary
        cases = [
            ("/", "gzip, deflate, br", FILES["index.html.br"], "br", "no-cache", "Accept-Encoding"),
            ("/", "gzip, deflate", FILES["index.html.gz"], "gzip", "no-cache", "Accept-Encoding"),
            ("/", "br;q=0, gzip", FILES["index.html.gz"], "gzip", "no-cache", "Accept-Encoding"),
            ("/index.html", "", FILES["index.html"], None, "no-cache", "Accept-Encoding"),
            ("/" + HASHED, "gzip, br", FILES[HASHED + ".gz"], "gzip", "public, max-age=31536000, immutable",
             "Accept-Encoding"),
            ("/" + HASHED, "identity", FILES[HASHED], None, "public, max-age=31536000, immutable", "Accept-Encoding"),
            ("/favicon.ico", "gzip", FILES["favicon.ico"], None, "no-cache", None),
            ("/cgi-bin/time1.cgi", "gzip", b"", None, "no-store", None),
        ]
        for path, accept, body, coding, caching, vary in cases:
            with self.subTest(path=path, accept=accept):
                r, got = self.get(path, Accept_Encoding=accept)
                self.assertEqual(r.status, 200)
                self.assertEqual(got, body)
                self.assertEqual(r.getheader("Content-Encoding"), coding)
                self.assertEqual(r.getheader("Cache-Control"), caching)
                self.assertEqual(r.getheader("Vary"), vary)
                self.assertEqual(int(r.getheader("Content-Length")), len(body))
                self.assertTrue(r.getheader("ETag") and r.getheader("Last-Modified") and r.getheader("Date"))
                if path.endswith(".wasm"):
                    self.assertEqual(r.getheader("Content-Type"), "application/wasm")

    def test_every_variant_has_its_own_etag(self):
        tags = {self.get("/", Accept_Encoding=a)[0].getheader("ETag") for a in ("br", "gzip", "identity")}
        self.assertEqual(len(tags), 3, tags)

    def test_revalidation(self):
        r, _ = self.get("/", Accept_Encoding="gzip")
        etag, modified = r.getheader("ETag"), r.getheader("Last-Modified")
        later = email.utils.formatdate(usegmt=True)
        long_ago = email.utils.formatdate(0, usegmt=True)
        # headers sent, status answered
        cases = [
            ({"If-None-Match": etag}, 304),
            ({"If-None-Match": '"other", ' + etag}, 304),
            ({"If-None-Match": "W/" + etag}, 304),
            ({"If-None-Match": '"other"'}, 200),
            ({"If-Modified-Since": modified}, 304),
            ({"If-Modified-Since": later}, 304),
            ({"If-Modified-Since": long_ago}, 200),
            ({"If-Modified-Since": "not a date"}, 200),
            # The ETag decides when both come: another variant's tag is not this one.
            ({"If-None-Match": '"other"', "If-Modified-Since": later}, 200),
        ]
        for headers, status in cases:
            with self.subTest(headers=headers):
                r, body = self.get("/", Accept_Encoding="gzip", **{k.replace("-", "_"): v for k, v in headers.items()})
                self.assertEqual(r.status, status)
                if status == 304:
                    self.assertEqual(body, b"")
                    self.assertEqual(r.getheader("ETag"), etag)
                    self.assertEqual(r.getheader("Vary"), "Accept-Encoding")
                    self.assertEqual(r.getheader("Cache-Control"), "no-cache")
        # The brotli copy's tag does not stand for the gzip copy.
        br = self.get("/", Accept_Encoding="br")[0].getheader("ETag")
        self.assertEqual(self.get("/", Accept_Encoding="gzip", If_None_Match=br)[0].status, 200)

    def test_missing_file_and_tally(self):
        mark = self.tally.mark()
        r, body = self.get("/nothing-here.js")
        self.assertEqual(r.status, 404)
        r, body = self.get("/" + HASHED, Accept_Encoding="gzip")
        # A reply is counted once it is out, so just after the client has read it; an earlier
        # test's last reply may land after the mark too.
        asked = ("/nothing-here.js", "/" + HASHED)
        deadline = time.time() + 2
        while True:
            replies = [r for r in self.tally.since(mark) if r[0] in asked]
            if len(replies) >= 2 or time.time() > deadline:
                break
            time.sleep(0.01)
        self.assertEqual([(p, st) for p, st, _ in replies], [("/nothing-here.js", 404), ("/" + HASHED, 200)])
        # The bytes on the wire: the headers and the body.
        self.assertGreater(replies[1][2], len(FILES[HASHED + ".gz"]) + 100)

    def test_accepted_codings(self):
        cases = [
            ("gzip, deflate, br", {"gzip", "deflate", "br"}),
            ("br;q=0, gzip;q=0.5", {"gzip"}),
            ("GZIP", {"gzip"}),
            ("gzip;q=oops", set()),
            ("", set()),
            (None, set()),
        ]
        for header, taken in cases:
            with self.subTest(header=header):
                self.assertEqual(serve.accepted(header), taken)


if __name__ == "__main__":
    unittest.main()
