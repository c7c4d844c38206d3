#!/usr/bin/env python3
"""The browser build in a phone-sized headless Chromium with touch, served by
the game's own service at /play/.

  browser_play.py --service build/server/brickvolley-service --web build-web [--shots docs] [--figures]

One session, as a player would have it: a fresh browser opens /play/, the
first launch goes into level 1; touch closes the cross-promotion panel (the
service's pictures, fetched from the page's own origin), the back gesture
opens and closes the pause panel, touch aims and fires until the level is won;
the store in IndexedDB keeps the progress across a reload (the later launch
lands on the home screen with level 2 open) and across the browser being
killed while it writes; every analytics event reaches the service exactly
once. --figures also plays level 200 with the bot and prints the page's own
frame times, the first frame's time and the download size as FIGURE lines.

Exit status 77 (skipped) when the web build or the browser is missing.
"""
import argparse
import base64
import gzip
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
PHONE = {"width": 360, "height": 780, "pixelRatio": 3.0}  # a 1080 x 2340 phone


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


class Service:
    def __init__(self, exe, web, folder):
        self.proc = subprocess.Popen([exe, "--listen", "127.0.0.1:0", "--data-dir", os.path.join(folder, "service"),
                                      "--web-root", web], stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(folder, "service.log"), "w"), text=True)
        line = self.proc.stdout.readline().split()
        if len(line) < 3 or line[0] != "brickvolley-service":
            self.stop()
            fail("the service did not start: %r" % line)
        self.base = line[2]

    def get(self, path, headers=None):
        req = urllib.request.Request(self.base + path, headers=headers or {})
        with urllib.request.urlopen(req, timeout=20) as r:
            return r.read(), dict(r.headers)

    def analytics(self):
        body, _ = self.get("/admin/analytics.jsonl")
        return [json.loads(l) for l in body.decode().splitlines() if l.strip()]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Browser:
    """One Chromium with its own profile folder (the store lives there)."""

    def __init__(self, profile):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service as DriverService
        options = Options()
        options.binary_location = shutil.which("chromium")
        args = ["--headless=new", "--disable-dev-shm-usage", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--user-data-dir=" + profile, "--no-first-run", "--autoplay-policy=no-user-gesture-required"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        for a in args:
            options.add_argument(a)
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": dict(PHONE, touch=True),
            "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Mobile"})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.service = DriverService(shutil.which("chromedriver"))
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_script_timeout(30)
        self.logs = []

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js("return window.Module && Module.bvFrames ? Module.bvFrames.count : 0") > 10,
                  60, "the page's first frames")

    def wait(self, condition, seconds, what):
        until = time.time() + seconds
        while time.time() < until:
            if condition():
                return
            time.sleep(0.1)
        self.collect_logs()
        fail("timed out waiting for " + what + "\n" + "\n".join(self.logs[-30:]))

    def state(self):
        return json.loads(self.js("return UTF8ToString(Module._bv_page_state())"))

    def world_to_page(self, x, y):
        """A world point in CSS pixels of the page."""
        px = self.js("""
            var out = Module._malloc(8);
            var ok = Module._bv_page_world_to_screen(arguments[0], arguments[1], out);
            var r = ok ? [HEAPF32[out >> 2], HEAPF32[(out >> 2) + 1]] : null;
            Module._free(out); return r;""", x, y)
        if px is None:
            fail("no camera maps the world to the screen yet")
        return px[0] / PHONE["pixelRatio"], px[1] / PHONE["pixelRatio"]

    def touch(self, points, hold=0.05):
        """A finger down at the first point, moved through the rest, lifted at the last."""
        cdp = self.driver.execute_cdp_cmd
        x, y = points[0]
        cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        time.sleep(hold)
        for x, y in points[1:]:
            cdp("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y}]})
            time.sleep(0.03)
        cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def tap_fraction(self, fx, fy):
        self.touch([(fx * PHONE["width"], fy * PHONE["height"])] * 2)

    def file(self, path):
        """A file of the page's in-memory file system, or None."""
        data = self.js("""try { var b = FS.readFile(arguments[0]); var s = '';
                           for (var i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
                           return btoa(s); } catch (e) { return null; }""", path)
        return None if data is None else base64.b64decode(data)

    def store_idle(self):
        return self.js("var s = Module.bvStore; return s.loaded && !s.busy && !s.dirty && !s.scheduled;")

    def collect_logs(self):
        try:
            self.logs += [e["message"] for e in self.driver.get_log("browser")]
        except Exception:
            pass

    def browser_pid(self):
        """Chromium's own process, the child of the driver we started."""
        out = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(self.service.process.pid)],
                             capture_output=True, text=True).stdout.split("\n")
        for line in out:
            parts = line.split()
            if len(parts) == 2 and "chrom" in parts[1]:
                return int(parts[0])
        return None

    def quit(self):
        try:
            self.driver.quit()
        except Exception:
            pass


