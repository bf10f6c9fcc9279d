#!/usr/bin/env python3
"""Performs pointer events read from standard input on the X server's real pointer, in the
game's window, at once: one event a line, `down X Y`, `move X Y` or `up X Y`, in pixels of the
window with the origin at its top left (as zhuxi-autoplay writes them).

usage: zhuxi-autoplay --data-dir DIR | x-pointer.py [--window-class CLASS]"""

import argparse
import ctypes
import subprocess
import sys


def window_origin(window_class):
    # By class: the system's name matching does not reliably match the Chinese title.
    wid = subprocess.check_output(
        ["xdotool", "search", "--sync", "--onlyvisible", "--class", window_class], text=True
    ).split()[0]
    shell = subprocess.check_output(["xdotool", "getwindowgeometry", "--shell", wid], text=True)
    geo = dict(line.split("=", 1) for line in shell.split())
    return int(geo["X"]), int(geo["Y"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window-class", default="zhuxi")
    args = parser.parse_args()

    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    if not display:
        sys.exit("x-pointer: no X display")
    origin = None
    count = 0
    for number, line in enumerate(sys.stdin, 1):
        words = line.split()
        if len(words) != 3 or words[0] not in ("down", "move", "up"):
            sys.exit(f"x-pointer: line {number}: expected 'down|move|up X Y', got {line!r}")
        if origin is None:
            origin = window_origin(args.window_class)
        x, y = origin[0] + int(words[1]), origin[1] + int(words[2])
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        if words[0] != "move":
            xtst.XTestFakeButtonEvent(display, 1, 1 if words[0] == "down" else 0, 0)
        x11.XFlush(display)
        count += 1
    print(f"x-pointer: {count} events performed", file=sys.stderr)


if __name__ == "__main__":
    main()
