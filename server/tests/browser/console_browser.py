#!/usr/bin/env python3
"""The maker's console in a real browser: Debian's chromium, headless, driven
through chromium-driver and python3-selenium, against a real brickvolley-service
and a real headless game.

    console_browser.py --service build/server/brickvolley-service --game build/brickvolley [--shots docs/console]

Signs in (after a wrong password), changes a remote setting and watches a
running headless game fetch it, rolls it back, reads the funnel of a known set
of events, exports CSV; and is refused as it should be: a wrong password, a
missing and a stale CSRF token, an expired session, the second of two
conflicting edits, plain HTTP. With --shots it writes a screenshot of every
page. Everything runs in a temporary folder on free loopback ports.
"""
import argparse
import http.cookiejar
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PASSWORD = "a long and proper passphrase"
IDLE_SECONDS = 12
failures = []
checks = []


def check(condition, what):
    checks.append(what)
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def gone(element):
    """True once the page that held `element` is replaced. Chromium may report a
    node of the old document as "not in the document" instead of stale."""
    try:
        element.is_enabled()
        return False
    except WebDriverException:
        return True


class Run:
    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="bv-console-browser-")
        self.service = None
        self.game = None
        self.driver = None

    # ---- the service ----
    def start_service(self):
        data = os.path.join(self.dir, "service")
        add = subprocess.run([self.args.service, "--add-operator", "maker", "--data-dir", data],
                             input=PASSWORD + "\n", text=True, capture_output=True, timeout=60)
        check(add.returncode == 0, "an operator is added with the password on standard input")
        self.log = open(os.path.join(self.dir, "service.log"), "w")
        self.service = subprocess.Popen([self.args.service, "--listen", "127.0.0.1:0", "--data-dir", data,
                                         "--console-idle-seconds", str(IDLE_SECONDS)],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        ready = self.service.stdout.readline().split()
        if len(ready) < 7 or ready[1] != "ready":
            raise SystemExit("the service did not start: %r (log %s)" % (ready, self.log.name))
        self.http, self.https = ready[2], ready[3]
        self.ca = next(w[3:] for w in ready if w.startswith("ca="))
        self.tls = ssl.create_default_context(cafile=self.ca)

    def fetch(self, url, data=None, cookie=None, method=None):
        req = urllib.request.Request(url, data=data.encode() if isinstance(data, str) else data, method=method)
        if cookie:
            req.add_header("Cookie", cookie)
        if data is not None:
            req.add_header("Content-Type", "application/x-www-form-urlencoded")
        opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=self.tls), NoRedirect())
        try:
            with opener.open(req, timeout=10) as r:
                return r.status, r.read().decode("utf-8", "replace"), dict(r.headers)
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode("utf-8", "replace"), dict(e.headers)

    # ---- the browser ----
    def start_browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        options.add_argument("--headless=new")
        # The service's own authority is not in the browser's store.
        options.add_argument("--ignore-certificate-errors")
        options.add_argument("--window-size=1280,1000")
        options.add_argument("--disable-gpu")
        options.add_argument("--user-data-dir=" + os.path.join(self.dir, "chromium"))
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.driver = webdriver.Chrome(service=DriverService(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                       options=options)
        self.driver.set_page_load_timeout(20)

    def go(self, path):
        self.driver.get(self.https + path)
        return self.driver.page_source

    def submit(self, element_id):
        """Presses a form's button and waits for the page it leads to (a click alone may return before)."""
        old = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, element_id).click()
        WebDriverWait(self.driver, 20).until(lambda d: gone(old))
        WebDriverWait(self.driver, 20).until(lambda d: d.execute_script("return document.readyState") == "complete")
        return self.driver.page_source

    def shot(self, name):
        if not self.args.shots:
            return
        os.makedirs(self.args.shots, exist_ok=True)
        height = self.driver.execute_script("return Math.max(document.body.scrollHeight, document.documentElement.scrollHeight)")
        self.driver.set_window_size(1280, min(max(height + 140, 700), 2400))
        time.sleep(0.2)
        self.driver.save_screenshot(os.path.join(self.args.shots, name + ".png"))
        self.driver.set_window_size(1280, 1000)

    def sign_in(self, password):
        self.go("/console/sign-in")
        self.driver.find_element(By.ID, "name").send_keys("maker")
        self.driver.find_element(By.ID, "password").send_keys(password)
        self.submit("sign-in")
        return self.driver.page_source

    def cookie(self):
        return "; ".join("%s=%s" % (c["name"], c["value"]) for c in self.driver.get_cookies())

    def csrf(self):
        return self.driver.find_element(By.NAME, "csrf").get_attribute("value")

    def set_remote(self, key, value):
        field = self.driver.find_element(By.ID, "k-" + key)
        field.clear()
        field.send_keys(value)

    def served(self, install=""):
        status, body, _ = self.fetch(self.https + "/remote-settings" + ("?install=" + install if install else ""))
        return json.loads(body)

    # ---- the game ----
    def start_game(self):
        data = os.path.join(self.dir, "game")
        os.makedirs(data)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump({"webService": {"host": self.https[len("https://"):], "caFile": self.ca},
                       "remoteSettings": {"address": self.https + "/remote-settings", "refreshSeconds": 1},
                       "analytics": {"uploadAddress": self.https + "/analytics/batch"}}, f)
        self.game_cache = os.path.join(data, "remote_settings.json")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.game = subprocess.Popen([self.args.game, "--headless", "--data-dir", data, "--level", "1", "--autoplay",
                                      "--seed", "3", "--frames", "100000000"],
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.dir, "game.log"), "w"), env=env)

    def game_value(self, key):
        try:
            with open(self.game_cache) as f:
                return json.load(f).get(key)
        except (OSError, ValueError):
            return None

    def wait_game(self, key, value, seconds=30):
        until = time.time() + seconds
        while time.time() < until:
            if self.game_value(key) == value:
                return True
            if self.game.poll() is not None:
                return False
            time.sleep(0.2)
        return False

    def stop(self):
        if self.driver:
            self.driver.quit()
        for p in (self.game, self.service):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def known_events(run):
    """Three installs on level 1 and 2: two wins, one loss, one quit; stored through the game's own address."""
    def batch(stream, events):
        form = urllib.parse.urlencode({"stream": stream, "package": "com.brickvolley.game", "events": json.dumps(events)})
        status, body, _ = run.fetch(run.https + "/analytics/batch", form)
        check(status == 200, "a known batch is stored (%s)" % body[:60])
    day = "2020-06-10 10:0%d:00"  # far from the running game's own events of today
    batch("knownaaa0001", [{"seq": 0, "t": day % 0, "event": "game_play_level", "params": {"level_number": 1}},
                           {"seq": 1, "t": day % 1, "event": "game_win_level", "params": {"level_number": 1}},
                           {"seq": 2, "t": day % 2, "event": "game_play_level", "params": {"level_number": 2}}])
    batch("knownbbb0002", [{"seq": 0, "t": day % 3, "event": "game_play_level", "params": {"level_number": 1}},
                           {"seq": 1, "t": day % 4, "event": "game_win_level", "params": {"level_number": 1}}])
    batch("knownccc0003", [{"seq": 0, "t": day % 5, "event": "game_play_level", "params": {"level_number": 1}},
                           {"seq": 1, "t": day % 6, "event": "game_lose_level", "params": {"level_number": 1}}])