def prefs_of(raw, folder, name):
    """The key/value rows of a prefs.sqlite copy, after SQLite's own check."""
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(raw)
    db = sqlite3.connect(path)
    verdict = db.execute("PRAGMA integrity_check").fetchone()[0]
    rows = dict(db.execute("SELECT key, value FROM prefs").fetchall())
    db.close()
    return verdict, rows


def local_events(browser):
    raw = browser.file("/data/analytics.jsonl") or b""
    return [l for l in raw.decode().splitlines() if l.strip()]


def wait_uploaded(browser, service, what):
    """Until the service holds as many events as the page has written, then each once."""
    seen = []
    for _ in range(300):
        seen = service.analytics()
        if len(seen) >= len(local_events(browser)) and seen:
            break
        time.sleep(0.2)
    keys = [(e["stream"], e["seq"]) for e in seen]
    check(len(keys) == len(set(keys)), "%s: every analytics event arrived once (%d events, no repeat)" % (what, len(keys)))
    check(len(keys) == len(local_events(browser)),
          "%s: the service has all %d events the page wrote" % (what, len(local_events(browser))))
    return seen


def win_level_one(browser, shots):
    state = browser.state()
    check(state.get("scene", {}).get("name") == "Play" and state["controller"]["levelPlaying"] == 1,
          "a fresh install opens level 1")
    # The cross-promotion panel comes up 2 s after such a start: Close is touched.
    browser.wait(lambda: browser.state()["services"]["moreAppShowing"], 15, "the cross-promotion panel")
    if shots:
        browser.driver.save_screenshot(os.path.join(shots, "web-more-games.png"))
    browser.tap_fraction(0.4986, 0.794)
    browser.wait(lambda: not browser.state()["services"]["moreAppShowing"], 10, "the panel to close on a touch")
    print("ok: the cross-promotion panel shows the service's list and closes on a touch")

    # The back gesture (a step back in the page's history) is the back key: it
    # opens the pause panel, and again closes it.
    panels_before = set(browser.state()["panels"])
    browser.js("history.back()")
    browser.wait(lambda: set(browser.state()["panels"]) - panels_before, 10, "the back gesture to open a panel")
    opened = set(browser.state()["panels"]) - panels_before
    browser.js("history.back()")
    browser.wait(lambda: not (set(browser.state()["panels"]) - panels_before), 10, "the back gesture to close it")
    print("ok: the back gesture opened %s and closed it again" % sorted(opened))

    # The canvas keeps the phone's device pixels (a sharp frame, and the
    # mapping from the world to the page below relies on it).
    canvas = browser.js("var c = document.getElementById('canvas'); return [c.width, c.height]")
    want = [round(PHONE["width"] * PHONE["pixelRatio"]), round(PHONE["height"] * PHONE["pixelRatio"])]
    check(canvas == want, "the canvas is in device pixels (%dx%d)" % tuple(canvas))

    # Aim by dragging up over the board (the aim points from the launcher to
    # the finger), fire on release: wide shots to either side in turn, which
    # clear level 1 whatever the seed (checked natively with the same touches).
    targets = [-5.2, 5.2, -4.8, 4.8, -4.0, 4.0]
    fired = 0
    for turn in range(40):
        state = browser.state()
        if state["outcome"] == "won":
            break
        if set(state["panels"]) - panels_before:
            print("  panels up between volleys: %s" % state["panels"])
            # A panel (a reward, an offer) between volleys: the back key closes it.
            browser.js("history.back()")
            time.sleep(1.0)
            continue
        if "posBallFirst" not in state["controller"]:
            fail("the play screen went away before level 1 was won (scene %s)" % state.get("scene"))
        start = browser.world_to_page(0.0, 0.0)
        end = browser.world_to_page(targets[fired % len(targets)], 1.5)
        steps = [(start[0] + (end[0] - start[0]) * i / 6, start[1] + (end[1] - start[1]) * i / 6) for i in range(7)]
        browser.touch(steps, hold=0.1)
        fired += 1
        if fired == 1 and shots:
            time.sleep(0.6)
            browser.driver.save_screenshot(os.path.join(shots, "web-play.png"))
        # The volley: until the score and the launcher stay put for a second.
        last, still = None, 0
        for _ in range(120):
            time.sleep(0.25)
            s = browser.state()
            if s["outcome"] == "won":
                break
            key = (s["controller"].get("score"), tuple(s["controller"].get("posBallFirst", ())), len(s["board"]))
            still = still + 1 if key == last else 0
            last = key
            if still >= 4 and s["frame"] > 0:
                break
    state = browser.state()
    check(state["outcome"] == "won", "level 1 won by touch in %d volleys" % fired)
    return state


