#!/usr/bin/env python3
"""test_make_reference.py -- the reference generator refuses a list and texts that disagree,
and shows each operation's script example apart from its text.

Usage: test_make_reference.py make_reference.py operations.h operations.md

Each case changes a copy of the real list or texts in one way and expects --check-only to
fail naming the fault; the unchanged pair must pass. The pages written from the real pair
show every operation's ```hsp block once, as its example, with its texts and comments
escaped.
"""

import html
import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR, OPERATIONS, TEXTS = sys.argv[1:4]
del sys.argv[1:4]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def add_after_first_operation(text, line):
    first = re.search(r"(?m)^QV_OPERATION\(.*\)$", text)
    return text[:first.end()] + "\n" + line + text[first.end():]


def drop_section(text, name):
    return re.sub(r"(?ms)^## %s\n.*?(?=^#)" % re.escape(name), "", text, count=1)


def move_section(text, name, family):
    m = re.search(r"(?ms)^## %s\n.*?(?=^#)" % re.escape(name), text)
    section = m.group(0)
    text = text[:m.start()] + text[m.end():]
    at = re.search(r"(?m)^# %s\n" % re.escape(family), text).end()
    return text[:at] + "\n" + section + text[at:]


# (what is wrong, change to the list, change to the texts, words the message must hold)
CASES = [
    ("an operation added to the list without a text",
     lambda t: add_after_first_operation(t, "QV_OPERATION(zuvo_newop, INT, INT, UNUSED, UNUSED)"), None,
     "'zuvo_newop' of the family 'Screen transfers' has no text"),
    ("an operation's text removed", None, lambda t: drop_section(t, "chibi_Compress"),
     "'chibi_Compress' of the family 'Image bank' has no text"),
    ("a text for an operation the list lacks", None,
     lambda t: t.replace("## zuvo_dsexit\n", "## zuvo_dsexitt\n", 1), "'zuvo_dsexitt' is no operation of the list"),
    ("a text under another family", None, lambda t: move_section(t, "zuvo_count", "Sound"),
     "'zuvo_count' belongs to the family 'Input and timing', not 'Sound'"),
    ("a text without its status line", None, lambda t: re.sub(r"(## zuvo_dsplay\nArguments: [^\n]*\n)Status: [^\n]*\n",
                                                              r"\1", t, count=1),
     "'zuvo_dsplay' has no 'Status:' line"),
    ("a text without its arguments line", None, lambda t: re.sub(r"(## zuvo_gcopy\n)Arguments: [^\n]*\n", r"\1", t,
                                                                 count=1),
     "'zuvo_gcopy' has no 'Arguments:' line"),
    ("a text twice", None, lambda t: t.replace("## zuvo_tset\n", "## zuvo_fset\n", 1),
     "'zuvo_fset' has a text already"),
    ("a family renamed in the list", lambda t: t.replace("// Pack files\n", "// Packs\n", 1), None,
     "are not those of the list"),
]


class CheckRefuses(unittest.TestCase):
    def run_check(self, operations, texts):
        with tempfile.TemporaryDirectory() as d:
            op_path, text_path = os.path.join(d, "operations.h"), os.path.join(d, "operations.md")
            with open(op_path, "w", encoding="utf-8") as f:
                f.write(operations)
            with open(text_path, "w", encoding="utf-8") as f:
                f.write(texts)
            return subprocess.run([sys.executable, GENERATOR, "--operations", op_path, "--texts", text_path,
                                   "--check-only"], capture_output=True, text=True)

    def test_the_real_list_and_texts_agree(self):
        run = self.run_check(read(OPERATIONS), read(TEXTS))
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_disagreements_are_refused(self):
        for what, change_list, change_texts, message in CASES:
            with self.subTest(what):
                operations, texts = read(OPERATIONS), read(TEXTS)
                changed_operations = change_list(operations) if change_list else operations
                changed_texts = change_texts(texts) if change_texts else texts
                self.assertTrue(changed_operations != operations or changed_texts != texts, "the case changed nothing")
                run = self.run_check(changed_operations, changed_texts)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(message, run.stderr)


class Examples(unittest.TestCase):
    def test_every_example_is_shown_once_as_the_entry_s_example(self):
        with tempfile.TemporaryDirectory() as d:
            run = subprocess.run([sys.executable, GENERATOR, "--operations", OPERATIONS, "--texts", TEXTS, "--out", d],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            pages = "".join(read(os.path.join(d, p)) for p in os.listdir(d) if p.endswith(".html"))
        sections = re.findall(r'(?s)<section class="op" id="(\w+)">(.*?)</section>', pages)
        examples = re.findall(r"(?ms)^## (\w+)\n(?:(?!^## |^# ).)*?^```hsp\n(.*?)^```", read(TEXTS))
        self.assertTrue(examples, "the texts hold no example")
        shown = dict(sections)
        for op, example in examples:
            with self.subTest(op):
                entry = shown[op]
                self.assertEqual(entry.count('<pre class="script hsp">'), 1, entry)
                self.assertNotIn("language-hsp", entry)  # not left in the text as well
                first = example.split("\n")[0]
                if '"' in first:
                    self.assertIn('<span class="s">&quot;', entry)
                if ";" in first:
                    self.assertIn('<span class="c">; ' + html.escape(first.split(";", 1)[1].strip())[:20],
                                  entry)


if __name__ == "__main__":
    unittest.main()
