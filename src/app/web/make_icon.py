#!/usr/bin/env python3
"""Draws an app icon from the title's art: its square middle at SIZE pixels.

usage: make_icon.py TITLE_SVG SIZE OUT_PNG
"""
import re
import subprocess
import sys

art, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(art, encoding="utf-8") as f:
    svg = f.read()
root = re.search(r"<svg\b[^>]*>", svg).group(0)
width = float(re.search(r'\bwidth="([\d.]+)"', root).group(1))
height = float(re.search(r'\bheight="([\d.]+)"', root).group(1))
side = min(width, height)
square = re.sub(r'\s(width|height|viewBox)="[^"]*"', "", root).replace(
    "<svg", f'<svg width="{size}" height="{size}" '
    f'viewBox="{(width - side) / 2} {(height - side) / 2} {side} {side}"', 1)
subprocess.run(["rsvg-convert", "-o", out], input=svg.replace(root, square, 1).encode(), check=True)