def run(args):
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("SKIP: python3-selenium is not installed")
        return SKIP
    if not os.path.isfile(os.path.join(args.web, "brickvolley.js")):
        print("SKIP: no web build in %s (scripts/web.sh makes it)" % args.web)
        return SKIP
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("SKIP: chromium or chromedriver is missing")
        return SKIP

    folder = tempfile.mkdtemp(prefix="bv-web-")
    service = Service(args.service, os.path.abspath(args.web), folder)
    browsers = []
    try:
        # What the service sends: types, gzip, validators.
        body, headers = service.get("/play/brickvolley.wasm", {"Accept-Encoding": "gzip"})
        check(headers.get("Content-Type") == "application/wasm" and headers.get("Content-Encoding") == "gzip"
              and gzip.decompress(body)[:4] == b"\0asm", "/play/ sends the WebAssembly gzipped as application/wasm")
        total_gz = 0
        for name in ["index.html", "brickvolley.js", "brickvolley.wasm", "brickvolley.data"]:
            b, h = service.get("/play/" + name, {"Accept-Encoding": "gzip"})
            total_gz += len(b)

        profile = os.path.join(folder, "profile")
        browser = Browser(profile)
        browsers.append(browser)
        browser.open(service.base + "/play/")
        first_ms = browser.js("return Module.bvFrames.firstFrameMs")
        state = win_level_one(browser, args.shots)
        # The stars are kept when the end panel has counted them.
        browser.wait(lambda: int(browser.state()["prefs"].get("1", 0)) >= 1, 20, "level 1's stars")
        time.sleep(0.5)
        browser.wait(browser.store_idle, 20, "the store to be written")
        verdict, prefs = prefs_of(browser.file("/data/prefs.sqlite"), folder, "after-win.sqlite")
        check(verdict == "ok" and int(prefs.get("b", 0)) >= 2 and int(prefs.get("1", 0)) >= 1,
              "the win is in the store (level 2 open, level 1 with %s stars)" % prefs.get("1"))
        wait_uploaded(browser, service, "first session")

        # A reload: the store comes back from IndexedDB; a later launch lands on the home screen.
        browser.driver.refresh()
        browser.open(service.base + "/play/")
        browser.wait(lambda: browser.state().get("scene", {}).get("name") == "Home", 20, "the home screen")
        home = browser.state()["home"]
        check(home["levelUnlock"] >= 2, "after a reload the home screen shows level %d open" % home["levelUnlock"])
        # The service's update offer is up over the map: "Later" is touched.
        browser.wait(lambda: browser.state()["services"]["updatePanel"], 15, "the service's update offer")
        time.sleep(0.5)
        if args.shots:
            browser.driver.save_screenshot(os.path.join(args.shots, "web-update-offer.png"))
        browser.tap_fraction(0.4986, 0.679)
        browser.wait(lambda: not browser.state()["services"]["updatePanel"], 10, "the update offer to close")
        time.sleep(1.0)
        if args.shots:
            browser.driver.save_screenshot(os.path.join(args.shots, "web-home.png"))
        wait_uploaded(browser, service, "after the reload")

        # Killed while writing: the browser process ends mid-save (SIGKILL, no
        # unload handlers); the next start finds a whole store, never a broken one.
        browser.js("""Module.bvKill = setInterval(function () {
                          for (var i = 0; i < 5; i++) FS.writeFile('/data/scratch-' + i, new Uint8Array(200000));
                      }, 0);""")
        browser.wait(lambda: browser.js("return Module.bvStore.busy"), 10, "a write to IndexedDB in flight")
        pid = browser.browser_pid()
        if pid is None:
            fail("cannot find the browser's process to end it")
        os.kill(pid, signal.SIGKILL)
        browser.quit()
        browsers.remove(browser)
        for lock in ["SingletonLock", "SingletonSocket", "SingletonCookie"]:
            try:
                os.unlink(os.path.join(profile, lock))
            except FileNotFoundError:
                pass
        browser = Browser(profile)
        browsers.append(browser)
        browser.open(service.base + "/play/")
        browser.wait(lambda: browser.state().get("scene", {}).get("name") == "Home", 20, "the home screen again")
        verdict, prefs = prefs_of(browser.file("/data/prefs.sqlite"), folder, "after-kill.sqlite")
        browser.collect_logs()
        broken = [l for l in browser.logs if "PREFS" in l and ("corrupt" in l.lower() or "moved aside" in l.lower())]
        check(verdict == "ok" and not broken and int(prefs.get("b", 0)) >= 2,
              "after the browser was killed mid-save the store is whole and keeps the progress")

        if args.figures:
            figures(browser, service, first_ms, total_gz)
        print("browser_play: all checks passed (first frame %.0f ms after the page load began)" % first_ms)
        return 0
    finally:
        for b in browsers:
            b.quit()
        service.stop()
        shutil.rmtree(folder, ignore_errors=True)


def figures(browser, service, first_ms, total_gz):
    # A late level with the bot: the page's own frame work times.
    browser.driver.get(service.base + "/play/?level=200&autoplay=1&seed=5")
    browser.wait(lambda: browser.js("return window.Module && Module.bvFrames ? Module.bvFrames.count : 0") > 60,
                 60, "level 200's frames")
    browser.js("Module.bvFrames.work = [];")
    time.sleep(20)
    work = sorted(browser.js("return Module.bvFrames.work"))
    p99 = work[min(len(work) - 1, int(len(work) * 0.99))]
    print("level 200: %d frames, work p50 %.2f ms, p99 %.2f ms, max %.2f ms" %
          (len(work), work[len(work) // 2], p99, work[-1]))
    print("FIGURE web_p99_ms_level200 %.2f" % p99)
    print("FIGURE web_first_frame_ms %.0f" % first_ms)
    print("FIGURE web_bytes_gz %d" % total_gz)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--shots", help="folder for the screenshots (home and play at 1080 x 2340)")
    parser.add_argument("--figures", action="store_true")
    sys.exit(run(parser.parse_args()))
