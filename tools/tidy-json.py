#!/usr/bin/env python3
"""Puts short values in JSON-with-comments files on one line: arrays of numbers as [x, y, z],
objects of one plain member as {"ref": "Canvas/Dark"}.

  tidy-json.py PATH...           rewrite the .json files at or below each PATH in place
  tidy-json.py --check PATH...   rewrite nothing; exit 1 and name each file that is not tidy

Only whitespace inside those values changes. Every other byte, the comments and the number
texts themselves stay as written, and a file is written only after its tokens, whitespace aside,
are checked to be the same as before, so the game reads the same data from it.
"""
import argparse
import os
import re
import sys

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<punct>[\[\]{}:,])
  | (?P<word>[^\s\[\]{}:,"/]+)
''', re.S | re.X)
NUMBER = re.compile(r'-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?$')


class TidyError(Exception):
    pass


def tokens(text):
    """(kind, text) pairs that join back to `text`."""
    out, at = [], 0
    while at < len(text):
        match = TOKEN.match(text, at)
        if not match:
            line = text.count('\n', 0, at) + 1
            raise TidyError(f'line {line}: cannot read {text[at:at + 20]!r}')
        out.append((match.lastgroup, match.group()))
        at = match.end()
    return out


def number_array_end(toks, start):
    """With toks[start] a '[': the index of its ']' if it holds only numbers, else None."""
    inside = []
    for i in range(start + 1, len(toks)):
        kind, text = toks[i]
        if text == ']':
            # numbers and commas alternate: 1 , 2 , 3
            shape_ok = all((NUMBER.match(t) if j % 2 == 0 else t == ',')
                           for j, t in enumerate(inside))
            return i if shape_ok and len(inside) % 2 == 1 else None
        if kind == 'word' or text == ',':
            inside.append(text)
        elif kind != 'ws':
            return None
    return None


def one_member_object_end(toks, start):
    """With toks[start] a '{': the index of its '}' if it holds one member of a plain value."""
    inside = []
    for i in range(start + 1, len(toks)):
        kind, text = toks[i]
        if text == '}':
            plain = len(inside) == 3 and inside[0][0] == 'string' and inside[1][1] == ':' and \
                inside[2][0] in ('string', 'word')
            return i if plain else None
        if kind == 'comment' or text in '[{':
            return None
        if kind != 'ws':
            inside.append((kind, text))
    return None


def tidy(text):
    toks = tokens(text)
    out, i = [], 0
    while i < len(toks):
        text = toks[i][1]
        end = None
        if text == '[':
            end = number_array_end(toks, i)
            if end is not None:
                numbers = [t for kind, t in toks[i + 1:end] if kind == 'word']
                out.append('[' + ', '.join(numbers) + ']')
        elif text == '{':
            end = one_member_object_end(toks, i)
            if end is not None:
                key, _, value = [t for kind, t in toks[i + 1:end] if kind != 'ws']
                out.append('{' + key + ': ' + value + '}')
        if end is None:
            out.append(text)
            i += 1
        else:
            i = end + 1
    tidied = ''.join(out)
    if solid(toks) != solid(tokens(tidied)):
        raise TidyError('tidying would change more than whitespace')
    return tidied


def solid(toks):
    return [tok for tok in toks if tok[0] != 'ws']


def json_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for dirpath, dirnames, files in os.walk(path):
            dirnames.sort()
            for name in sorted(files):
                if name.endswith('.json'):
                    yield os.path.join(dirpath, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--check', action='store_true', help='only report untidy files')
    parser.add_argument('paths', nargs='+')
    args = parser.parse_args()

    untidy, failed = [], False
    for path in json_files(args.paths):
        with open(path, encoding='utf-8') as f:
            text = f.read()
        try:
            tidied = tidy(text)
        except TidyError as error:
            print(f'{path}: {error}', file=sys.stderr)
            failed = True
            continue
        if tidied == text:
            continue
        untidy.append(path)
        if not args.check:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(tidied)
    if args.check:
        for path in untidy:
            print(f'{path}: short values not on one line (run tools/tidy-json.py {path})',
                  file=sys.stderr)
        return 1 if untidy or failed else 0
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
