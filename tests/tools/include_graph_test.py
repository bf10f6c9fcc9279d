#!/usr/bin/env python3
"""tools/include_graph.py --check over small made-up trees: what it lets through and what not."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'include_graph.py')
README = '''# Made up

## Layout

    src/platform/    (0) the engine
    src/story/       (1) keys
    src/dialogue/    (2) talk
    src/frontend/    (2) title
    src/app/         (3) the executable

## Next
'''


def check(files, readme=README):
    """Exit code and messages of --check over a tree of {path: text} beside `readme`."""
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write(readme)
        for folder in ('platform', 'story', 'dialogue', 'frontend', 'app'):
            os.makedirs(os.path.join(root, 'src', folder))
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        run = subprocess.run([sys.executable, TOOL, '--check', '--root', root],
                             capture_output=True, text=True)
        return run.returncode, run.stderr


class IncludeGraphCheckTest(unittest.TestCase):
    def test_each_kind_of_include(self):
        cases = [
            # (file, its text, problem expected in the messages or None)
            ('src/story/keys.cpp', '#include "platform/core/world.h"\n', None),
            ('src/app/main.cpp', '#include "dialogue/player.h"\n#include "story/keys.h"\n', None),
            ('src/dialogue/npc.cpp', '#include "dialogue/npc.h"\n', None),
            ('src/dialogue/npc.cpp', '#include "app/main.h"\n', 'src/dialogue/npc.cpp includes'),
            ('src/dialogue/npc.cpp', '#include "frontend/title.h"\n', 'floor 2'),
            ('src/platform/core/world.cpp', '#include "story/keys.h"\n', 'floor 0'),
            ('src/story/keys.cpp', '#if __has_include("app/x.h")\n#endif\n', 'src/story/keys.cpp'),
            ('src/platform/render/sdl/window.cpp', '#include <SDL.h>\n', None),
            ('src/platform/store/sqlite/backend.cpp', '#include <sqlite3.h>\n', None),
            ('src/platform/render/window.cpp', '#include <SDL.h>\n', '<SDL.h> outside a backend'),
            ('src/frontend/title.cpp', '#include <box2d/box2d.h>\n', 'outside a backend'),
            ('src/story/keys.cpp', '#include <string>\n', None),
        ]
        for path, text, problem in cases:
            with self.subTest(path=path, text=text):
                code, messages = check({path: text})
                if problem is None:
                    self.assertEqual((code, messages), (0, ''))
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(problem, messages)

    def test_a_cycle_is_named(self):
        code, messages = check({'src/dialogue/a.cpp': '#include "frontend/b.h"\n',
                                'src/frontend/b.cpp': '#include "dialogue/a.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn('cycle between dialogue, frontend', messages)

    def test_a_folder_without_a_floor_is_reported(self):
        code, messages = check({}, README.replace('    src/story/       (1) keys\n', ''))
        self.assertEqual(code, 1)
        self.assertIn('src/story/ has no floor', messages)


if __name__ == '__main__':
    unittest.main()
