#!/usr/bin/env bash
# Writes docs/screenshots/NAME.png for the README: every scene of chapter one run headless from a
# fresh store, photographed at a moment that shows it (a narration or a conversation where that is
# what the player sees first). Run after a build (make build).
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

# scene:seconds, in the order a player meets them
for shot in Title:12.5 Story1:4 Story2:4 Mpark1:3.8 Mpark2:3.5 Mpark3:3.5 Mpark5:3.5 Mpark6:10 \
    Mpark4:3.5 School:4 Street2:3.5 GetFlower:3 MakeFlower:8; do
    scene="${shot%%:*}"
    seconds="${shot##*:}"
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
done
echo "take-screenshots: wrote 13 pictures to $out"
