#!/usr/bin/env bash
# Renders every picture under docs/ with the game itself (headless, seeded,
# a fresh data folder per shot), and joins the frames of the break and bomb
# sequence into one strip. Run after building: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/brickvolley
out=docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # shot NAME ARGS...: one run, one picture
    local name=$1; shift
    rm -rf "$work/data"
    "$exe" --headless --data-dir "$work/data" "$@" --screenshot "$out/$name.png" > /dev/null 2>&1
}
script() {  # script NAME LINES...: an input script in the work folder
    local name=$1; shift
    printf '%s\n' "$@" > "$work/$name.jsonl"
    echo "$work/$name.jsonl"
}

aim=$(script aim '{"frame":150,"pointer":"down","x":-1.0,"y":1.0}' '{"frame":152,"pointer":"drag","x":-1.3,"y":1.0}')
skills=$(script skills '{"frame":100,"click":"SkillUpObject"}' '{"frame":190,"click":"SkillUpObject"}' \
                       '{"frame":280,"click":"SkillRemoveOne"}' '{"frame":370,"click":"SkillRemoveOne"}')
shop=$(script shop '{"frame":100,"click":"ButtonShop"}')

shot play-mid-volley   --level 8 --autoplay --seed 4 --frames 100
shot play-after-advance --level 8 --autoplay --seed 4 --frames 470
shot play-aiming       --level 8 --seed 4 --frames 155 --input "$aim"
shot play-skill-bar    --level 8 --seed 4 --frames 470 --input "$skills"
shot panel-cleared     --level 1 --autoplay --seed 3 --frames 780
# A board of ten strong rows that one straight volley cannot dent: the next
# advance pushes the lowest row over the line (the video is ready by then).
mkdir -p "$work/levels"
/usr/bin/python3 - "$work/levels" <<'PY'
import sys
cells = [(1, 40 + r) if (r + s) % 3 else (0, 0) for r in range(10) for s in range(9)]
keys = ",".join(str(k) for k, _ in reversed(cells))
numbers = ",".join(str(n) for _, n in reversed(cells))
open(sys.argv[1] + "/mapdata1", "w").write(keys + "." + numbers)
open(sys.argv[1] + "/ball_starting", "w").write("20")
PY
lose=$(script lose '{"frame":700,"pointer":"down","x":0.3,"y":2}' '{"frame":702,"pointer":"up","x":0.3,"y":2}')
shot panel-continue    --level 1 --levels "$work/levels" --seed 3 --frames 900 --input "$lose"
shot panel-lost        --level 1 --levels "$work/levels" --seed 3 --frames 1200 --input "$lose"
shot panel-shop        --level 8 --seed 4 --frames 160 --input "$shop"
shot gallery           --gallery --frames 3

# The home screen of a returning player: level 12 reached, stars on 1-11,
# 1250 bricks and three sign-in days claimed, stored before the launch.
home() {  # home NAME ARGS...: one home-screen run on that profile
    local name=$1; shift
    rm -rf "$work/data"; mkdir -p "$work/data"
    /usr/bin/python3 - "$work/data/prefs.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")
ints = {"b": 12, "brick_number": 1250, "sign_days": 3}
ints.update({str(level): stars for level, stars in zip(range(1, 12), [3, 2, 3, 1, 3, 2, 3, 2, 1, 3, 2])})
db.executemany("INSERT INTO prefs VALUES(?, 0, ?)", ints.items())
db.execute("INSERT INTO prefs VALUES('LastSignTime', 2, '2026-12-21 09:00:00')")
db.commit()
PY
    # A service address, so the feedback button shows (nothing answers there).
    echo '{"webService": {"host": "127.0.0.1:9"}}' > "$work/data/settings.json"
    "$exe" --headless --data-dir "$work/data" "$@" --screenshot "$out/$name.png" > /dev/null 2>&1
}
signin=$(script signin '{"frame":450,"click":"HomeSignIn"}')
home home-map         --now "2026-12-24 10:00:00" --frames 5
home sign-in          --now "2026-12-24 10:00:00" --frames 460 --input "$signin"
home home-1080x2340   --now "2026-12-24 10:00:00" --window 1080x2340 --frames 5
settings=$(script settings '{"frame":3,"click":"ButtonSetting"}' '{"frame":60,"click":"OptionColourBlind"}')
home settings-options --now "2026-12-24 10:00:00" --frames 70 --input "$settings"
# A late level with the colour-blind palette and large numbers (set on the pause panel).
options=$(script options '{"frame":150,"click":"ButtonPause"}' '{"frame":160,"click":"OptionColourBlind"}' \
                         '{"frame":170,"click":"OptionLargeNumbers"}' '{"frame":180,"click":"ButContinue"}')
shot play-options      --level 175 --seed 3 --frames 200 --input "$options"
shot play-late-level   --level 175 --seed 3 --frames 200

# A break and a bomb: level 8's first volley, a frame every tenth of a second.
frames=()
for f in 84 90 96 102 108 114; do
    shot "strip-$f" --level 8 --autoplay --seed 4 --frames "$f"
    frames+=("$out/strip-$f.png")
done
/usr/bin/python3 - "$out/break-and-bomb.png" "${frames[@]}" <<'PY'
import sys
from PIL import Image
out, paths = sys.argv[1], sys.argv[2:]
# The board's upper half of each frame (540 x 960 pictures), side by side.
crop = (0, 150, 540, 560)
tiles = [Image.open(p).convert("RGB").crop(crop) for p in paths]
w, h = tiles[0].size
strip = Image.new("RGB", (w * len(tiles) + 8 * (len(tiles) - 1), h), (8, 10, 24))
for i, t in enumerate(tiles):
    strip.paste(t, (i * (w + 8), 0))
strip.save(out, optimize=True)
PY
rm -f "${frames[@]}"
echo "docs/ pictures written"

# The cloud backup's panels, against a running service.
scripts/cloud-screenshots.sh
