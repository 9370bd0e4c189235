#!/usr/bin/env python3
"""Plays the browser build in headless Chromium as a phone would and checks what a player sees.

Chromium is driven through its DevTools protocol over a pipe (no port, no extra packages):
phone emulation (390x844 at pixel ratio 3, touch), touches with Input.dispatchTouchEvent,
screenshots, and the game's trace lines read from the console (the page's ?trace=1).

    tools/web/browser_check.py --directory build-web [--shots DIR]

It serves the folder itself (tools/web/serve.py, on a free port of this machine), so that it counts
the bytes where they are sent, a service worker's own fetches included, and can cut the network.

Checks, in order: a first visit and a return on a slow network (1.6 Mbit/s, 150 ms: figures);
the page can be installed (no installability errors); the start screen draws (not blank); a touch on Play starts the first level and
the tutorial's two touches pass it; the sound runs after the first touch and its clips are made
and kept; a reload keeps the progress and reads the sounds back; a new player wins the tutorial
and two levels by touch on a page that steps only when told to (?step=manual: each touch lands
on the step the level bot chose), and after a reload Play starts the third level; the endless
mode runs and its result shares the score; a long endless run with the
demo's bot at the controls fills the lanes; with the network cut, a reload starts the game and a
level is won by touch; a second tab waits for the first to close; a run played by touch with the
score server away (a real tumbolunex-scores of the first --native build, on SQLite in a temporary
folder, stopped after) is sent once it is back and ranked first on its board and on the page's
boards. Prints the budget figures
(bytes sent by the server on a first and a return visit, times to the first frame, console
warnings on a plain load, frames per second in the long run and what they cost the game itself,
the pixel ratio) and ends with "N passed, N failed". Python 3, standard library only.
"""
import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402  (the page's own server, run here)

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
# A slow phone network: 1.6 Mbit/s down, 750 kbit/s up, 150 ms there and back.
SLOW = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 0.75e6 / 8}
FAST = {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
CUT = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
# The service worker, once it controls the page and keeps the build (within 20 s).
SW_READY = ("Promise.race([navigator.serviceWorker.ready.then(function(r){"
            "return new Promise(function(done){function look(){if(r.active&&r.active.state==='activated'"
            "&&navigator.serviceWorker.controller)done(true);else setTimeout(look,100);}look();});}),"
            "new Promise(function(done){setTimeout(function(){done(false);},20000);})])")
LIMIT_BYTES = 6 * 1000 * 1000
# What the game's own work cost in the frames drawn since the last ask (the page's step and drawing).
FRAME_COSTS = "JSON.parse(Module.ccall('tl_web_frame_costs','string',[],[]))"
# The sound clips the game keeps in its data folder: their names and the music's time of writing.
KEPT_CLIPS = ("(function(){try{const base='/data/cache';"
              "const dir=FS.readdir(base).find(function(n){return n.startsWith('sounds-v');});"
              "if(!dir)return null;const names=FS.readdir(base+'/'+dir).filter(function(n){return n.endsWith('.wav');});"
              "let music=0;if(names.indexOf('music.wav')>=0)music=FS.stat(base+'/'+dir+'/music.wav').mtime.getTime();"
              "return {names:names,music:music};}catch(e){return null;}})()")

# The replays the game keeps in its data folder: the list (index.json) and every file, base64.
KEPT_REPLAYS = ("(function(){const dir='/data/replays';let index;"
                "try{index=JSON.parse(FS.readFile(dir+'/index.json',{encoding:'utf8'}));}catch(e){return {error:String(e)};}"
                "const files={};for(const n of FS.readdir(dir)){if(!n.endsWith('.tlr'))continue;"
                "const b=FS.readFile(dir+'/'+n);let s='';for(let i=0;i<b.length;i++)s+=String.fromCharCode(b[i]);"
                "files[n]=btoa(s);}return {index:index,files:files};})()")
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Native runs recorded at test time: the golden traces' seeded, scripted runs of each mode.
NATIVE_RUNS = (("pong", "--start pong --run-for 12", "tests/golden/pong.script"),
               ("story", "--start story --run-for 20", "tests/golden/story.script"))


def native_replay(binary, path):
    """Plays a replay with a native build headless; returns {score, end, steps} or {error}."""
    r = subprocess.run([binary, "--headless", "--replay", path], capture_output=True, text=True, timeout=120)
    said = dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)
    if r.returncode != 0 or not {"score", "end", "steps"} <= said.keys():
        return {"error": f"exit {r.returncode}: {(r.stderr or r.stdout).strip()[:300]}"}
    return {"score": int(said["score"]), "end": said["end"], "steps": int(said["steps"])}


def outcome(said):
    """The three things two builds must agree on, from a report or a replay's playing."""
    return {k: said.get(k) for k in ("score", "end", "steps")} if "error" not in said else said


