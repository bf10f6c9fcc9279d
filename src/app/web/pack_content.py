#!/usr/bin/env python3
"""Packs built content for the page in two packages: `title` holds what the title scene refers to
(its scene file, the templates, pictures and clips named in it, and in them), what a native run
of the title opens, and the fonts, so that the first frame waits for nothing else; `rest` holds
everything else and is fetched while the title shows.

usage: pack_content.py CONTENT_DIR SITE_DIR WORK_DIR NATIVE_ZHUXI
"""
import json
import os
import re
import shutil
import subprocess
import sys

PACKAGER = "/usr/share/emscripten/tools/file_packager.py"
ASSET_SUFFIXES = (".json", ".png", ".opus", ".wav")
FONT_SUFFIXES = (".ttf", ".otf", ".ttc")
FIRST_SCENE = "scenes/Title.json"
# Until the content carries its own fonts, the system's Noto CJK faces, where the game looks.
SYSTEM_FONT_DIR = "/usr/share/fonts/opentype/noto"
SYSTEM_FONTS = ("NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc")


def without_comments(text):
    """JSON with // and /* */ comments, as the game reads it, made plain JSON."""
    out, i, n, in_string = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def strings_in(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings_in(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings_in(item)


def resources_named(names, content):
    for name in names:
        for suffix in ("",) + ASSET_SUFFIXES:
            candidate = "resources/" + name + suffix
            if os.path.isfile(os.path.join(content, candidate)):
                yield candidate


def opened_by_title_run(content, native, work):
    """The content files a native headless run of the title opens or looks for, drawing a frame:
    what the game's code loads by name (the music and effect players, the settings file) besides
    what the scene names."""
    folder = os.path.join(work, "title-run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    trace = os.path.join(folder, "trace")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,stat,newfstatat,statx,access", "-o", trace, native,
                    "--headless", "--scene", "Title", "--seconds", "2", "--content", content,
                    "--data-dir", folder, "--screenshot-at", "1.5", os.path.join(folder, "t.png")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    prefix = os.path.abspath(content) + "/"
    with open(trace, encoding="utf-8", errors="replace") as f:
        # The path is the first string of each call ("pid openat(AT_FDCWD, \"path\", ...").
        for path in re.findall(r'^\d+\s+\w+\((?:AT_FDCWD, )?"([^"]+)"', f.read(), re.M):
            if path.startswith(prefix) and os.path.isfile(path):
                yield path[len(prefix):]


def title_files(content, opened):
    """Every file the first scene refers to, directly or through the templates it names, and
    what a run of it opens."""
    wanted = set()
    queue = [FIRST_SCENE] + list(opened)
    while queue:
        rel = queue.pop()
        if rel in wanted:
            continue
        wanted.add(rel)
        if not rel.endswith(".json"):
            continue
        with open(os.path.join(content, rel), encoding="utf-8") as f:
            data = json.loads(without_comments(f.read()))
        queue.extend(resources_named(strings_in(data), content))
    return wanted


def all_files(content):
    found = []
    for top in ("scenes", "resources", "fonts"):
        for root, _, files in os.walk(os.path.join(content, top)):
            for name in files:
                found.append(os.path.relpath(os.path.join(root, name), content))
    return sorted(found)


def stage(files, content, folder):
    shutil.rmtree(folder, ignore_errors=True)
    for rel in files:
        source = rel if os.path.isabs(rel) else os.path.join(content, rel)
        target = os.path.join(folder, rel.lstrip("/") if os.path.isabs(rel) else "content/" + rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)


def pack(name, folder, site):
    subprocess.run([sys.executable, PACKAGER, os.path.join(site, name + ".data"),
                    "--preload", folder + "@/", "--js-output=" + os.path.join(site, name + ".js")],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    content, site, work, native = sys.argv[1:5]
    os.makedirs(site, exist_ok=True)
    files = all_files(content)
    first = title_files(content, opened_by_title_run(content, native, work))
    first.update(f for f in files if f.endswith(FONT_SUFFIXES))
    if not any(f.endswith(FONT_SUFFIXES) for f in files):
        first.update(os.path.join(SYSTEM_FONT_DIR, f) for f in SYSTEM_FONTS)
    stage(sorted(first), content, os.path.join(work, "title"))
    stage([f for f in files if f not in first], content, os.path.join(work, "rest"))
    pack("title", os.path.join(work, "title"), site)
    pack("rest", os.path.join(work, "rest"), site)


if __name__ == "__main__":
    main()
