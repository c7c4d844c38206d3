#!/usr/bin/python3
"""Builds both Debian packages from a finished build, checks what they hold and
validates them, then runs the game and the service from a folder the packages
were extracted into: nothing touches the machine's own system folders.

    package_test.py --build BUILD_DIR
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

GAME = "brickvolley"
SERVICE = "brickvolley-service"

# Paths each package must hold (relative to its root), beside the rest.
EXPECTED = {
    GAME: [
        "usr/games/brickvolley",
        "usr/share/brickvolley/levels/ball_starting",
        "usr/share/brickvolley/levels/mapdata200",
        "usr/share/brickvolley/config/settings.json",
        "usr/share/brickvolley/sprites/ui",
        "usr/share/applications/com.brickvolley.game.desktop",
        "usr/share/metainfo/com.brickvolley.game.metainfo.xml",
        "usr/share/icons/hicolor/16x16/apps/brickvolley.png",
        "usr/share/icons/hicolor/512x512/apps/brickvolley.png",
        "usr/share/man/man6/brickvolley.6.gz",
        "usr/share/doc/brickvolley/copyright",
        "usr/share/doc/brickvolley/changelog.gz",
    ],
    SERVICE: [
        "usr/bin/brickvolley-service",
        "usr/share/brickvolley-service/service.json",
        "usr/share/brickvolley-service/nginx/brickvolley-service.conf",
        "etc/brickvolley-service/service.json",
        "etc/brickvolley-service/cluster.env",
        "usr/lib/systemd/system/brickvolley-service.service",
        "usr/lib/systemd/system/brickvolley-service@.service",
        "usr/share/man/man8/brickvolley-service.8.gz",
        "usr/share/doc/brickvolley-service/copyright",
        "usr/share/doc/brickvolley-service/changelog.gz",
    ],
}

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def run(cmd, **kw):
    print("+", " ".join(cmd), flush=True)
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def build_packages(build, out):
    r = run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")])
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        raise SystemExit("cpack failed")
    debs = {}
    for name in os.listdir(out):
        m = re.match(r"^(brickvolley(?:-service)?)_([0-9.]+)_([a-z0-9]+)\.deb$", name)
        if m:
            debs[m.group(1)] = os.path.join(out, name)
    for pkg in (GAME, SERVICE):
        if pkg not in debs:
            raise SystemExit(f"no {pkg} package in {sorted(os.listdir(out))}")
        print(f"{os.path.basename(debs[pkg])}: {os.path.getsize(debs[pkg])} bytes")
    return debs


def check_contents(debs):
    for pkg, deb in debs.items():
        listing = run(["dpkg-deb", "-c", deb]).stdout
        paths = {line.split()[-1].lstrip("./").rstrip("/") for line in listing.splitlines() if line.strip()}
        for want in EXPECTED[pkg]:
            if not any(p == want or p.startswith(want + "/") for p in paths):
                fail(f"{pkg} lacks {want}")
        info = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        # Debian's libraries, as dpkg-shlibdeps found them, plus what no library names.
        wanted = {GAME: ["libsdl2-2.0-0", "libbox2d", "libsqlite3-0", "libcurl4", "fonts-dejavu-core"],
                  SERVICE: ["libssl3", "libpq5", "libsqlite3-0", "adduser"]}[pkg]
        for dep in wanted:
            if dep not in info:
                fail(f"{pkg} does not depend on {dep}: {info.strip()}")
        for line in listing.splitlines():
            if not line.startswith(("-", "d", "l")) or "root/root" not in line:
                fail(f"{pkg}: an entry not owned by root: {line}")
                break


def validators(debs, root):
    desktop = os.path.join(root, "usr/share/applications/com.brickvolley.game.desktop")
    r = run(["desktop-file-validate", desktop])
    print(r.stdout + r.stderr)
    if r.returncode != 0 or r.stdout.strip():
        fail("desktop-file-validate")
    r = run(["appstreamcli", "validate", "--no-net", "--explain",
             os.path.join(root, "usr/share/metainfo/com.brickvolley.game.metainfo.xml")])
    print(r.stdout + r.stderr)
    if r.returncode != 0:
        fail("appstreamcli validate")
    for pkg, deb in debs.items():
        # Errors fail; warnings and notes are printed (each one explained in the README).
        r = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb])
        print(r.stdout + r.stderr)
        if r.returncode != 0:
            fail(f"lintian {pkg}")
    # verify checks that ExecStart's program exists: point copies of the units at
    # the extracted binary (the one line that differs), one instance of the template.
    units_dir = os.path.join(root, "usr/lib/systemd/system")
    check_dir = tempfile.mkdtemp(prefix="bv-units-")
    units = []
    for unit, name in (("brickvolley-service.service", "brickvolley-service.service"),
                       ("brickvolley-service@.service", "brickvolley-service@8101.service")):
        with open(os.path.join(units_dir, unit)) as f:
            text = f.read().replace("/usr/bin/brickvolley-service", os.path.join(root, "usr/bin/brickvolley-service"))
        units.append(os.path.join(check_dir, name))
        with open(units[-1], "w") as f:
            f.write(text)
    r = run(["systemd-analyze", "verify", "--man=no", "--generators=no"] + units)
    print(r.stdout + r.stderr)
    shutil.rmtree(check_dir, ignore_errors=True)
    if r.returncode != 0 or "brickvolley" in r.stdout + r.stderr:
        fail("systemd-analyze verify")
    r = run(["systemd-analyze", "security", "--offline=yes", f"--root={root}", "--no-pager",
             "brickvolley-service.service"])
    print(r.stdout[-2500:] + r.stderr)
    m = re.search(r"Overall exposure level for brickvolley-service\.service:\s*([0-9.]+)", r.stdout + r.stderr)
    if not m:
        fail("systemd-analyze security printed no exposure level")
    else:
        exposure = float(m.group(1))
        print(f"FIGURE unit_exposure {exposure}")
        if exposure > 2.0:
            fail(f"the unit's exposure {exposure} is above 2.0")


def run_game(root, work):
    exe = os.path.join(root, "usr/games/brickvolley")
    data = os.path.join(work, "game-data")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", XDG_DATA_DIRS="/nonexistent")
    r = run([exe, "--headless", "--data-dir", data, "--level", "1", "--autoplay", "--seed", "1",
             "--dump-state"], env=env, cwd=work, timeout=120)
    if r.returncode != 0:
        print(r.stdout[-2000:], r.stderr[-2000:])
        return fail(f"the extracted game exited {r.returncode}")
    state = None
    for line in r.stdout.splitlines():
        if line.startswith("{"):
            state = json.loads(line)
    if state is None:
        return fail("the extracted game printed no state")
    want = os.path.join(root, "usr/share/brickvolley")
    if os.path.realpath(state.get("assetsDir", "")) != os.path.realpath(want):
        fail(f"the extracted game used assets from {state.get('assetsDir')!r}, not {want!r}")
    prefs = state.get("prefs", {})
    if str(prefs.get("b")) != "2":
        fail(f"the extracted game did not win level 1 (prefs: {str(prefs)[:300]})")
    r = run([exe, "--version"])
    if not r.stdout.startswith("brickvolley "):
        fail(f"--version printed {r.stdout!r}")


def run_service(root, work):
    exe = os.path.join(root, "usr/bin/brickvolley-service")
    data = os.path.join(work, "service-data")
    proc = subprocess.Popen([exe, "--listen", "127.0.0.1:0", "--no-tls", "--data-dir", data,
                             "--config", os.path.join(root, "etc/brickvolley-service/service.json")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = proc.stdout.readline()
        m = re.search(r"ready (http://\S+)", line)
        if not m:
            return fail(f"the extracted service printed {line!r}: {proc.stderr.read()[-2000:] if proc.poll() is not None else ''}")
        url = m.group(1) + "/index.php/info?id=com.brickvolley.game&dev=package-test&ver=1.0.5"
        with urllib.request.urlopen(url, timeout=10) as answer:
            body = json.loads(answer.read())
        if not body.get("d", {}).get("upd_ver"):
            fail(f"the update check answered {body}")
        if os.path.exists(os.path.join(data, "service.json")):
            fail("the service wrote service.json into its data folder though --config named one")
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("the extracted service did not stop on SIGTERM within 10 s")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="bv-packages-")
    try:
        debs = build_packages(os.path.abspath(args.build), os.path.join(work, "out"))
        check_contents(debs)
        root = os.path.join(work, "root")
        for deb in debs.values():
            r = run(["dpkg", "-x", deb, root])
            if r.returncode != 0:
                raise SystemExit(f"dpkg -x failed: {r.stderr}")
        validators(debs, root)
        run_game(root, work)
        run_service(root, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s):\n  " + "\n  ".join(failures))
        return 1
    print("packages: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
