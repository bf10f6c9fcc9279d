#!/usr/bin/env bash
# Renders the whole story's sound as a player hears it (the bot's recorded run replayed headless,
# mixed offline by OpenAL with the game's mixer and limiter) and measures it with sox: peak and
# RMS levels, how many samples a 16-bit output would clip, and where the loudest seconds are.
# Needs the recorded run that `make test` leaves in build/tests/whole_story.input.
#   tools/measure-mix.sh [MIX.wav]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zhuxi="${ZHUXI:-$top/build/src/app/zhuxi}"
input="${INPUT:-$top/build/tests/whole_story.input}"
mix="${1:-$(mktemp --suffix=.wav)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[[ -f "$input" ]] || { echo "measure-mix: no $input (run make test first)" >&2; exit 1; }
last=$(awk 'NF && $1 !~ /^#/ {t = $1} END {printf "%d", t + 5}' "$input")
"$zhuxi" --headless --scene Title --data-dir "$work/data" --input "$input" --seconds "$last" \
    --mix-to "$mix" >"$work/run.log" 2>&1
tail -n 1 "$work/run.log"
echo "mix: $mix ($last s)"
sox "$mix" -n stats 2>&1 | grep -E "Pk lev dB|RMS lev dB|RMS Pk dB|Pk count|Flat factor"
# -D: no dither, so that only real overs are counted.
clipped=$(sox -D "$mix" -b 16 "$work/mix16.wav" 2>&1 | sed -n 's/.*clipped \([0-9]*\) samples.*/\1/p' | head -n 1)
echo "samples a 16-bit output clips: ${clipped:-0}"
