#!/usr/bin/env python3
"""tools/tidy-json.py: what it puts on one line, and what it leaves as written."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'tidy-json.py')
spec = importlib.util.spec_from_file_location('tidy_json', TOOL)
tidy_json = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tidy_json)


class TidyJsonTest(unittest.TestCase):
    def test_short_values_go_on_one_line_and_the_rest_stays(self):
        cases = [
            ('{"p": [\n  1,\n  -2.5,\n  3e2\n ]}', '{"p": [1, -2.5, 3e2]}'),
            ('[[1,\n2], [3,\n4]]', '[[1, 2], [3, 4]]'),
            ('{"a": {\n  "ref": "Canvas/Dark"\n }}', '{"a": {"ref": "Canvas/Dark"}}'),
            ('{"a": { "k": null }}', '{"a": {"k": null}}'),
            # already tidy, or not a short value: as written
            ('{"p": [1, 2]}', None),
            ('{"a": []}', None),
            ('{"a": [\n]}', None),
            ('{"a": ["x",\n 1]}', None),
            ('{"a": {"k": 1,\n "j": 2}}', None),
            ('{"a": {"k": [1,\n 2]}}', '{"a": {"k": [1, 2]}}'),
            ('{"a": [1,\n 2,]}', None),
            # comments stay where they are, and an array holding one is left alone
            ('{"a": [1, // one\n 2]}', None),
            ('{"a": {"k": /* c */ 1}}', None),
            ('// [1,\n[1,\n2]', '// [1,\n[1, 2]'),
            ('/* [1,\n2] */ [1,\n2]', '/* [1,\n2] */ [1, 2]'),
            # brackets inside strings are text
            ('{"s": "[1,\\n 2]", "t": "\\"[3,\\n4]"}', None),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(tidy_json.tidy(text), expected or text)

    def test_tidying_twice_changes_nothing_more(self):
        text = '{"a": [\n 1,\n 2\n ], "b": {\n "ref": "X"\n }}'
        once = tidy_json.tidy(text)
        self.assertEqual(tidy_json.tidy(once), once)

    def test_unreadable_text_is_reported_with_its_line(self):
        with self.assertRaisesRegex(tidy_json.TidyError, 'line 2'):
            tidy_json.tidy('{\n "a": 1 / 2}')

    def test_check_names_untidy_files_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            tidy = os.path.join(folder, 'tidy.json')
            untidy = os.path.join(folder, 'sub', 'untidy.json')
            os.mkdir(os.path.dirname(untidy))
            with open(tidy, 'w') as f:
                f.write('{"p": [1, 2]}\n')
            with open(untidy, 'w') as f:
                f.write('{"p": [\n 1,\n 2\n]}\n')

            check = subprocess.run([sys.executable, TOOL, '--check', folder],
                                   capture_output=True, text=True)
            self.assertEqual(check.returncode, 1)
            self.assertIn('untidy.json', check.stderr)
            self.assertNotIn('tidy.json:', check.stderr.replace('untidy.json', ''))
            with open(untidy) as f:
                self.assertEqual(f.read(), '{"p": [\n 1,\n 2\n]}\n')

            rewrite = subprocess.run([sys.executable, TOOL, folder])
            self.assertEqual(rewrite.returncode, 0)
            with open(untidy) as f:
                self.assertEqual(f.read(), '{"p": [1, 2]}\n')
            check = subprocess.run([sys.executable, TOOL, '--check', folder])
            self.assertEqual(check.returncode, 0)


if __name__ == '__main__':
    unittest.main()
