#!/usr/bin/env bash
# The cloud backup's panels, rendered by the game against a running service
# (loopback, free ports, a throwaway folder): device A with level 12 reached
# makes a transfer code; device B types it, sees what the backup holds and
# restores it. Writes docs/panel-settings-cloud.png, docs/panel-transfer.png,
# docs/panel-restore.png and docs/home-restored.png. Run after building.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/brickvolley
service=build/server/brickvolley-service
out=docs
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$service" --listen 127.0.0.1:0 --data-dir "$work/service" > "$work/ready" 2> "$work/service.log" &
pid=$!
for _ in $(seq 100); do grep -q ready "$work/ready" 2>/dev/null && break; sleep 0.1; done
read -r _ _ _ https _ ca < "$work/ready"
ca=${ca#ca=}

for d in A B; do
    mkdir -p "$work/$d"
    printf '{"cloudBackup":{"address":"%s"},"webService":{"caFile":"%s"}}\n' "$https" "$ca" > "$work/$d/settings.json"
done
# A: level 12 reached, stars on 1-11, three skins, 300 bricks.
/usr/bin/python3 - "$work/A/prefs.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")
ints = {"b": 12, "brick_number": 300, "ball_skin": 4}
ints.update({str(level): stars for level, stars in zip(range(1, 12), [3, 2, 3, 1, 3, 2, 3, 2, 1, 3, 2])})
db.executemany("INSERT INTO prefs VALUES(?, 0, ?)", ints.items())
db.execute("INSERT INTO prefs VALUES('have_ball_skin', 2, '1,4,12')")
db.commit()
PY
printf '%s\n' '{"frame":20,"click":"ButtonSetting"}' > "$work/settings.jsonl"
"$exe" --headless --data-dir "$work/A" --frames 80 --input "$work/settings.jsonl" \
    --screenshot "$out/panel-settings-cloud.png" > /dev/null 2>&1
printf '%s\n' '{"frame":20,"click":"ButtonSetting"}' '{"frame":60,"click":"ButtonTransfer"}' > "$work/transfer.jsonl"
code=$("$exe" --headless --data-dir "$work/A" --frames 200 --input "$work/transfer.jsonl" --dump-state \
        --screenshot "$out/panel-transfer.png" 2> /dev/null |
       /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["cloudBackup"]["code"]["code"])')
echo "cloud-screenshots: device A's transfer code $code"

# B: a fresh install (its first launch plays level 1), then the home screen's restore.
"$exe" --headless --data-dir "$work/B" --frames 30 > /dev/null 2>&1
typed=$(echo "$code" | tr 'A-Z-' 'a-z ')
printf '%s\n' '{"frame":20,"click":"HomeRestore"}' "{\"frame\":25,\"text\":\"$typed\"}" \
    '{"frame":30,"click":"ButtonCheckCode"}' > "$work/restore.jsonl"
"$exe" --headless --data-dir "$work/B" --frames 100 --input "$work/restore.jsonl" \
    --screenshot "$out/panel-restore.png" > /dev/null 2>&1
printf '%s\n' '{"frame":20,"click":"HomeRestore"}' "{\"frame\":25,\"text\":\"$typed\"}" \
    '{"frame":30,"click":"ButtonCheckCode"}' '{"frame":80,"click":"ButtonConfirmRestore"}' > "$work/confirm.jsonl"
"$exe" --headless --data-dir "$work/B" --frames 160 --input "$work/confirm.jsonl" \
    --screenshot "$out/home-restored.png" > /dev/null 2>&1
echo "cloud-screenshots: wrote $out/panel-settings-cloud.png $out/panel-transfer.png $out/panel-restore.png $out/home-restored.png"
