#!/usr/bin/env python3
"""test_make_help.py -- the help generator refuses sources that miss an operation or disagree
with its slots, and the check of a written quorvel.hs finds each kind of fault.

Usage: test_make_help.py operations.h operations.md operations.help.md operations.ja.md quorvel.as

Each case changes a copy of the real sources (or of the file written from them) in one way and
expects a refusal naming the fault; the unchanged sources must pass both.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR, CHECKER = os.path.join(HERE, "make_help.py"), os.path.join(HERE, "check_help.py")
OPERATIONS, TEXTS, ENGLISH, JAPANESE, DECLARATIONS = sys.argv[1:6]
del sys.argv[1:6]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def drop_section(text, name):
    return re.sub(r"(?ms)^## %s\n.*?(?=^#)" % re.escape(name), "", text, count=1)


def in_section(text, name, old, new):
    """The text with `old` replaced by `new` inside the section of operation `name`."""
    m = re.search(r"(?ms)^## %s\n.*?(?=^#|\Z)" % re.escape(name), text)
    section = m.group(0)
    assert old in section, f"{old!r} is not in the section {name}"
    return text[:m.start()] + section.replace(old, new, 1) + text[m.end():]


def add_after_first_operation(text, line):
    first = re.search(r"(?m)^QV_OPERATION\(.*\)$", text)
    return text[:first.end()] + "\n" + line + text[first.end():]


# (what is wrong, which source changes, the change, words the message must hold)
SOURCE_CASES = [
    ("an operation added to the list without a Japanese text", "operations",
     lambda t: add_after_first_operation(t, "QV_OPERATION(zuvo_newop, SCREEN, INT, TEXT, UNUSED)"),
     "the operation 'zuvo_newop' of the family 'Screen transfers' has no Japanese text: add a section '## zuvo_newop' "
     "under '# Screen transfers' with '概要:', 'ステータス:', 2 argument lines, the text"),
    ("a Japanese section removed", "japanese", lambda t: drop_section(t, "chibi_Compress"),
     "the operation 'chibi_Compress' of the family 'Image bank' has no Japanese text"),
    ("an English help section removed", "english", lambda t: drop_section(t, "zuvo_dsstop"),
     "the operation 'zuvo_dsstop' of the family 'Sound' has no English text: add a section '## zuvo_dsstop' under "
     "'# Sound' with 'Summary:', 1 argument line"),
    ("a Japanese section without its status", "japanese",
     lambda t: in_section(t, "zuvo_dsplay", "ステータス: 0、開いていなければ1、空のスロットなら2\n", ""),
     "'zuvo_dsplay' has no 'ステータス:' line"),
    ("a Japanese section without its text", "japanese",
     lambda t: in_section(t, "zuvo_dsstop", "\nサウンドを停止します。\n", "\n"),
     "'zuvo_dsstop' has no Japanese text under its heading"),
    ("a Japanese section without its summary", "japanese",
     lambda t: in_section(t, "zuvo_count", "概要: 基準時刻からの経過ミリ秒を調べて、基準時刻を更新\n", ""),
     "'zuvo_count' has no '概要:' line"),
    ("an argument line left out", "japanese", lambda t: in_section(t, "zuvo_gcopy", "p4=1〜 : 高さ\n", ""),
     "'zuvo_gcopy': the argument lines describe 3 argument(s) (p1, p2, p3), but argument 4 (int) is one the script "
     "must write"),
    ("an argument too many", "english",
     lambda t: in_section(t, "zuvo_dsstop", "p1=0〜255 : Sound slot number\n", "p1=0〜255 : Sound slot number\np2 : x\np3 : y\np4 : z\np5 : w\n"),
     "'zuvo_dsstop': the argument lines describe 5 argument(s) (p1, p2, p3, p4, p5) where the script writes 4"),
    ("a number named as a text", "english", lambda t: in_section(t, "zuvo_gcopy2", "p1=0〜255 :", '"key" :'),
     "argument 1 is a number and is written p1, not \"key\""),
    ("a text named as a number", "japanese", lambda t: in_section(t, "zuvo_PCP2Load", '"file" :', "p0 :"),
     "argument 1 is a text and is written as a quoted word"),
    ("a variable named like a number", "english", lambda t: in_section(t, "zuvo_JoyGet", "var :", "p1 :"),
     "argument 1 is a variable and is written as a bare word"),
    ("a section for an operation the list lacks", "japanese",
     lambda t: t.replace("## zuvo_dsexit\n", "## zuvo_dsexitt\n", 1), "'zuvo_dsexitt' is no operation of the list"),
    ("a section under another family", "english",
     lambda t: t.replace("# Sound\nGroup: Sound commands\n", "# Sound\nGroup: Sound commands\n\n## zuvo_count\nSummary: x\n", 1),
     "'zuvo_count' belongs to the family 'Input and timing', not 'Sound'"),
    ("a family without its group", "japanese", lambda t: t.replace("グループ: サウンド命令\n", "", 1),
     "the family 'Sound' has no 'グループ:' line"),
    ("a link to no operation", "japanese",
     lambda t: t.replace("関連: zuvo_PCP2Load", "関連: zuvo_PCP2Loda", 1), "names 'zuvo_PCP2Loda' under '関連:'"),
    ("a family section the texts lack", "english",
     lambda t: t.replace("Also: How loaders find their files", "Also: How loaders find files", 1),
     "names 'How loaders find files' under 'Also:', which is no section of the family 'Pack files'"),
]

# (what is wrong, change to the written English file, words the message must hold)
FILE_CASES = [
    ("an entry removed", lambda t: re.sub(r"(?s)%index\r\nzuvo_dsstop\r\n.*?(?=%index)", "", t, count=1),
     "no entry for zuvo_dsstop"),
    ("an argument line that quorvel.as does not declare",
     lambda t: t.replace('%prm\r\n"file",p1,"pack"\r\n"file" : PCP file name\r\np1=0 : Unused (write 0)\r\n',
                         '%prm\r\np1,"pack"\r\np1=0 : Unused (write 0)\r\n', 1),
     "does not agree with quorvel.as (bmscr,str,int,str): argument 1 is a text"),
    ("an argument line with a name its lines do not describe",
     lambda t: t.replace("%prm\r\np1,p2,p3,p4\r\np1,p2 : Top-left X", "%prm\r\np1,p2,p3,p4\r\np1 : Top-left X", 1),
     "its lines describe (p1, p3, p4)"),
    ("a header field missing", lambda t: t.replace("%dll\r\nquorvel\r\n", "", 1), "the header has no %dll"),
    ("a summary missing", lambda t: t.replace("%index\r\nzuvo_gcopy\r\nCopy a source rectangle in units of 4 pixels\r\n",
                                             "%index\r\nzuvo_gcopy\r\n", 1),
     "%index holds 1 line(s)"),
    ("a preformatted block left open", lambda t: t.replace("%inst\r\n", "%inst\r\n^p\r\n", 1), "a ^p block in %inst is not closed"),
    ("a link to no operation", lambda t: t.replace("%href\r\nzuvo_tset\r\n", "%href\r\nzuvo_tsett\r\n", 1),
     "%href names 'zuvo_tsett'"),
    ("a field the help does not know", lambda t: t.replace("%group\r\n", "%groupe\r\n", 1), "unknown field %groupe"),
    ("a line ending of the other style", lambda t: t.replace("%inst\r\n", "%inst\n", 1), "mixes CRLF and LF"),
]


class HelpSources(unittest.TestCase):
    def generate(self, d, sources):
        paths = {}
        for key, text in sources.items():
            paths[key] = os.path.join(d, key)
            with open(paths[key], "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, GENERATOR, "--operations", paths["operations"], "--texts", paths["texts"],
                               "--english", paths["english"], "--japanese", paths["japanese"], "--version", "1.2.3.4",
                               "--date", "2026/01/02", "--out-en", os.path.join(d, "en.hs"),
                               "--out-ja", os.path.join(d, "ja.hs")], capture_output=True, text=True)

    def real_sources(self):
        return {"operations": read(OPERATIONS), "texts": read(TEXTS), "english": read(ENGLISH), "japanese": read(JAPANESE)}

    def check_file(self, path):
        return subprocess.run([sys.executable, CHECKER, path, DECLARATIONS], capture_output=True, text=True)

    def test_the_real_sources_make_files_the_check_accepts(self):
        with tempfile.TemporaryDirectory() as d:
            run = self.generate(d, self.real_sources())
            self.assertEqual(run.returncode, 0, run.stderr)
            for lang in ("en", "ja"):
                check = self.check_file(os.path.join(d, lang + ".hs"))
                self.assertEqual(check.returncode, 0, check.stdout)

    def test_faulty_sources_are_refused(self):
        for what, key, change, message in SOURCE_CASES:
            with self.subTest(what):
                sources = self.real_sources()
                changed = change(sources[key])
                self.assertNotEqual(changed, sources[key], "the case changed nothing")
                sources[key] = changed
                with tempfile.TemporaryDirectory() as d:
                    run = self.generate(d, sources)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn(message, run.stderr)
                    self.assertFalse(os.path.exists(os.path.join(d, "ja.hs")), "a refused source still wrote the help")

    def test_an_example_block_becomes_the_sample_of_both_languages(self):
        sources = self.real_sources()
        sources["texts"] = in_section(sources["texts"], "zuvo_gcopy2", "Status: 0\n\n",
                                      "Status: 0\n\n```hsp\n; key 0\nzuvo_gcopy2 0\n```\n\n```\ncall zuvo_gcopy2 0\n```\n\n")
        with tempfile.TemporaryDirectory() as d:
            run = self.generate(d, sources)
            self.assertEqual(run.returncode, 0, run.stderr)
            for lang in ("en", "ja"):
                with open(os.path.join(d, lang + ".hs"), encoding="utf-8", newline="") as f:
                    written = f.read()
                entry = written[written.index("%index\r\nzuvo_gcopy2\r\n"):]
                entry = entry[:entry.index("%index", 1)]
                # Indented, so that the editor reads the script's comment as a line of the sample.
                self.assertIn("%sample\r\n\t; key 0\r\n\tzuvo_gcopy2 0\r\n", entry)
                self.assertNotIn("call zuvo_gcopy2", entry)
                self.assertEqual(self.check_file(os.path.join(d, lang + ".hs")).returncode, 0)

    def test_faulty_files_are_found(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(self.generate(d, self.real_sources()).returncode, 0)
            with open(os.path.join(d, "en.hs"), encoding="utf-8", newline="") as f:
                written = f.read()
            for what, change, message in FILE_CASES:
                with self.subTest(what):
                    changed = change(written)
                    self.assertNotEqual(changed, written, "the case changed nothing")
                    path = os.path.join(d, "changed.hs")
                    with open(path, "w", encoding="utf-8", newline="") as f:
                        f.write(changed)
                    check = self.check_file(path)
                    self.assertEqual(check.returncode, 1, check.stdout)
                    self.assertIn(message, check.stdout)


if __name__ == "__main__":
    unittest.main()
