#!/usr/bin/env python3
"""Native against web over many games: the bot plays each level with each
seed in both builds (the web one under node), and the final --dump-state of
the two must be identical. Prints one line per game that parts, then

  FIGURE web_replay_games <games played>
  FIGURE web_replay_agree <games whose final states are identical>

  bench/web_replay_sweep.py [--native build/brickvolley] [--node-js build-web/brickvolley-node.js]
                            [--levels 1-200] [--level-step 1] [--seeds 1,2] [--jobs 3]

WebReplayMatchesNative plays a few of these games on every test run; this is
the wide look, a few minutes long, run by hand after a change to the physics,
the bot or the math.
"""
import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The replay test's own comparison, so the sweep and the test judge alike.
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import replay_compare as replay  # noqa: E402


def numbers(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += list(range(int(lo), int(hi or lo) + 1))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--native", default=os.path.join(ROOT, "build", "brickvolley"))
    p.add_argument("--node-js", default=os.path.join(ROOT, "build-web", "brickvolley-node.js"))
    p.add_argument("--levels", default="1-200")
    p.add_argument("--level-step", type=int, default=1)
    p.add_argument("--seeds", default="1,2")
    p.add_argument("--jobs", type=int, default=int(os.environ.get("BV_JOBS", "3")))
    args = p.parse_args()
    node = shutil.which("node")
    if not os.path.isfile(args.native) or not os.path.isfile(args.node_js) or not node:
        sys.exit("web_replay_sweep: needs %s, %s and node" % (args.native, args.node_js))
    web = [node, "--no-experimental-fetch", args.node_js]
    games = [(level, seed) for level in numbers(args.levels)[::args.level_step] for seed in numbers(args.seeds)]
    folder = tempfile.mkdtemp(prefix="bv-sweep-")
    start = time.time()

    def play(game):
        level, seed = game
        extra = ["--autoplay", "--level", str(level), "--seed", str(seed)]
        native = replay.run([args.native], folder, extra)
        wasm = replay.run(web, folder, extra)
        return game, native, replay.differences(native, wasm)

    agree = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for (level, seed), native, diff in pool.map(play, games):
                if diff:
                    print("parts: level %d seed %d (native: outcome %s at frame %s), %d differences, first %s"
                          % (level, seed, native.get("outcome"), native.get("frame"), len(diff), diff[0]))
                else:
                    agree += 1
                sys.stdout.flush()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("web_replay_sweep: %d of %d games end in the same state (%.0f s)" % (agree, len(games), time.time() - start))
    print("FIGURE web_replay_games %d" % len(games))
    print("FIGURE web_replay_agree %d" % agree)
    return 0 if agree == len(games) else 1


if __name__ == "__main__":
    sys.exit(main())