class ScoresServer:
    """A real tumbolunex-scores for the page to report to: an SQLite file in a folder of its own,
    on loopback, with its own workers replaying what is sent. Stopped (and its folder removed) by
    close(), which the check calls whatever happens."""

    def __init__(self, binary, page_origin):
        self.binary, self.origin = binary, page_origin
        self.dir = tempfile.mkdtemp(prefix="tl-scores-")
        self.proc, self.port, self.log = None, 0, None
        if os.geteuid() == 0:  # the server never runs as root: it becomes nobody, who needs the folder
            import pwd
            os.chown(self.dir, pwd.getpwnam("nobody").pw_uid, -1)

    def start(self, port=0):
        """Starts it (again, on the same database) on `port`, or a free port; returns its address."""
        assert self.proc is None
        port_file = os.path.join(self.dir, "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        cmd = [self.binary, "serve", "--db", os.path.join(self.dir, "scores.sqlite"), "--host", "127.0.0.1",
               "--port", str(port), "--port-file", port_file, "--origin", self.origin, "--workers", "1"]
        if os.geteuid() == 0:
            cmd += ["--user", "nobody"]
        self.log = open(os.path.join(self.dir, "server.log"), "a")
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.time() + 20
        while True:
            text = ""
            if os.path.exists(port_file):
                with open(port_file) as f:
                    text = f.read()
            if text.endswith("\n"):
                self.port = int(text)
                return self.url()
            assert self.proc.poll() is None, f"the score server did not start: {self.said()}"
            assert time.time() < deadline, f"the score server wrote no port within 20 s: {self.said()}"
            time.sleep(0.05)

    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def said(self):
        try:
            with open(os.path.join(self.dir, "server.log"), errors="replace") as f:
                return f.read()[-600:].strip()
        except OSError:
            return ""

    def get(self, path):
        """A JSON reply of the server's, asked straight (no proxy: it is this machine)."""
        import urllib.request
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(self.url() + path, timeout=10) as r:
            return json.loads(r.read())

    def stop(self):
        if self.proc is None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None
        self.log.close()

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class Browser:
    """Chromium with the DevTools protocol on file descriptors 3 (commands) and 4 (replies)."""

    def __init__(self, binary, profile):
        cmd_r, self._cmd_w = os.pipe()
        self._rep_r, rep_w = os.pipe()

        def wire():
            # Copies first: a pipe already on 3 or 4 would otherwise stay close-on-exec.
            src, dst = os.dup(cmd_r), os.dup(rep_w)
            os.dup2(src, 3)
            os.dup2(dst, 4)

        args = [binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
                "--remote-debugging-pipe", "--user-data-dir=" + profile, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root inside its sandbox
        # Descriptors 3 and 4 are made in the child just before Chromium starts; nothing else
        # of ours is inherited (the pipes are close-on-exec, dup2's copies are not).
        self.proc = subprocess.Popen(args, close_fds=False, preexec_fn=wire,
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(profile, "stderr.txt"), "w"))
        os.close(cmd_r)
        os.close(rep_w)
        self._buf = b""
        self._next = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def _read_message(self, deadline):
        while b"\0" not in self._buf:
            if time.time() > deadline:
                raise TimeoutError("no answer from the browser")
            chunk = os.read(self._rep_r, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser went away")
            self._buf += chunk
        raw, self._buf = self._buf.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=True, timeout=30):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self._cmd_w, json.dumps(msg).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            m = self._read_message(deadline)
            if m.get("id") == self._next:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error']}")
                return m.get("result", {})
            self.events.append(m)

    def pump(self, seconds):
        """Collects events for a while (the browser keeps running in between)."""
        deadline = time.time() + seconds
        import select
        while True:
            left = deadline - time.time()
            if left <= 0:
                return
            if b"\0" in self._buf:
                self.events.append(self._read_message(deadline + 1))
                continue
            ready, _, _ = select.select([self._rep_r], [], [], left)
            if ready:
                chunk = os.read(self._rep_r, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser went away")
                self._buf += chunk

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        return r.get("result", {}).get("value")


class Game:
    """The page under test: its trace lines, its buttons, touches."""

    def __init__(self, browser):
        self.b = browser
        self.trace = []
        self.log = []
        self.every_line = []  # the whole trace of every load, kept for whoever looks at a difference

    def drain(self):
        for m in self.b.events:
            if m.get("method") == "Runtime.consoleAPICalled":
                for a in m["params"].get("args", []):
                    text = str(a.get("value", ""))
                    self.log.append(text)
                    if text.startswith("{") and '"ev"' in text:
                        try:
                            self.trace.append(json.loads(text))
                            self.every_line.append(text)
                        except ValueError:
                            pass
        self.b.events = [m for m in self.b.events if m.get("method") != "Runtime.consoleAPICalled"]

    def wait_for(self, pred, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.b.pump(0.1)
            self.drain()
            for line in self.trace:
                if pred(line):
                    return line
        raise AssertionError(f"waited {seconds} s for {what}")

    def button(self, name, seconds=10):
        """Where the button is on the page, once it is there, stands still and takes touches."""
        deadline = time.time() + seconds
        last = None
        while time.time() < deadline:
            # The game answers in the canvas's pixels; the page's are CSS pixels.
            at = self.b.evaluate(
                "(function(){const c=document.getElementById('canvas');const r=c.getBoundingClientRect();"
                f"const p=Module.ccall('tl_web_button_point','string',['string'],['{name}']);"
                "if(!p)return '';const v=p.split(' ');"
                "return (r.left+Number(v[0])*r.width/c.width)+' '+(r.top+Number(v[1])*r.height/c.height);})()")
            # Buttons slide and spring into place: touch once they stand still.
            if at and at == last:
                x, y = (float(v) for v in at.split())
                return x, y
            last = at
            self.b.pump(0.15)
        raise AssertionError(f"no button {name} to touch within {seconds} s")

    def touch(self, x, y):
        point = [{"x": x, "y": y, "radiusX": 8, "radiusY": 8, "force": 1, "id": 1}]
        self.b.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.b.pump(0.08)
        self.b.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def events(self, ev):
        self.drain()
        return [line for line in self.trace if line.get("ev") == ev]

    # ---- a page loaded with ?step=manual: the game moves only when stepped from here ----

    def step(self, steps):
        """Runs up to `steps` of the game's fixed steps; returns (steps run, whether the level
        bot wants a tap in the next one)."""
        answer = self.b.evaluate(f"Module.ccall('tl_web_step','string',['number'],[{int(steps)}])")
        assert answer, "the page does not step on demand (no ?step=manual?)"
        ran, _, tap = answer.partition(" ")
        return int(ran), tap == "tap"

    def touch_on_step(self, x, y):
        """A real touch that the next step takes: pressed, seen waiting in the game's events,
        stepped once, lifted."""
        point = [{"x": x, "y": y, "radiusX": 8, "radiusY": 8, "force": 1, "id": 1}]
        self.b.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        deadline = time.time() + 5
        while not self.b.evaluate("Module.ccall('tl_web_presses_waiting','number',[],[])"):
            assert time.time() < deadline, f"the touch at {x:.0f},{y:.0f} did not reach the game"
            self.b.pump(0.01)
        self.step(1)
        self.b.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def stepped_button(self, name, steps=1200):
        """The button's place once it stands still, stepping the game meanwhile."""
        last = None
        for _ in range(0, steps, 6):
            self.step(6)
            at = self.b.evaluate(f"Module.ccall('tl_web_button_point','string',['string'],['{name}'])")
            if at and at == last:
                # The game answers in the canvas's pixels; touches are in the page's.
                x, y = (float(v) for v in at.split())
                r = self.b.evaluate("(function(){const c=document.getElementById('canvas');const r=c.getBoundingClientRect();"
                                    "return [r.left,r.top,r.width/c.width,r.height/c.height];})()")
                return r[0] + x * r[2], r[1] + y * r[3]
            last = at
        raise AssertionError(f"no button {name} to touch within {steps} steps")

    def play_by_touch(self, until, steps, where, on_touch=None):
        """Steps the game, touching `where` wherever the level bot wants a tap, until a trace
        line (one that came after this call) satisfies `until`; returns that line and the touches
        made."""
        first, touches, done = len(self.trace), 0, 0
        while done < steps:
            ran, tap = self.step(min(120, steps - done))
            done += ran
            if tap:
                self.touch_on_step(*where)
                touches += 1
                done += 1
                if on_touch:
                    on_touch(touches)
            self.drain()
            for line in self.trace[first:]:
                if until(line):
                    return line, touches
            if not ran and not tap:
                raise AssertionError("the game stopped stepping")
        raise AssertionError(f"nothing came within {steps} steps ({touches} touches made)")


def png_pixels(data):
    """Decodes an 8-bit RGB or RGBA PNG into rows of bytes (enough for Chromium's screenshots)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def colours(data, step=7):
    """The distinct colours of a sample of the picture's pixels."""
    width, height, ch, rows = png_pixels(data)
    seen = set()
    for y in range(0, height, step):
        row = rows[y]
        for x in range(0, width, step):
            seen.add(row[x * ch:x * ch + 3])
    return seen


def main():
    ap = argparse.ArgumentParser(description="Plays the browser build in headless Chromium.")
    ap.add_argument("--directory", required=True, help="the built page's folder (build-web)")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--shots", default="", help="folder for the screenshots")
    ap.add_argument("--native", action="append", default=[],
                    help="a native build's folder (its tumbolunex replays the browser's runs, and records runs "
                         "the browser replays); again for more builds; default build/ of the checkout")
    ap.add_argument("--replays", default="", help="where the browser's kept replays are copied (DIRECTORY/replays)")
    a = ap.parse_args()
    tally = serve.Tally()
    server = {}

    def serve_folder(port=0, directory=None):
        s = serve.make_server(directory or a.directory, port, tally=tally)
        threading.Thread(target=s.serve_forever, daemon=True).start()
        server["now"] = s
        return s.server_address[1]

    port = serve_folder()
    profile = tempfile.mkdtemp(prefix="tl-chromium-")
    browser = Browser(a.chromium, profile)
    passed, failed = 0, 0
    figures = {}

    def check(name, fn):
        nonlocal passed, failed
        try:
            fn()
            passed += 1
            print(f"ok   {name}", flush=True)
        except Exception as e:  # a failed check is reported and the next one runs
            failed += 1
            print(f"FAIL {name}: {e}", flush=True)

    def shot(name):
        data = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"})["data"])
        if a.shots:
            os.makedirs(a.shots, exist_ok=True)
            with open(os.path.join(a.shots, name + ".png"), "wb") as f:
                f.write(data)
        return data

    try:
        targets = browser.call("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        browser.session = browser.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                       session=False)["sessionId"]
        for method in ("Page.enable", "Runtime.enable", "Network.enable", "Log.enable"):
            browser.call(method)
        browser.call("Emulation.setDeviceMetricsOverride", PHONE)
        browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        game = Game(browser)
        origin = f"http://127.0.0.1:{port}"
        url = origin + "/?trace=1&seed=7"
        sounds_kept = {}

        def load(extra="", loading_shot=None):
            game.trace.clear()
            started = time.time()
            browser.call("Page.navigate", {"url": url + extra})
            if loading_shot:  # a picture of the page while it loads
                browser.pump(1.5)
                shot(loading_shot)
            game.wait_for(lambda l: l.get("ev") == "log" and "first frame drawn" in l.get("text", ""), 30,
                          "the first frame")
            took = time.time() - started
            # The longest gap between two frames from here on (the sounds are made meanwhile).
            browser.evaluate("(function(){window.tlLongestFrame=0;let last=0;function f(t){"
                             "if(last)window.tlLongestFrame=Math.max(window.tlLongestFrame,t-last);"
                             "last=t;requestAnimationFrame(f);}requestAnimationFrame(f);})()")
            return took

        def start_screen():
            figures["first frame s (a warm load, no throttling)"] = round(load(), 2)
            game.button("PlayButton", 15)
            browser.pump(0.5)
            seen = colours(shot("web-start"))
            assert len(seen) >= 12, f"the start screen shows only {len(seen)} colours"

        def clock():
            game.wait_for(lambda l: l.get("ev") == "log" and "applied the settings from remote-settings.json"
                          in l.get("text", ""), 10, "the remote settings fetched from the page's server")
            c = game.wait_for(lambda l: l.get("ev") == "clock", 10, "the trusted clock")
            assert c["network"], f"the clock took no time from the page's server: {c}"
            assert abs(c["delta"]) <= 2, f"the page's server and this machine differ by {c['delta']} s"

        def visibility(hidden):
            browser.evaluate(
                "Object.defineProperty(document,'hidden',{configurable:true,get:()=>%s});"
                "Object.defineProperty(document,'visibilityState',{configurable:true,get:()=>'%s'});"
                "document.dispatchEvent(new Event('visibilitychange'));" % (
                    "true" if hidden else "false", "hidden" if hidden else "visible"))

        def hidden_page_pauses():
            visibility(True)
            game.wait_for(lambda l: l.get("ev") == "log" and "page hidden, paused" in l.get("text", ""), 5, "the pause")
            game.wait_for(lambda l: l.get("ev") == "notify" and l.get("op") == "schedule", 5, "reminders scheduled")
            visibility(False)
            game.wait_for(lambda l: l.get("ev") == "log" and "page shown, playing on" in l.get("text", ""), 5, "the resume")
            listed = browser.evaluate("(function(){const r=document.getElementById('reminders');"
                                      "return r.style.display==='block'?r.querySelectorAll('li').length:0;})()")
            # On a phone the column is the whole screen: the list is for development (?dev=1) only.
            assert not listed, f"the page lists {listed} reminders over the game without ?dev=1"
            game.wait_for(lambda l: l.get("ev") == "notify" and l.get("op") == "cancel" and l["t"] > 0.5, 5,
                          "reminders cancelled on the way back")

        def turned_sideways():
            browser.call("Emulation.setDeviceMetricsOverride", {**PHONE, "width": PHONE["height"], "height": PHONE["width"]})
            browser.pump(1.0)
            x, _ = game.button("PlayButton", 10)
            shot("web-sideways")
            browser.call("Emulation.setDeviceMetricsOverride", PHONE)
            browser.pump(1.0)
            assert abs(x - PHONE["height"] / 2) < 2, f"Play stands at x {x}, not in the middle of the turned screen"
            seen = colours(shot("web-upright"))
            assert len(seen) >= 12, "the start screen is gone after turning back"

        def haptics_switch():
            # The settings panel offers vibration on a touch phone, and not on a desktop browser
            # (which has the Vibration interface with no motor behind it).
            desktop = {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}
            try:
                for what, metrics, touch, offered in (("a touch phone", PHONE, True, True),
                                                      ("a desktop browser", desktop, False, False)):
                    browser.call("Emulation.setDeviceMetricsOverride", metrics)
                    browser.call("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
                    load()
                    if touch:
                        game.touch(*game.button("SettingsButton", 15))
                    else:  # a click, as a mouse would
                        x, y = game.button("SettingsButton", 15)
                        for kind in ("mousePressed", "mouseReleased"):
                            browser.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
                    game.button("SoundButton", 10)  # the panel is open
                    shown = bool(browser.evaluate("Module.ccall('tl_web_button_point','string',['string'],['HapticsButton'])"))
                    if touch:
                        shot("web-settings")
                    assert shown == offered, f"on {what} the vibration switch is {'shown' if shown else 'not there'}"
            finally:
                browser.call("Emulation.setDeviceMetricsOverride", PHONE)
                browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

        def transferred():
            total = 0
            for m in browser.events:
                if m.get("method") == "Network.loadingFinished":
                    total += m["params"].get("encodedDataLength", 0)
            figures["bytes transferred"] = total
            assert 0 < total <= LIMIT_BYTES, f"the page transferred {total} bytes (at most {LIMIT_BYTES})"

        def first_level():
            game.touch(*game.button("PlayButton"))
            level = game.wait_for(lambda l: l.get("ev") == "level", 15, "the first level")
            assert level["index"] == 0, f"level {level['index']} started"
            for step in ("first", "second"):
                game.wait_for(lambda l, s=step: l.get("ev") == "tutorial" and l.get("step") == s + "_prompt", 20,
                              f"the tutorial's {step} prompt")
                browser.pump(0.4)
                game.touch(PHONE["width"] / 2, PHONE["height"] / 2)
                game.wait_for(lambda l, s=step: l.get("ev") == "tutorial" and l.get("step") == s + "_tap", 5,
                              f"the tutorial taking the {step} touch")
            game.wait_for(lambda l: l.get("ev") == "tutorial" and l.get("step") == "finished", 10, "the tutorial's end")
            shot("web-level")

        def sound():
            sound_state = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"
            state = browser.evaluate(sound_state)
            assert state == "running", f"the sound is {state}"
            # The game's sound is fed to the context as it plays: buffers keep coming while it
            # runs, and none while the page is away.
            fed = "Module.SDL2 && Module.SDL2.audio ? Module.SDL2.audio.buffersFed : -1"
            first = browser.evaluate(fed)
            browser.pump(0.5)
            playing = browser.evaluate(fed)
            assert playing > first >= 0, f"no sound is fed to the running context ({first}, then {playing} buffers)"
            # Away from the page the browser's sound stands still, and plays on when it is back.
            visibility(True)
            browser.pump(0.3)
            away = browser.evaluate(sound_state)
            away_fed = browser.evaluate(fed)
            browser.pump(0.3)
            still = browser.evaluate(fed)
            visibility(False)
            browser.pump(0.3)
            back = browser.evaluate(sound_state)
            assert (away, back) == ("suspended", "running"), f"the sound was {away} while hidden, then {back}"
            assert still == away_fed, f"the sound was fed while the page was away ({away_fed}, then {still} buffers)"
            assert browser.evaluate(fed) > still, "the sound is not fed again once the page is back"
            # The clips are made between frames from the first frame on, and kept in the data
            # folder for the next visit.
            deadline = time.time() + 20
            while True:
                kept = browser.evaluate(KEPT_CLIPS)
                if kept and "music.wav" in kept["names"]:
                    break
                assert time.time() < deadline, f"the sounds are not made and kept after 20 s: {kept}"
                browser.pump(0.25)
            figures["sound clips kept"] = len(kept["names"])
            figures["longest frame ms while the clips were made"] = browser.evaluate("Math.round(window.tlLongestFrame)")
            # The gap above counts whatever held the page (this check's own pictures and resizes
            # too); the game's own cost of its frames since the load, the clips made in them included:
            costs = browser.evaluate(FRAME_COSTS)
            after = max((w["after_ms"] for w in costs["worst"]), default=0)
            figures["the game's frame cost ms since the load (worst; most after the drawing among the worst)"] = \
                f"{costs['max_ms']}; {after} over {costs['frames']} frames"
            sounds_kept.update(kept)

        def level_end():
            # Played to its end (a finish or a death with the revive offer); then back to the menu.
            end = game.wait_for(lambda l: l.get("ev") in ("finish", "death"), 90, "the level's end")
            if end["ev"] == "death":
                game.wait_for(lambda l: l.get("ev") == "revive" and "offered" in l, 10, "the revive offer")
                browser.pump(1.0)
                shot("web-revive")
                game.touch(*game.button("NoThanxButton"))
            game.button("PlayButton", 30)
            figures["first level"] = end["ev"]

        def reload_keeps_progress():
            before = figures.get("first level")
            load()
            game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Preferences /data/prefs.dat: loaded"),
                          5, "the saved store read back from the browser's storage")
            game.touch(*game.button("PlayButton", 15))
            level = game.wait_for(lambda l: l.get("ev") == "level", 15, "a level after the reload")
            tutorial = [l for l in game.events("tutorial")]
            game.b.pump(4.0)
            tutorial = [l for l in game.events("tutorial")]
            if before == "finish":
                assert level["index"] == 1, f"after the reload Play started level {level['index']}, not the second"
            assert not tutorial, "the tutorial came back after the reload"
            # The sounds are read back, not made again (which would write them anew).
            if sounds_kept:
                again = browser.evaluate(KEPT_CLIPS)
                assert again and again["music"] == sounds_kept["music"], \
                    f"the music was made again after the reload: {sounds_kept['music']} then {again and again['music']}"

        centre = (PHONE["width"] / 2, PHONE["height"] / 2)

        def win_level(index, on_touch=None):
            """On a page loaded with ?step=manual, at the start screen: Play, then the level won with
            real touches where the level bot taps. Returns the level's index and the touches made."""
            game.touch_on_step(*game.stepped_button("PlayButton"))
            level, _ = game.play_by_touch(lambda l: l.get("ev") == "level", 300, centre)
            assert level["index"] == index, f"Play started level {level['index']}, not {index}"
            start = len(game.trace)
            end, touches = game.play_by_touch(lambda l: l.get("ev") in ("finish", "death"), 120 * 60, centre, on_touch)
            if index == 0:
                steps = [l.get("step") for l in game.trace[start:] if l.get("ev") == "tutorial"]
                assert "second_tap" in steps and "finished" in steps, f"the tutorial did not pass: {steps}"
            taps = [l for l in game.trace[start:] if l.get("ev") == "tap"]
            assert end["ev"] == "finish", f"level {index} ended in a death after {touches} touches"
            # Every touch is one tap of the game's; the tutorial takes two, a level cannot be won without one.
            assert len(taps) == touches, f"{touches} touches but the game took {len(taps)} taps"
            assert touches >= (2 if index == 0 else 1), f"level {index} won with only {touches} touches"
            return index, touches

        def sent(mark):
            """What the server sent since `mark`: total bytes, and the replies."""
            replies = tally.since(mark)
            return sum(r[2] for r in replies), replies

        def worker_ready():
            assert browser.evaluate(SW_READY), "no service worker controls the page within 20 s"

        def slow_visits():
            # A first visit (a new browser profile) and a return, on a slow phone network, counted
            # at the server: the service worker's own fetches included.
            browser.call("Network.emulateNetworkConditions", SLOW)
            try:
                mark = tally.mark()
                took = load(loading_shot="web-loading")
                bar = browser.evaluate("window.tlProgressShown === undefined ? null : "
                                       "[Math.round(window.tlProgressShown), Math.round(window.tlProgressLast || 0)]")
                figures["first visit: first frame s (1.6 Mbit/s, 150 ms)"] = round(took, 2)
                figures["first visit: loading bar"] = \
                    f"shown at {bar[0] / 1000:.2f} s, at {bar[1]} % when the game drew" if bar else "never shown (loaded within 0.5 s)"
                worker_ready()
                browser.pump(4.0)  # the frame watch's first judgement
                figures["first visit: pixel ratio drawn after 4 s"] = browser.evaluate("tlDrawRatio()")
                total, replies = sent(mark)
                figures["first visit: bytes sent by the server"] = total
                figures["first visit: bytes per reply"] = ", ".join(f"{p} {st} {n}" for p, st, n in replies)
                twice = sorted({r[0] for r in replies if r[1] == 200 and [q[0] for q in replies if q[1] == 200].count(r[0]) > 1})
                figures["first visit: files sent twice"] = ", ".join(twice) or "none"
                mark = tally.mark()
                took = load()
                worker_ready()
                browser.pump(1.0)
                total, replies = sent(mark)
                figures["return visit: first frame s (1.6 Mbit/s, 150 ms)"] = round(took, 2)
                figures["return visit: bytes sent by the server"] = total
                # Without the worker, the browser's own cache: the hashed files are not even asked
                # for, the page and the small files only revalidated.
                browser.call("Network.setBypassServiceWorker", {"bypass": True})
                mark = tally.mark()
                load()
                browser.pump(1.0)
                total, replies = sent(mark)
                figures["return visit without the worker: bytes sent, replies"] = \
                    f"{total}: " + ", ".join(f"{p} {st}" for p, st, _ in replies)
                big = [r for r in replies if r[1] == 200 and r[2] > 20000]
                assert not big, f"the browser's cache did not keep {big} for a return"
            finally:
                browser.call("Network.setBypassServiceWorker", {"bypass": False})
                browser.call("Network.emulateNetworkConditions", FAST)

        def installable():
            worker_ready()
            errors = browser.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
            figures["installability errors"] = ", ".join(e.get("errorId", "?") for e in errors) or "none"
            assert not errors, f"the page cannot be installed: {errors}"
            manifest = browser.call("Page.getAppManifest")
            assert not manifest.get("errors"), f"the manifest has errors: {manifest.get('errors')}"

        def offline():
            # After a visit the network goes: the server stops and drops its connections, and the
            # browser is told it is offline. A reload starts the game from the worker's cache with
            # the store from IndexedDB as it was (Play starts the third level, as above); then a new
            # player's page (the store cleared, the worker's cache not) wins the tutorial by touch.
            worker_ready()
            browser.call("Page.navigate", {"url": "about:blank"})
            browser.pump(0.3)
            server.pop("now").cut()
            browser.call("Network.emulateNetworkConditions", CUT)
            browser.pump(0.2)  # a reply already on its way is counted before the mark
            mark = tally.mark()
            try:
                load("&step=manual")
                game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Preferences /data/prefs.dat: loaded"),
                              5, "the saved store read back offline")
                game.touch_on_step(*game.stepped_button("PlayButton"))
                level, _ = game.play_by_touch(lambda l: l.get("ev") == "level", 300, centre)
                assert level["index"] == 2, f"offline, Play started level {level['index']}, not the third"
                browser.call("Page.navigate", {"url": "about:blank"})
                browser.pump(0.3)
                browser.call("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "indexeddb"})
                load("&step=manual")
                index, touches = win_level(0)
                figures["offline: level won by touch"] = f"level {index}: {touches} touches"
                assert not tally.since(mark), f"the server answered while cut off: {tally.since(mark)}"
            finally:
                browser.call("Network.emulateNetworkConditions", FAST)
                serve_folder(port)

        def new_build():
            # A new build on the server while a run goes on: its worker installs and takes over,
            # the page plays on with what it loaded (no reload), says the new version comes next
            # time, and the old build's cache is gone; the next visit is the new build's.
            load()
            worker_ready()
            game.touch(*game.button("PlayPongButton", 15))
            game.wait_for(lambda l: l.get("ev") == "state" and l.get("gameState") == "GameRunning", 15, "a run")
            browser.evaluate("window.tlSamePage = true")
            before = browser.evaluate("caches.keys()")
            newer = tempfile.mkdtemp(prefix="tl-newer-")
            try:
                shutil.copytree(a.directory, newer, dirs_exist_ok=True,
                                ignore=shutil.ignore_patterns("CMakeFiles", "*.a", "shots", "*.o"))
                sw = os.path.join(newer, "sw.js")
                with open(sw, encoding="utf-8") as f:
                    text = f.read()
                with open(sw, "w", encoding="utf-8") as f:
                    f.write(text.replace('const BUILD = "', 'const BUILD = "0', 1))
                for ext in (".gz", ".br"):
                    if os.path.exists(sw + ext):
                        os.remove(sw + ext)
                server.pop("now").cut()
                serve_folder(port, newer)
                browser.evaluate("navigator.serviceWorker.getRegistration().then(function(r){return r.update();})")
                deadline = time.time() + 20
                notice = ""
                while time.time() < deadline and "new version" not in notice:
                    browser.pump(0.2)
                    notice = browser.evaluate("document.getElementById('notice').style.display==='block'?"
                                              "document.getElementById('notice').textContent:''") or ""
                assert "new version" in notice, "no notice of the new version"
                assert browser.evaluate("window.tlSamePage === true"), "the page was reloaded under the player"
                # The old build's cache goes once the new worker is active (just after it takes over).
                deadline = time.time() + 10
                after = browser.evaluate("caches.keys()")
                while time.time() < deadline and not (len(after) == 1 and after != before):
                    browser.pump(0.2)
                    after = browser.evaluate("caches.keys()")
                assert len(after) == 1 and after != before, f"the caches were {before}, now {after}"
                shot("web-new-version")
                load()
                assert browser.evaluate("caches.keys()") == after
                figures["a new build during a run"] = f"noticed, the page not reloaded; caches {before} then {after}"
            finally:
                server.pop("now").cut()
                serve_folder(port)
                shutil.rmtree(newer, ignore_errors=True)

        def second_tab():
            # Two pages of the game would overwrite each other's store: a second tab waits for the
            # first one's lock, saying why, and starts nothing meanwhile.
            target = browser.call("Target.createTarget", {"url": url}, session=False)["targetId"]
            other = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
            mine, browser.session = browser.session, other
            try:
                deadline = time.time() + 15
                text = ""
                while time.time() < deadline:
                    browser.pump(0.2)
                    text = browser.evaluate("document.getElementById('status') ? document.getElementById('status').textContent : ''") or ""
                    if "another tab" in text:
                        break
                assert "another tab" in text, f"the second tab says {text!r}"
                browser.pump(1.0)
                started = browser.evaluate("!!(window.Module && Module.tlStarted)")
                assert not started, "the second tab started the game beside the first"
            finally:
                browser.session = mine
                browser.call("Target.closeTarget", {"targetId": target}, session=False)

        def quiet_console():
            # A player's load (no ?trace, no ?dev) and one touch: what the console shows (the last
            # page's late lines come in, and go, on a blank page first).
            browser.call("Page.navigate", {"url": "about:blank"})
            browser.pump(0.5)
            game.drain()
            first = len(browser.events)
            browser.call("Page.navigate", {"url": origin + "/?seed=7"})
            deadline = time.time() + 30
            while not browser.evaluate("!!(window.Module && Module.tlStarted)"):
                assert time.time() < deadline, "the game did not draw within 30 s"
                browser.pump(0.2)
            at = None
            while at is None and time.time() < deadline:
                at = browser.evaluate(
                    "(function(){const c=document.getElementById('canvas');const r=c.getBoundingClientRect();"
                    "const p=Module.ccall('tl_web_button_point','string',['string'],['PlayButton']);"
                    "if(!p)return null;const v=p.split(' ');"
                    "return [r.left+Number(v[0])*r.width/c.width, r.top+Number(v[1])*r.height/c.height];})()")
                browser.pump(0.2)
            assert at, "no Play button on a plain load"
            browser.pump(1.0)
            game.touch(*at)
            browser.pump(3.0)
            bad, lines = 0, []
            for m in browser.events[first:]:
                if m.get("method") == "Runtime.consoleAPICalled":
                    lines.append(" ".join(str(x.get("value", x.get("description", ""))) for x in m["params"].get("args", [])))
                    if m["params"].get("type") in ("warning", "error", "assert"):
                        bad += 1
                        print("  console " + m["params"]["type"] + ": " +
                              " ".join(str(x.get("value", x.get("description", ""))) for x in m["params"].get("args", [])))
                elif m.get("method") == "Log.entryAdded" and m["params"]["entry"].get("level") in ("warning", "error"):
                    bad += 1
                    print("  browser " + m["params"]["entry"]["level"] + ": " + m["params"]["entry"].get("text", ""))
            figures["plain load and one touch: console warnings and errors"] = bad
            figures["plain load and one touch: console lines"] = f"{len(lines)}" + (": " + "; ".join(l[:120] for l in lines[:3]) if lines else "")
            figures["vibration haptics offered (phone emulation)"] = browser.evaluate(
                "typeof navigator.vibrate==='function'&&navigator.maxTouchPoints>0&&matchMedia('(pointer: coarse)').matches")
            figures["sound context after the touch"] = browser.evaluate(
                "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")

        def won_by_touch():
            # The tutorial and two levels, every tap a real touch landing on the step the level
            # bot chose: the page steps only when asked (?step=manual), so the browser's uneven
            # frames cannot make a touch late. A new player: the site's data is cleared first.
            browser.call("Page.navigate", {"url": "about:blank"})
            browser.pump(0.5)
            browser.call("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "indexeddb"})
            load("&step=manual")
            assert any("step=manual" in t for t in game.log), "the page did not take ?step=manual"
            played = []
            for index in (0, 1):
                # A picture of the second level as its first touch lands.
                _, touches = win_level(index, (lambda n: n == 1 and shot("web-level-2")) if index == 1 else None)
                played.append(f"level {index}: {touches} touches")
                if index == 1:
                    shot("web-level-won")
            figures["levels won by touch"] = "; ".join(played)
            load("&step=manual")
            game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Preferences /data/prefs.dat: loaded"),
                          5, "the saved store read back after the reload")
            game.touch_on_step(*game.stepped_button("PlayButton"))
            level, _ = game.play_by_touch(lambda l: l.get("ev") == "level", 300, centre)
            assert level["index"] == 2, f"after the reload Play started level {level['index']}, not the third"

        def endless():
            load()
            game.touch(*game.button("PlayPongButton", 15))
            game.wait_for(lambda l: l.get("ev") == "state" and l.get("gameType") == "Pong"
                          and l.get("gameState") == "GameRunning", 15, "the endless mode running")
            game.wait_for(lambda l: l.get("ev") == "spawn", 10, "an enemy")
            shot("web-endless")
            assert game.events("spawn"), "no enemy crossed"

        def share():
            # The endless run ends by itself (nobody taps); its result offers the share.
            game.touch(*game.button("ShareButton", 90))
            sent = game.wait_for(lambda l: l.get("ev") == "share", 10, "the share")
            # Chromium on Linux has no share sheet: the text goes to the clipboard.
            assert sent.get("message") in ("Copied to the clipboard", "system share sheet"), sent
            assert sent.get("text"), "the share has no text"
            shot("web-result")

        def crowded_frames():
            # The frame rate with the lanes full of enemies: nobody's thumb keeps a run going
            # that long here, so the page's demo bot plays it.
            load("&demo=1")
            game.touch(*game.button("PlayPongButton", 15))
            game.wait_for(lambda l: l.get("ev") == "state" and l.get("gameType") == "Pong"
                          and l.get("gameState") == "GameRunning", 15, "the endless mode running")
            game.wait_for(lambda l: len(game.events("spawn")) >= 12, 30, "twelve enemies sent across")
            browser.evaluate(FRAME_COSTS)  # counted afresh from here
            frames = browser.evaluate("new Promise(function(done){let n=0;const t0=performance.now();"
                                      "function f(t){n++;if(t-t0<4000)requestAnimationFrame(f);else done(n/((t-t0)/1000));}"
                                      "requestAnimationFrame(f);})")
            costs = browser.evaluate(FRAME_COSTS)
            on_field = len(game.events("spawn")) - len(game.events("laneFree"))
            shot("web-endless-crowded")
            alive = not game.events("death")
            figures["endless frames per second (4 s, lanes filled)"] = round(frames, 1)
            figures["enemies on the field then"] = on_field
            figures["endless frame cost ms (the game's step and drawing: median, 99th percentile, worst)"] = \
                f"{costs['p50_ms']}, {costs['p99_ms']}, {costs['max_ms']} over {costs['frames']} frames"
            figures["pixel ratio drawn"] = browser.evaluate("tlDrawRatio()")
            figures["pixel ratio steps (every load)"] = "; ".join(t for t in game.log if t.startswith("Page: ")) or "none"
            assert alive, "the demo's bot lost the run before the lanes filled"
            assert on_field >= 3, f"only {on_field} enemies on the field"

        def endless_by_touch():
            """On a page loaded with ?step=manual: the endless mode played with a touch every 40
            steps until its run is recorded (the revive offer, if it comes, declined). Returns the
            recorder's report and the touches made."""
            game.touch_on_step(*game.stepped_button("PlayPongButton"))
            first, touches, declined = len(game.trace), 0, False
            for _ in range(0, 90 * 60, 40):
                ran, _ = game.step(40)
                game.drain()
                done = [l for l in game.trace[first:] if l.get("ev") == "recorded"]
                if done:
                    return done[0], touches
                if not declined and any(l.get("ev") == "revive" and "offered" in l for l in game.trace[first:]):
                    game.touch_on_step(*game.stepped_button("NoThanxButton"))
                    declined = True
                    continue
                if not ran:
                    raise AssertionError("the game stopped stepping")
                game.touch_on_step(*centre)
                touches += 1
            raise AssertionError(f"the endless run was not recorded within 90 s ({touches} touches)")

        def replays_alike():
            # The runs played by touch so far (the levels won, the endless run that ended by
            # itself) and an endless run with touches, kept in the page's data folder and read
            # back after a reload, are copied out and played by every native build given: the
            # same score, end and step count as the browser's recorder said. Then the other way:
            # runs recorded by the native build play in the page to what the native build said.
            began = time.time()
            natives = [os.path.join(d, "tumbolunex") for d in (a.native or [os.path.join(REPO, "build")])]
            missing = [n for n in natives if not os.access(n, os.X_OK)]
            assert not missing, f"no native build at {', '.join(missing)} (build it, or say where with --native)"
            load("&step=manual")
            recorded, touches = endless_by_touch()
            assert recorded["mode"] == "pong" and recorded["inputs"] >= touches > 0, \
                f"the endless run by {touches} touches was recorded as {recorded}"
            load("&step=manual")  # what is kept survives a reload
            kept = browser.evaluate(KEPT_REPLAYS)
            assert kept and "error" not in kept, f"the kept replays cannot be read in the page: {kept}"
            entries = {}
            index = kept["index"]
            for e in ([index["bestEndless"]] if index.get("bestEndless") else []) + index["levelBests"] + index["last"]:
                entries[e["file"]] = e
            named = sorted(entries)
            assert set(named) <= set(kept["files"]), f"the list names {named}, the folder holds {sorted(kept['files'])}"
            modes = {(entries[f]["mode"], entries[f]["end"]) for f in named}
            assert ("story", "won") in modes and any(m == "pong" for m, _ in modes), \
                f"no won level and endless run among the kept replays: {sorted(modes)}"
            out = a.replays or os.path.join(a.directory, "replays")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            said = []
            for f in named:
                with open(os.path.join(out, f), "wb") as w:
                    w.write(base64.b64decode(kept["files"][f]))
                said.append(entries[f])
            with open(os.path.join(out, "browser.json"), "w", encoding="utf-8") as w:
                json.dump(said, w, indent=1)
            with open(os.path.join(out, "browser-trace.jsonl"), "w", encoding="utf-8") as w:
                w.write("".join(line + "\n" for line in game.every_line))
            differ = []
            for native in natives:
                for e in said:
                    got = native_replay(native, os.path.join(out, e["file"]))
                    if outcome(got) != outcome(e):
                        differ.append(f"{e['file']} ({e['mode']} {e['level']}): the browser recorded {outcome(e)}, "
                                      f"{os.path.relpath(native, REPO)} played {got}")
            # Natively recorded runs, played in the page.
            native_dir = tempfile.mkdtemp(prefix="tl-native-runs-")
            reverse = 0
            try:
                for name, args, script in NATIVE_RUNS:
                    data = os.path.join(native_dir, name)
                    cmd = [natives[0], "--headless", "--seed", "7", *args.split(), "--script", os.path.join(REPO, script),
                           "--data-dir", data]
                    r = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
                    assert r.returncode == 0, f"the native run {name} failed: {r.stderr.strip()[:300]}"
                    with open(os.path.join(data, "replays", "index.json"), encoding="utf-8") as f:
                        runs = json.load(f)["last"]
                    assert runs, f"the native run {name} kept no replay"
                    for e in runs:
                        path = os.path.join(data, "replays", e["file"])
                        with open(path, "rb") as f:
                            b64 = base64.b64encode(f.read()).decode()
                        inpage = f"/tmp/native-{name}-{e['file']}"
                        got = browser.evaluate(
                            f"(function(){{const s=atob('{b64}');const b=new Uint8Array(s.length);"
                            "for(let i=0;i<s.length;i++)b[i]=s.charCodeAt(i);"
                            f"FS.writeFile('{inpage}',b);"
                            f"return JSON.parse(Module.ccall('tl_web_play_replay','string',['string'],['{inpage}']));}})()")
                        again = native_replay(natives[0], path)
                        reverse += 1
                        if not (outcome(got) == outcome(e) == outcome(again)):
                            differ.append(f"native {name} run: recorded {outcome(e)}, played natively {again}, "
                                          f"in the browser {got}")
            finally:
                shutil.rmtree(native_dir, ignore_errors=True)
            figures["replays compared"] = (
                f"{len(said)} recorded in the browser ({', '.join(sorted(f'{m} {e}' for m, e in modes))}) "
                f"played by {len(natives)} native build(s); {reverse} recorded natively played in the browser")
            figures["replays compared: wall s (the endless run by touch included)"] = round(time.time() - began, 1)
            assert not differ, "runs play differently:\n  " + "\n  ".join(differ)

        def scores_reported():
            # The page reports to a real score server named in its address (?scores=URL). An
            # endless run is played by touch while the server is away: the report is kept in the
            # store. The server comes back, a reload (the same player, read back from IndexedDB)
            # sends it, the server's workers replay it, and the run is on the server's board with
            # the page's score and on the page's boards as the player's own line, first.
            # Everything goes by fetch to the network, never through the service worker.
            native = (a.native or [os.path.join(REPO, "build")])[0]
            binary = os.path.join(native, "server", "tumbolunex-scores")
            assert os.access(binary, os.X_OK), f"no score server at {binary} (build the target tumbolunex-scores)"
            first_event = len(browser.events)
            srv = ScoresServer(binary, origin)
            try:
                # Named whole or not at all: a bare path would be asked of the page's own server.
                load("&scores=" + urllib.parse.quote("scores.example.com/v1", safe=""))
                game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith(
                    "Scores: the score server scores.example.com/v1 is not used"), 10, "a bare path refused as the server")
                address = srv.start()
                srv.stop()  # away while the run is played: its port answers nothing
                q = "&scores=" + urllib.parse.quote(address, safe="")
                load("&step=manual" + q)
                # Started by a touch and left to run (the character bounces between the gates
                # catching their coins until an enemy meets it; a touch would turn it away).
                game.touch_on_step(*game.stepped_button("PlayPongButton"))
                start, recorded = len(game.trace), None
                for _ in range(0, 90 * 60, 60):
                    ran, _ = game.step(60)
                    game.drain()
                    recorded = next((l for l in game.trace[start:] if l.get("ev") == "recorded"), None)
                    if recorded:
                        break
                    if any(l.get("ev") == "revive" and "offered" in l for l in game.trace[start:]):
                        game.touch_on_step(*game.stepped_button("NoThanxButton"))
                        start = len(game.trace)
                    assert ran, "the game stopped stepping"
                assert recorded and recorded["mode"] == "pong", f"no endless run recorded within 90 s: {recorded}"
                score = recorded["score"]
                assert score > 0, f"the endless run scored {score}"
                away = [l for l in game.events("log") if l.get("text", "").startswith("Scores: the score server cannot be reached")]
                assert away, "the page never tried the server while it was away"
                # The reload reads the store back from IndexedDB: once the run's save is there.
                deadline = time.time() + 20
                while not browser.evaluate("Module.ccall('tl_web_storage_idle','number',[],[])"):
                    assert time.time() < deadline, "the page's store was not copied to IndexedDB within 20 s"
                    browser.pump(0.05)
                # Meanwhile the boards say plainly that they are the local ones.
                load(q)
                game.touch(*game.button("GCButton", 15))
                game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Scores: the boards cannot be read"),
                              20, "the boards giving up on the server")
                browser.pump(1.0)
                shot("web-scores-away")
                srv.start(srv.port)
                load(q)
                game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Scores: registered with " + address),
                              30, "the page registering with the score server")
                game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Scores: run ")
                              and (" taken, score " in l["text"] or " refused: " in l["text"]), 60, "the run's report answered")
                taken = [l["text"] for l in game.events("log") if l.get("text", "").startswith("Scores: run ")]
                assert taken[-1].endswith(f" taken, score {score}"), f"the server answered: {taken}"
                board = srv.get("/v1/boards/endless?top=10")
                assert [(l["rank"], l["score"]) for l in board.get("top", [])] == [(1, score)], \
                    f"the server's board is {board}, not the page's run of {score} first"
                game.touch(*game.button("GCButton", 15))
                read = game.wait_for(lambda l: l.get("ev") == "log" and l.get("text", "").startswith("Scores: the boards"),
                                     20, "the page reading the global boards")
                assert "#1 on the global board" in read["text"], read["text"]
                browser.pump(1.0)
                shot("web-scores-boards")
                # By fetch, to the network: the preflight and the POSTs answered by the server
                # itself, nothing through the worker, nothing of the server's in its caches.
                asked, answered = {}, []
                for m in browser.events[first_event:]:
                    p = m.get("params", {})
                    if m.get("method") == "Network.requestWillBeSent" and p["request"]["url"].startswith(address):
                        asked[p["requestId"]] = p["request"]["method"] + " " + p["request"]["url"][len(address):].split("?")[0]
                    elif m.get("method") == "Network.responseReceived" and p["response"]["url"].startswith(address):
                        answered.append((p["requestId"], p["response"]["status"], p["response"].get("fromServiceWorker", False)))
                runs = [st for rid, st, _ in answered if asked.get(rid) == "POST /v1/runs"]
                assert runs and runs[-1] == 200, f"no POST of the run answered 200 by the server: {sorted(set(asked.values()))}"
                through = [asked.get(rid, rid) for rid, _, w in answered if w]
                assert not through, f"the service worker answered {through}"
                kept = browser.evaluate("(async function(){const out=[];for(const n of await caches.keys()){"
                                        "const c=await caches.open(n);for(const r of await c.keys())out.push(r.url);}return out;})()")
                assert not [u for u in kept if u.startswith(address)], f"the worker's caches keep {kept}"
                figures["score server: the run reported"] = (
                    f"score {score}, played with the server away, sent after a reload, ranked #1; "
                    f"{len(asked)} requests to the server: {', '.join(sorted(set(asked.values())))}")
            finally:
                srv.close()

        check("a first visit and a return on a slow network (figures)", slow_visits)
        check("the start screen draws", start_screen)
        check("the page can be installed", installable)
        check("the page's transfer stays within the budget", transferred)
        check("the trusted clock takes the time of the page's server", clock)
        check("a hidden page pauses the game and schedules its reminders; shown again it plays on", hidden_page_pauses)
        check("turned sideways the game keeps its portrait column in the middle", turned_sideways)
        check("a touch on Play starts the first level and the tutorial's two touches pass it", first_level)
        check("the sound runs after the first touch", sound)
        check("the level plays to its end", level_end)
        check("a reload keeps the progress", reload_keeps_progress)
        check("the tutorial and two levels are won by touch; after a reload Play starts the third", won_by_touch)
        check("the endless mode runs", endless)
        check("the endless run's result shares its score", share)
        check("replays recorded in the browser play the same natively, and native ones in the browser",
              replays_alike)
        check("a run played with the score server away is sent when it is back, and ranked on its boards",
              scores_reported)
        check("the vibration switch is offered on a touch phone only", haptics_switch)
        check("with the network cut, a reload starts the game and a level is won by touch", offline)
        check("a second tab waits while the first one holds the store", second_tab)
        check("a new build reaches the player on the next visit, not during a run", new_build)
        check("a plain load and one touch (figures)", quiet_console)
        check("a long endless run (the demo's bot at the controls) fills the lanes", crowded_frames)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
        if "now" in server:
            server["now"].cut()
    for k, v in figures.items():
        print(f"figure: {k}: {v}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
