"""The game's font cut down to the characters it can show (run by content/CMakeLists.txt).

    font_subset.py characters --output LIST ROOT...
        Every character of the text files under each ROOT (.json, .cpp, .h), plus printable ASCII
        and the common CJK and full-width punctuation, into LIST (UTF-8, sorted). LIST is left
        untouched when it would not change, so the fonts are cut again only for new characters.
    font_subset.py subset --font FILE --family NAME --characters LIST --output OUT
        The face of FILE (a font or a collection) whose family is NAME, keeping only the glyphs of
        LIST, as a single-face OpenType file. Outlines and hints are kept as they are, so text
        draws exactly as with the whole font; layout tables are dropped (the game places glyph
        by glyph).
"""

import argparse
import os
import sys
import unicodedata

TEXT_SUFFIXES = (".json", ".cpp", ".h")

# What the interface can show beyond the text files: ASCII, and the punctuation a translator or
# a number format may reach for.
ALWAYS = (
    [chr(c) for c in range(0x20, 0x7F)]
    + list("\u3000\u3001\u3002\u3008\u3009\u300a\u300b\u300c\u300d\u300e\u300f\u3010\u3011"
           "\u3014\u3015\u301c\u30fb")  # CJK spaces, commas, stops, brackets, wave dash
    + [chr(c) for c in range(0xFF01, 0xFF5F)]  # full-width ASCII
    + list("\u00b7\u00d7\u2010\u2011\u2012\u2013\u2014\u2015\u2016\u2018\u2019\u201a\u201c"
           "\u201d\u201e\u2020\u2021\u2022\u2025\u2026\u2027")  # dashes, quotes, ellipsis
)

# Control, format, surrogate, unassigned and line/paragraph separators have no ink.
INKLESS = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp"}


def characters(roots):
    found = set(ALWAYS)
    for root in roots:
        if not os.path.isdir(root):
            sys.exit(f"font_subset: {root} is not a folder")
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                try:
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                except UnicodeDecodeError as e:
                    sys.exit(f"font_subset: {path} is not UTF-8 ({e})")
                found.update(ch for ch in text if ord(ch) >= 0x80)
    return sorted(ch for ch in found if unicodedata.category(ch) not in INKLESS)


def write_characters(output, roots):
    chars = characters(roots)
    lines = ["".join(chars[i:i + 64]) for i in range(0, len(chars), 64)]
    text = "\n".join(lines) + "\n"
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


def family_of(font):
    name = font["name"]
    for name_id in (16, 1):  # the typographic family first: weights beyond bold live there
        record = name.getName(name_id, 3, 1) or name.getName(name_id, 1, 0)
        if record:
            return record.toUnicode()
    return None


def face_index(path, family):
    from fontTools.ttLib import TTCollection, TTFont

    with open(path, "rb") as f:
        is_collection = f.read(4) == b"ttcf"
    if not is_collection:
        return 0 if family_of(TTFont(path, lazy=True)) == family else None
    for i, font in enumerate(TTCollection(path, lazy=True).fonts):
        if family_of(font) == family:
            return i
    return None


def subset(font_path, family, characters_path, output):
    from fontTools import subset as ft_subset
    from fontTools.ttLib import TTFont

    index = face_index(font_path, family)
    if index is None:
        sys.exit(f"font_subset: {font_path} has no face of the family \"{family}\"")
    with open(characters_path, encoding="utf-8") as f:
        text = f.read().replace("\n", "")
    options = ft_subset.Options()
    options.layout_features = []
    options.desubroutinize = True
    options.font_number = index
    font = TTFont(font_path, fontNumber=index, lazy=False)
    subsetter = ft_subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    cmap = font.getBestCmap()
    missing = [ch for ch in text if ord(ch) not in cmap and ch != " "]
    if missing:
        # Not fatal: the font test names the characters the game's text needs and lacks.
        print(f"font_subset: {os.path.basename(font_path)} has no glyph for "
              + " ".join(f"U+{ord(ch):04X}" for ch in missing), file=sys.stderr)
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    temporary = output + ".part"
    font.save(temporary)
    os.replace(temporary, output)


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    chars = commands.add_parser("characters")
    chars.add_argument("--output", required=True)
    chars.add_argument("roots", nargs="+")
    cut = commands.add_parser("subset")
    cut.add_argument("--font", required=True)
    cut.add_argument("--family", required=True)
    cut.add_argument("--characters", required=True)
    cut.add_argument("--output", required=True)
    args = parser.parse_args()
    if args.command == "characters":
        write_characters(args.output, args.roots)
    else:
        subset(args.font, args.family, args.characters, args.output)


if __name__ == "__main__":
    main()
