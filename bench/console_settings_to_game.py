#!/usr/bin/env python3
"""From a save in the maker's console to a running game using the value.

    bench/console_settings_to_game.py --service build/server/brickvolley-service --game build/brickvolley [--refresh 5]

Starts the service, signs in as an operator, runs a headless game (autoplay)
against it that asks for its remote settings every --refresh seconds (the
setting "remoteSettings.refreshSeconds"; the game ships with 300), saves a new
inters_ads_before_ratio three times and waits each time until the running game
holds it. Prints the slowest as FIGURE console_settings_to_game_s, which is
at most the fetch interval (plus one answer's delivery).
"""
import argparse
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

PASSWORD = "a long and proper passphrase"


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--service", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--refresh", type=float, default=5)
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="bv-settings-bench-")
    service = game = None
    try:
        data = os.path.join(work, "service")
        subprocess.run([args.service, "--add-operator", "bench", "--data-dir", data], input=PASSWORD + "\n",
                       text=True, check=True, capture_output=True)
        service = subprocess.Popen([args.service, "--listen", "127.0.0.1:0", "--data-dir", data],
                                   stdout=subprocess.PIPE, stderr=open(os.path.join(work, "service.log"), "w"), text=True)
        ready = service.stdout.readline().split()
        https = ready[3]
        ca = next(w[3:] for w in ready if w.startswith("ca="))
        opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=ca)),
                                             NoRedirect())
        cookies = {}

        def call(path, form=None):
            req = urllib.request.Request(https + path, data=urllib.parse.urlencode(form).encode() if form else None)
            req.add_header("Cookie", "; ".join("%s=%s" % kv for kv in cookies.items()))
            try:
                r = opener.open(req, timeout=10)
            except urllib.error.HTTPError as e:
                r = e
            for h in r.headers.get_all("Set-Cookie") or []:
                name, value = h.split(";")[0].split("=", 1)
                cookies[name] = value
            return r.read().decode()

        page = call("/console/sign-in")
        token = re.search(r'name="signin" value="([0-9a-f]+)"', page).group(1)
        call("/console/sign-in", {"signin": token, "name": "bench", "password": PASSWORD})

        gdata = os.path.join(work, "game")
        os.makedirs(gdata)
        with open(os.path.join(gdata, "settings.json"), "w") as f:
            json.dump({"webService": {"host": https[8:], "caFile": ca},
                       "remoteSettings": {"address": https + "/remote-settings", "refreshSeconds": args.refresh}}, f)
        cache = os.path.join(gdata, "remote_settings.json")
        game = subprocess.Popen([args.game, "--headless", "--data-dir", gdata, "--level", "1", "--autoplay", "--seed", "5",
                                 "--frames", "100000000"], stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(work, "game.log"), "w"),
                                env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))

        def held():
            try:
                with open(cache) as f:
                    return json.load(f).get("inters_ads_before_ratio")
            except (OSError, ValueError):
                return None

        until = time.time() + 30
        while held() is None and time.time() < until:
            time.sleep(0.05)
        if held() is None:
            raise SystemExit("the game never fetched its settings (see %s)" % work)
        worst = 0.0
        for value in (21, 34, 55):
            page = call("/console/settings/remote")
            csrf = re.search(r'name="csrf" value="([0-9a-f]+)"', page).group(1)
            base = re.search(r'name="base" value="([0-9]+)"', page).group(1)
            saved = time.time()
            answer = call("/console/settings/remote", {"csrf": csrf, "base": base, "inters_ads_before_ratio": str(value)})
            if "Saved as" not in answer:
                raise SystemExit("the save was refused")
            while held() != value:
                if time.time() - saved > args.refresh * 3 + 10 or game.poll() is not None:
                    raise SystemExit("the running game did not take %d" % value)
                time.sleep(0.02)
            took = time.time() - saved
            print("console_settings_to_game: %d held by the running game %.2f s after the save" % (value, took))
            worst = max(worst, took)
        print("FIGURE console_game_fetch_interval_s %g" % args.refresh)
        print("FIGURE console_settings_to_game_s %.2f" % worst)
        return 0
    finally:
        for proc in (game, service):
            if proc and proc.poll() is None:
                proc.terminate()
                proc.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
