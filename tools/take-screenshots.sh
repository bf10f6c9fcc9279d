#!/usr/bin/env bash
# Writes docs/screenshots/NAME.png for the README: each scene run headless from a fresh store,
# photographed once its opening has settled. Run after a build (make build).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zhuxi="$top/build/src/app/zhuxi"
out="$top/docs/screenshots"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# scene:seconds
for shot in Title:12.5 Story1:4 Street2:3 Mpark1:3 School:3 GetFlower:3 MakeFlower:8 Mpark3:3; do
    scene="${shot%%:*}"
    seconds="${shot##*:}"
    rm -rf "$data/store"
    "$zhuxi" --headless --scene "$scene" --data-dir "$data/store" --screen 1280x720 \
        --seconds "$((${seconds%.*} + 1))" --screenshot-at "$seconds" "$out/$scene.png" \
        2>"$data/log" >/dev/null
    if grep -q "error:" "$data/log"; then
        echo "take-screenshots: $scene logged errors:" >&2
        grep "error:" "$data/log" >&2
    fi
done
echo "take-screenshots: wrote $(ls "$out" | wc -l) pictures to $out"
