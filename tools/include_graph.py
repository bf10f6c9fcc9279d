#!/usr/bin/env python3
"""Draws the include graph between the folders of src/ and checks it against the layer order.

The order is the one README.md writes under "Layout": each folder's line follows its name with
its floor, `src/dialogue/ (3)`. A folder may include the folders on lower floors, never one on
its own floor or above. Vendor headers belong in the engine's backend folders only.

  include_graph.py [--root DIR]   the folder graph, one arrow a line with its count of includes
  include_graph.py --files        the same, each arrow with the includes that make it
  include_graph.py --dot          the same as Graphviz input
  include_graph.py --check        exit 1 on a cycle, an arrow against the order or a vendor
                                  header outside a backend folder
"""
import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*(?:include|if\s+__has_include)\s*\(?\s*"([^"]+)"', re.M)
FLOOR_LINE = re.compile(r'^\s+src/([\w/]+)/\s+\((\d+)\)', re.M)
VENDOR_INCLUDE = re.compile(r'^\s*#\s*include\s*<((?:SDL|AL/|sndfile|box2d/|sqlite3)[^>]*)>', re.M)
BACKEND_FOLDERS = {'sdl', 'openal', 'sndfile', 'stb', 'box2d', 'sqlite'}


def folder_of(path, folders):
    """The top folder of src/ a path inside src/ belongs to, or None."""
    first = path.split('/', 1)[0]
    return first if first in folders else None


def include_edges(src):
    """{(from, to): [(file, included)]} between the top folders of src, and the vendor headers
    included outside a backend folder as [(file, header)]."""
    folders = {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}
    edges = defaultdict(list)
    stray_vendors = []
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src)
            here = folder_of(rel, folders)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                there = folder_of(included, folders)
                if there and there != here:
                    edges[(here, there)].append((rel, included))
            if not BACKEND_FOLDERS & set(rel.split('/')[:-1]):
                stray_vendors += [(rel, header) for header in VENDOR_INCLUDE.findall(text)]
    return folders, edges, stray_vendors


def cycles(folders, edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(folders):
        if v not in index:
            visit(v)
    return groups


def read_floors(readme):
    with open(readme, encoding='utf-8') as f:
        text = f.read()
    layout = text.split('## Layout', 1)[-1].split('\n## ', 1)[0]
    return {folder: int(floor) for folder, floor in FLOOR_LINE.findall(layout)}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.dirname(here), help='the repository')
    parser.add_argument('--files', action='store_true', help='name the includes of each arrow')
    parser.add_argument('--dot', action='store_true', help='write Graphviz input')
    parser.add_argument('--check', action='store_true', help='fail on a cycle or a wrong arrow')
    args = parser.parse_args()

    folders, edges, stray_vendors = include_edges(os.path.join(args.root, 'src'))
    if args.dot:
        print('digraph src {')
        for (a, b), uses in sorted(edges.items()):
            print(f'  "{a}" -> "{b}" [label="{len(uses)}"];')
        print('}')
        return 0

    groups = cycles(folders, edges)
    if not args.check:
        for (a, b), uses in sorted(edges.items()):
            print(f'{a} -> {b} ({len(uses)})')
            for rel, included in uses if args.files else []:
                print(f'    {rel}: {included}')
        for group in groups:
            print('cycle: ' + ' <-> '.join(group))
        return 0

    floors = read_floors(os.path.join(args.root, 'README.md'))
    problems = [f'cycle between {", ".join(group)}' for group in groups]
    problems += [f'src/{rel} includes <{header}> outside a backend folder'
                 for rel, header in stray_vendors]
    for folder in sorted(folders - floors.keys()):
        problems.append(f'src/{folder}/ has no floor in README.md "Layout"')
    for (a, b), uses in sorted(edges.items()):
        if a in floors and b in floors and floors[b] >= floors[a]:
            for rel, included in uses:
                problems.append(f'src/{rel} includes "{included}": {a} is on floor {floors[a]}, '
                                f'{b} on floor {floors[b]}')
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
