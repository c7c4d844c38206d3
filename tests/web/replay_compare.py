#!/usr/bin/env python3
"""The same game natively and in WebAssembly: a seed and an input replay the
same game, so the final state (--dump-state) of a run must be identical
between the desktop build and the web build run headless under node.

  replay_compare.py --native build/brickvolley --node-js build-web/brickvolley-node.js

Runs the bot through a few levels (early and late ones, and an endless run)
and one level played from an input script of touches; each in a fresh data
folder on both sides. Exit 77 (skipped) without the web build.

The two builds' C libraries compute sinf, cosf, atan2f and powf each in its
own way (glibc's and musl's, both within an ulp), so a long game used to part
by one bit and then by a brick hit: level 165 with seed 1 did at its frame
2236, and level 200 with seed 1 at its frame 6988. The game and Box2D now
run on the game's own functions (src/platform/engine/FloatMath.cpp) in both
builds, and those two games are played here. bench/web_replay_sweep.py
plays many more.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
RUNS = [
    ("level 1, bot, seed 7", ["--autoplay", "--level", "1", "--seed", "7"]),
    ("level 27, bot, seed 3", ["--autoplay", "--level", "27", "--seed", "3"]),
    ("level 164, bot, seed 1", ["--autoplay", "--level", "164", "--seed", "1"]),
    ("level 200, bot, seed 3", ["--autoplay", "--level", "200", "--seed", "3"]),
    ("level 165, bot, seed 1", ["--autoplay", "--level", "165", "--seed", "1"]),
    ("level 200, bot, seed 1", ["--autoplay", "--level", "200", "--seed", "1"]),
    ("endless, bot, 900 frames, seed 11", ["--autoplay", "--endless", "--seed", "11", "--frames", "900"]),
    ("level 2, touches from a script, seed 5", ["--level", "2", "--seed", "5", "--frames", "700", "--input", "SCRIPT"]),
]
# Two volleys aimed by touch (world units), then a look at the pause panel.
SCRIPT = [
    {"frame": 30, "pointer": "down", "x": 0.0, "y": 0.0},
    {"frame": 34, "pointer": "drag", "x": -2.5, "y": 1.5},
    {"frame": 38, "pointer": "up", "x": -2.5, "y": 1.5},
    {"frame": 420, "pointer": "down", "x": 0.0, "y": 0.0},
    {"frame": 424, "pointer": "drag", "x": 3.0, "y": 1.0},
    {"frame": 428, "pointer": "up", "x": 3.0, "y": 1.0},
    {"frame": 690, "key": "back"},
]


def run(cmd, folder, extra):
    data = tempfile.mkdtemp(dir=folder)
    out = subprocess.run(cmd + ["--headless", "--dump-state", "--data-dir", data] + extra,
                         capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        print(out.stderr[-2000:])
        raise SystemExit("FAIL: %s exited %d" % (" ".join(cmd[:2]), out.returncode))
    return json.loads(out.stdout.strip().splitlines()[-1])


def differences(a, b, path=""):
    if type(a) != type(b):
        return ["%s: %r vs %r" % (path, a, b)]
    if isinstance(a, dict):
        out = []
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                out.append("%s.%s: only on one side" % (path, k))
            else:
                out += differences(a[k], b[k], path + "." + k)
        return out
    if isinstance(a, list):
        if len(a) != len(b):
            return ["%s: %d items vs %d" % (path, len(a), len(b))]
        out = []
        for i, (x, y) in enumerate(zip(a, b)):
            out += differences(x, y, "%s[%d]" % (path, i))
        return out
    return [] if a == b else ["%s: %r vs %r" % (path, a, b)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--native", required=True)
    p.add_argument("--node-js", required=True)
    args = p.parse_args()
    node = shutil.which("node")
    if not os.path.isfile(args.node_js) or not node:
        print("SKIP: no web build (%s) or no node" % args.node_js)
        return SKIP
    folder = tempfile.mkdtemp(prefix="bv-replay-")
    try:
        script = os.path.join(folder, "touches.jsonl")
        with open(script, "w") as f:
            f.write("\n".join(json.dumps(l) for l in SCRIPT) + "\n")
        failed = 0
        # Node's own fetch would take the .wasm path for an address: the file is read instead.
        web = [node, "--no-experimental-fetch", args.node_js]
        for name, extra in RUNS:
            extra = [script if a == "SCRIPT" else a for a in extra]
            native = run([args.native], folder, extra)
            wasm = run(web, folder, extra)
            diff = differences(native, wasm)
            summary = "outcome %s, frame %s, score %s" % (native.get("outcome"), native.get("frame"),
                                                          native.get("controller", {}).get("score"))
            if diff:
                failed += 1
                print("FAIL: %s: the web build ends elsewhere (%d differences):" % (name, len(diff)))
                for d in diff[:15]:
                    print("   " + d)
            else:
                print("ok: %s: the same final state (%s)" % (name, summary))
        print("%d passed, %d failed" % (len(RUNS) - failed, failed))
        return 1 if failed else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
