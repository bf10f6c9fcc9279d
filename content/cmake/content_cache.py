#!/usr/bin/env python3
"""Runs one content step, or copies its output from an earlier run of the same step.

Rendering the music and pictures takes minutes, and every build folder (Release, sanitizer, a
fresh clone) would do it again for the same sources. A step is known by its commands and the
contents of what it reads, so a cached output is one that these very commands made from these
very files.

    content_cache.py --output OUT [--root DIR]... [--depends FILE]... -- COMMAND... [--and COMMAND...]

--root: folders whose location does not matter (the source tree, the build folder); they are
    left out of the key, so two clones share their outputs.
--depends: the files the step reads. Files under a root count by their contents, others (the
    tools, the soundfont, the system's fonts) by their size and time, which change when a
    package does.
The cache lives in $ZHUXI_CONTENT_CACHE (default: $XDG_CACHE_HOME or ~/.cache, then
zhuxi-content); ZHUXI_CONTENT_CACHE=off runs every step. Entries unused for 30 days go.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

FORMAT = 'zhuxi content cache 1'
KEEP_SECONDS = 30 * 24 * 3600


def parse(argv):
    output, roots, depends, commands = None, [], [], []
    i = 0
    while i < len(argv):
        word = argv[i]
        if word == '--':
            commands = split_commands(argv[i + 1:])
            break
        if word not in ('--output', '--root', '--depends') or i + 1 >= len(argv):
            raise SystemExit(f'content_cache: unexpected argument "{word}"')
        value = argv[i + 1]
        if word == '--output':
            output = value
        elif word == '--root':
            roots.append(os.path.realpath(value))
        else:
            depends.append(value)
        i += 2
    if not output or not commands:
        raise SystemExit('content_cache: needs --output and a command after --')
    return output, roots, depends, commands


def split_commands(words):
    commands, current = [], []
    for word in words:
        if word == '--and':
            commands.append(current)
            current = []
        else:
            current.append(word)
    commands.append(current)
    if any(not command for command in commands):
        raise SystemExit('content_cache: an empty command')
    return commands


def relative_to_roots(text, roots):
    # Longest root first, so a build folder inside the source tree is named as itself.
    for index, root in sorted(enumerate(roots), key=lambda item: -len(item[1])):
        text = text.replace(root, f'<root{index}>')
    return text


def step_key(roots, depends, commands):
    key = hashlib.sha256(FORMAT.encode())
    for command in commands:
        key.update(b'\0command')
        for word in command:
            key.update(b'\0' + relative_to_roots(word, roots).encode())
    for path in depends:
        real = os.path.realpath(path)
        key.update(b'\0file\0' + relative_to_roots(real, roots).encode() + b'\0')
        if any(real.startswith(root + os.sep) for root in roots):
            with open(real, 'rb') as file:
                key.update(hashlib.file_digest(file, 'sha256').digest())
        else:
            status = os.stat(real)
            key.update(f'{status.st_size} {status.st_mtime_ns}'.encode())
    return key.hexdigest()


def cache_folder():
    setting = os.environ.get('ZHUXI_CONTENT_CACHE', '')
    if setting == 'off':
        return None
    if setting:
        return setting
    base = os.environ.get('XDG_CACHE_HOME') or os.path.join(os.path.expanduser('~'), '.cache')
    return os.path.join(base, 'zhuxi-content')


def copy_into(source, target):
    """Copies so that a reader never sees a half-written target."""
    folder = os.path.dirname(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix='.partial-')
    os.close(handle)
    try:
        shutil.copyfile(source, temporary)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def forget_old_entries(folder):
    now = time.time()
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        try:
            if now - os.stat(path).st_mtime > KEEP_SECONDS:
                os.unlink(path)
        except OSError:
            pass


def main(argv):
    output, roots, depends, commands = parse(argv)
    folder = cache_folder()
    entry = None
    if folder:
        entry = os.path.join(folder, step_key(roots, depends, commands))
        if os.path.isfile(entry):
            copy_into(entry, output)
            os.utime(entry)
            return 0
    # An output left by an earlier run must not pass for this one's.
    if os.path.exists(output):
        os.unlink(output)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    for command in commands:
        result = subprocess.run(command)
        if result.returncode != 0:
            if os.path.exists(output):
                os.unlink(output)
            return result.returncode
    if not os.path.isfile(output):
        print(f'content_cache: the step did not write {output}', file=sys.stderr)
        return 1
    if entry:
        try:
            copy_into(output, entry)
            forget_old_entries(folder)
        except OSError as error:
            print(f'content_cache: not kept ({error})', file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