def fill_with_bot(run, seeds, between=lambda: None):
    """The bot plays a few dozen levels on installs of its own; short runs after send what it left queued."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for seed in seeds:
        data = os.path.join(run.dir, "install-%d" % seed)
        os.makedirs(data)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump({"webService": {"host": run.https[len("https://"):], "caFile": run.ca},
                       "remoteSettings": {"address": run.https + "/remote-settings"},
                       "analytics": {"uploadAddress": run.https + "/analytics/batch"}}, f)
        # The session is kept in use while the bot plays (a sanitizer build plays slowly).
        bot = subprocess.Popen([run.args.game, "--headless", "--data-dir", data, "--autoplay", "--level", "1",
                                "--seed", str(seed), "--frames", str(15000 + 500 * seed)], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until = time.time() + 120
        while bot.poll() is None and time.time() < until:
            time.sleep(0.5)
            if int(time.time()) % 3 == 0:
                between()
        if bot.poll() is None:
            bot.kill()
            bot.wait()
        for _ in range(30):
            try:
                with open(os.path.join(data, "analytics_upload.json")) as f:
                    sent = json.load(f).get("offset", 0)
            except (OSError, ValueError):
                sent = 0
            if sent >= os.path.getsize(os.path.join(data, "analytics.jsonl")):
                break
            subprocess.run([run.args.game, "--headless", "--data-dir", data, "--frames", "900"], env=env,
                           capture_output=True, timeout=60)
            between()  # keeps the console's session in use


def table_row(page, first_cell):
    page = page[page.find('id="view-table"'):]
    m = re.search(r"<tr><td>%s</td>(.*?)</tr>" % re.escape(first_cell), page)
    return re.findall(r"<td[^>]*>([^<]*)</td>", m.group(1)) if m else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", default="")
    args = parser.parse_args()
    run = Run(args)
    try:
        run.start_service()
        run.start_browser()
        d = run.driver

        # Plain HTTP: the browser is sent to HTTPS, and a form posted in the clear is refused.
        d.get(run.http + "/console")
        check(d.current_url.startswith(run.https), "plain HTTP is redirected to HTTPS (%s)" % d.current_url)
        status, _, _ = run.fetch(run.http + "/console/sign-in", "name=maker&password=" + urllib.parse.quote(PASSWORD))
        check(status == 403, "a sign-in posted over plain HTTP is refused (%d)" % status)

        page = run.sign_in("not the password")
        check("Wrong operator name or password" in page, "a wrong password is refused")
        run.shot("sign-in")
        page = run.sign_in(PASSWORD)
        check("Overview" in page and "version 1" in page, "the right password signs in; version 1 came from service.json")
        run.shot("overview")

        # A running game, then a change it must pick up without a restart.
        run.start_game()
        check(run.wait_game("inters_ads_before_ratio", 50), "the running game fetched version 1")
        run.go("/console/settings/remote")
        run.set_remote("inters_ads_before_ratio", "17")
        run.submit("save")
        check("Saved as" in d.page_source, "the remote setting is saved as a new version")
        saved_at = time.time()
        check(run.served()["inters_ads_before_ratio"] == 17, "the service answers the game with the new value")
        check(run.wait_game("inters_ads_before_ratio", 17), "the running headless game fetched the new value (%.1f s)" %
              (time.time() - saved_at))
        run.go("/console/settings/remote")
        run.shot("remote-settings")

        # Two operators' tabs on the same version: the second save is a conflict.
        first = d.current_window_handle
        d.switch_to.new_window("tab")
        run.go("/console/settings/remote")
        run.set_remote("admob_ratio", "11")
        d.switch_to.window(first)
        run.set_remote("admob_ratio", "22")
        run.submit("save")
        check("Saved as" in d.page_source, "the first of two edits is saved")
        d.switch_to.window([h for h in d.window_handles if h != first][0])
        run.submit("save")
        check("Conflict" in d.page_source, "the second edit of the same version gets a conflict")
        run.shot("conflict")
        check(run.served()["admob_ratio"] == 22, "the conflict overwrote nothing")
        d.close()
        d.switch_to.window(first)

        # History, the diff, and the one-click rollback.
        run.go("/console/history?a=1&b=2")
        check("remoteSettings.inters_ads_before_ratio" in d.page_source, "the history shows what changed")
        run.shot("history")
        run.submit("rollback-1")
        check("Saved as" in d.page_source, "rolled back in one click")
        check(run.served()["inters_ads_before_ratio"] == 50, "the rollback is what the service answers")
        check(run.wait_game("inters_ads_before_ratio", 50), "the running game fetched the rolled-back value")

        # Missing and stale CSRF tokens.
        cookie, token = run.cookie(), run.csrf()
        status, _, _ = run.fetch(run.https + "/console/settings/remote", "base=5&admob_ratio=3", cookie)
        check(status == 403, "a change without the CSRF token is refused (%d)" % status)
        run.submit("sign-out")
        run.sign_in(PASSWORD)
        status, _, _ = run.fetch(run.https + "/console/settings/remote",
                                 "base=5&admob_ratio=3&csrf=" + token, run.cookie())
        check(status == 403, "a change with the token of an ended session is refused (%d)" % status)

        # The other edit pages and the rollout.
        run.go("/console/settings/update")
        run.shot("update-offer")
        # A picture uploaded through the promotion page is served to the game.
        run.go("/console/settings/promotion")
        icon = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "packaging", "icons",
                            "hicolor", "64x64", "apps", "brickvolley.png")
        d.find_element(By.NAME, "moreApps.1.upload").send_keys(os.path.abspath(icon))
        run.submit("save")
        check("Saved as" in d.page_source, "a PNG uploaded in the browser is saved with the promotion")
        status, body, _ = run.fetch(run.https + "/product/index.php/Global_advertise/get_android_ad", "appId=x")
        thumb = json.loads(body)["more_app"][0]["thumbnailUrl"] if status == 200 else ""
        with open(icon, "rb") as f:
            original = f.read()
        req = urllib.request.urlopen(thumb, context=run.tls, timeout=10) if thumb.startswith("https://") else None
        check(req is not None and req.read() == original and "/pictures/u-" in thumb,
              "the game's promotion list points at the uploaded picture, served as sent (%s)" % thumb[-40:])
        run.shot("promotion")
        run.go("/console/rollout")
        share = d.find_element(By.ID, "rollout-share")
        share.clear()
        share.send_keys("25")
        run.submit("rollout-save")
        check("Applied" in d.page_source and "25 %" in d.page_source, "a version goes to 25 % of installs")
        run.shot("rollout")

        # The funnel of a known set, its chart, and its CSV.
        known_events(run)
        page = run.go("/console/analytics?view=funnel&from=2020-06-01&to=2020-06-30")
        row = table_row(page, "1")
        check(row is not None and row[:3] == ["3", "2", "1"], "the funnel shows level 1 started 3, won 2, lost 1 (%s)" % row)
        row = table_row(page, "2")
        check(row is not None and row[0] == "1" and row[5] == "1", "and level 2 started once and left once (%s)" % row)
        check("<svg" in page, "the funnel is drawn as SVG")
        href = d.find_element(By.ID, "csv").get_attribute("href")
        status, body, headers = run.fetch(href, cookie=run.cookie())
        check(status == 200 and body.startswith("level,started,won,lost") and "\r\n1,3,2,1," in body,
              "the CSV export holds the same table")
        check("attachment" in headers.get("Content-Disposition", ""), "the CSV comes as a download")
        # The bot's own plays of this week, for the pictures: the funnel,
        # split by the 25 % rollout (each install is in one group or the other).
        fill_with_bot(run, (3, 8, 21, 34, 55, 89), lambda: run.go("/console"))
        today = time.strftime("%Y-%m-%d", time.localtime())
        week = time.strftime("%Y-%m-%d", time.localtime(time.time() - 6 * 86400))
        rid = re.search(r"compare the groups", run.go("/console/rollout")) and \
            re.search(r"analytics\?rid=(\d+)", d.page_source).group(1)
        page = run.go("/console/analytics?view=funnel&from=%s&to=%s&rid=%s" % (week, today, rid))
        check("two-proportion z-test" in page, "the funnel split by rollout states its test")
        run.shot("analytics-funnel")
        for view in ("players", "ads", "ratings"):
            run.go("/console/analytics?view=%s&from=%s&to=%s" % (view, week, today))
            run.shot("analytics-" + view)

        # Feedback, paged and searchable, with markup shown as text.
        run.fetch(run.https + "/index.php/fb", "id=com.brickvolley.game&dev=d1&ver=106&star=-1&message=" +
                  urllib.parse.quote("Level 12 is <b>hard</b> but fun"))
        run.go("/console/feedback?q=hard")
        check("1 found" in d.page_source and "&lt;b&gt;hard&lt;/b&gt;" in d.page_source,
              "the feedback search finds the message and shows its markup as text")
        run.shot("feedback")

        # An idle session ends.
        time.sleep(IDLE_SECONDS + 2)
        run.go("/console/history")
        check("/console/sign-in" in d.current_url and "without use" in d.page_source, "an idle session has expired")
    finally:
        run.stop()
    print("%d passed, %d failed" % (len(checks) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
