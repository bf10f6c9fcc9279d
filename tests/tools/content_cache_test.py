#!/usr/bin/env python3
"""content/cmake/content_cache.py: a step runs once for the same commands and files, wherever the
tree is, and again when anything it reads changes."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), '..', '..', 'content', 'cmake', 'content_cache.py')

# The step: copies its input to its output in upper case and counts its runs in a file outside
# the trees.
STEP = ('import sys; text = open(sys.argv[1]).read(); open(sys.argv[2], "w").write(text.upper());'
        'open(sys.argv[3], "a").write("x")')


class ContentCacheTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.runs = os.path.join(self.folder.name, 'runs')
        self.env = dict(os.environ, ZHUXI_CONTENT_CACHE=os.path.join(self.folder.name, 'cache'))

    def tree(self, name, text):
        root = os.path.join(self.folder.name, name)
        os.makedirs(os.path.join(root, 'src'), exist_ok=True)
        with open(os.path.join(root, 'src', 'tune.txt'), 'w') as file:
            file.write(text)
        return root

    def step(self, root, code=STEP, env=None):
        source = os.path.join(root, 'src', 'tune.txt')
        output = os.path.join(root, 'build', 'out', 'tune.txt')
        result = subprocess.run(
            [sys.executable, TOOL, '--output', output, '--root', root, '--depends', source,
             '--', sys.executable, '-c', code, source, output, self.runs],
            env=env or self.env, capture_output=True, text=True)
        return result, output

    def run_count(self):
        if not os.path.exists(self.runs):
            return 0
        with open(self.runs) as file:
            return len(file.read())

    def test_the_same_step_in_another_tree_is_copied_and_a_changed_input_runs_again(self):
        cases = [  # tree, its text, runs after the step
            ('one', 'do re mi', 1),
            ('two', 'do re mi', 1),   # another clone: copied
            ('two', 'do re fa', 2),   # an edited source
            ('one', 'do re mi', 2),   # the first text again: still kept
        ]
        for name, text, runs in cases:
            with self.subTest(tree=name, text=text):
                result, output = self.step(self.tree(name, text))
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(output) as file:
                    self.assertEqual(file.read(), text.upper())
                self.assertEqual(self.run_count(), runs)

    def test_a_failed_step_keeps_nothing(self):
        root = self.tree('one', 'sol')
        failing = 'import sys; open(sys.argv[2], "w").write("half"); sys.exit(3)'
        result, output = self.step(root, failing)
        self.assertEqual(result.returncode, 3)
        self.assertFalse(os.path.exists(output))
        result, _ = self.step(root)
        self.assertEqual(result.returncode, 0, result.stderr)
        # A step that writes nothing must not pass off the last run's output as its own.
        self.tree('one', 'si')
        result, _ = self.step(root, 'pass')
        self.assertEqual(result.returncode, 1)
        self.assertIn('did not write', result.stderr)
        result, _ = self.step(root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.run_count(), 2)
        with open(output) as file:
            self.assertEqual(file.read(), 'SI')

    def test_switched_off_every_step_runs(self):
        root = self.tree('one', 'la')
        env = dict(self.env, ZHUXI_CONTENT_CACHE='off')
        for _ in range(2):
            result, _ = self.step(root, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.run_count(), 2)
        self.assertFalse(os.path.exists(self.env['ZHUXI_CONTENT_CACHE']))


if __name__ == '__main__':
    unittest.main()
