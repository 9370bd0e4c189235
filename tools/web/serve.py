#!/usr/bin/env python3
"""Serves the browser build on this machine: static files, with the WebAssembly type, every reply
dated (the page's trusted clock reads its Date header), and as a real host should serve them:

- the brotli (.br) or gzip (.gz) copy beside a file when the browser takes that encoding, each
  copy with its own ETag, and Vary: Accept-Encoding on every variant of such a file;
- ETag and Last-Modified on every file, a 304 for a request that already has it;
- the build's hashed files (game.HASH.js/.wasm/.data) cached for a year, unchanged by nature;
  everything else revalidated on every use (no-cache), the clock's endpoint never kept.

Python 3, standard library only.

    tools/web/serve.py --port 8080 --directory build-web [--bind 127.0.0.1]
"""
import argparse
import email.utils
import functools
import http.server
import os
import re
import socket
import threading
import urllib.parse

HASHED = re.compile(r"\.[0-9a-f]{12}\.(js|wasm|data)$")
NEVER_KEPT = ("/cgi-bin/",)  # the clock's endpoint: a kept reply would carry a stale Date
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            k, _, v = p.strip().partition("=")
            if k == "q":
                try:
                    q = float(v)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            taken.add(name.strip().lower())
    return taken


class Tally:
    """What the server sent, reply by reply: (path, status, bytes on the wire)."""

    def __init__(self):
        self._lock = threading.Lock()
        self.replies = []

    def add(self, path, status, sent):
        with self._lock:
            self.replies.append((path, status, sent))

    def since(self, mark):
        with self._lock:
            return list(self.replies[mark:])

    def mark(self):
        with self._lock:
            return len(self.replies)


class _Counting:
    """The reply's stream, counting what goes out."""

    def __init__(self, raw):
        self.raw = raw
        self.sent = 0

    def write(self, data):
        self.sent += len(data)
        return self.raw.write(data)

    def flush(self):
        if hasattr(self.raw, "flush"):
            self.raw.flush()

    def __getattr__(self, name):
        return getattr(self.raw, name)


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".ico": "image/x-icon"}
    tally = None  # a Tally to count the replies in, when one is given

    def setup(self):
        super().setup()
        self.wfile = _Counting(self.wfile)

    def handle_one_request(self):
        self._status = 0
        start = self.wfile.sent
        super().handle_one_request()
        if self.tally is not None and self._status:
            self.tally.add(urllib.parse.urlsplit(self.path).path, self._status, self.wfile.sent - start)

    def send_response(self, code, message=None):
        self._status = code
        super().send_response(code, message)

    def _caching(self, url_path):
        if any(url_path.startswith(p) for p in NEVER_KEPT):
            return "no-store"
        if HASHED.search(url_path):
            return "public, max-age=31536000, immutable"
        return "no-cache"

    def send_head(self):
        url_path = urllib.parse.urlsplit(self.path).path
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not url_path.endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        variants = [(coding, path + ext) for coding, ext in ENCODINGS if os.path.isfile(path + ext)]
        taken = accepted(self.headers.get("Accept-Encoding"))
        coding, chosen = next(((c, p) for c, p in variants if c in taken), (None, path))
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        st = os.fstat(f.fileno())
        etag = f'"{st.st_mtime_ns:x}-{st.st_size:x}{"-" + coding if coding else ""}"'
        modified = email.utils.formatdate(int(st.st_mtime), usegmt=True)

        def validators():
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", modified)
            self.send_header("Cache-Control", self._caching(url_path))
            if variants:
                self.send_header("Vary", "Accept-Encoding")

        if self._not_modified(etag, st.st_mtime):
            f.close()
            self.send_response(304)
            validators()
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(st.st_size))
        validators()
        self.end_headers()
        return f

    def _not_modified(self, etag, mtime):
        inm = self.headers.get("If-None-Match")
        if inm is not None:  # when both come, the ETag decides
            tags = [t.strip() for t in inm.split(",")]
            return "*" in tags or etag in tags or ("W/" + etag) in tags
        ims = self.headers.get("If-Modified-Since")
        if ims:
            try:
                since = email.utils.parsedate_to_datetime(ims)
            except (TypeError, ValueError):
                return False
            if since is None:
                return False
            return int(mtime) <= since.timestamp()
        return False

    def log_message(self, fmt, *args):
        if os.environ.get("TL_WEB_QUIET") != "1":
            super().log_message(fmt, *args)


class Server(http.server.ThreadingHTTPServer):
    """The threaded server, which can also drop every connection it has open (a browser keeps
    its connections, so stopping to listen alone does not cut it off)."""

    def __init__(self, *args, **kwargs):
        self._open = set()
        self._open_lock = threading.Lock()
        super().__init__(*args, **kwargs)

    def process_request(self, request, client_address):
        with self._open_lock:
            self._open.add(request)
        super().process_request(request, client_address)

    def shutdown_request(self, request):
        with self._open_lock:
            self._open.discard(request)
        super().shutdown_request(request)

    def cut(self):
        """Stops serving and closes every open connection."""
        self.shutdown()
        with self._open_lock:
            conns = list(self._open)
        for c in conns:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.server_close()


def make_server(directory, port=0, bind="127.0.0.1", tally=None):
    handler = functools.partial(type("TalliedHandler", (Handler,), {"tally": tally}), directory=directory)
    return Server((bind, port), handler)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=8080)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--directory", default="build-web")
    a = p.parse_args()
    with make_server(a.directory, a.port, a.bind) as server:
        print(f"serving {a.directory} on http://{a.bind}:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
