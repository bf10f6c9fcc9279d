#!/usr/bin/env bash
# Writes docs/screenshots/NAME.png for the README: every scene of the story run headless from a
# fresh store (chapter two's at the story step it is first met at), photographed at a moment that
# shows it (a narration or a conversation where that is what the player sees first). Run after a
# build (make build); needs python3 for the preset stores.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zhuxi="${ZHUXI:-$top/build/src/app/zhuxi}"  # ZHUXI=path picks another build
out="$top/docs/screenshots"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# In Mpark6 the boy's opener runs first; tapping 阿桂嬤 (on screen at 1093 213 of 1280x720)
# every half second ends it and opens her talk, so the picture shows a left-side speaker.
for i in $(seq 4 40); do
    echo "$((i / 2)).$((i % 2 * 5)) tap 1093 213"
done >"$work/Mpark6.input"

# A store that starts at story step $2, in the data folder $1.
preset() {
    mkdir -p "$1"
    python3 - "$1/progress.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID")
db.execute("INSERT INTO progress VALUES ('StoryWay', 'int', ?)", (int(sys.argv[2]),))
db.commit()
PY
}

# scene:seconds[:step], in the order a player meets them
count=0
for shot in Title:12.5 Story1:4 Story2:4 Mpark1:3.8 Mpark2:3.5 Mpark3:3.5 Mpark5:3.5 Mpark6:10 \
    Mpark4:3.5 School:4 Street2:3.5 GetFlower:3 MakeFlower:8 Street3:3.5:5 Street4:4:5 \
    Night1:3.5:5 Night2:4:10 Night3:4:10 Story4:4:11 Story5:4:11 Night4:4:11 Story7:5:15 \
    StoryEnd:5:15; do
    IFS=: read -r scene seconds step <<<"$shot"
    if [[ -n "$step" ]]; then
        preset "$work/$scene" "$step"
    fi
    input=()
    if [[ -f "$work/$scene.input" ]]; then
        input=(--input "$work/$scene.input")
    fi
    "$zhuxi" --headless --scene "$scene" --data-dir "$work/$scene" --screen 1280x720 \
        "${input[@]}" --seconds "$((${seconds%.*} + 1))" \
        --screenshot-at "$seconds" "$out/$scene.png" 2>"$work/$scene.log" >/dev/null
    if grep -q "error:" "$work/$scene.log"; then
        echo "take-screenshots: $scene logged errors:" >&2
        grep "error:" "$work/$scene.log" >&2
    fi
    count=$((count + 1))
done
echo "take-screenshots: wrote $count pictures to $out"
