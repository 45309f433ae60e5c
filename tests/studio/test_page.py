#!/usr/bin/env python3
"""test_page.py -- the studio page, opened from disk in headless Chromium and used
through its file inputs and drop zones: every command it runs is run again through the
native qvtool on the same files, and what both print, the statuses and every file the
page offers for download must agree byte for byte. The inputs are the test data's art,
files made from it by the native qvtool and ImageMagick, and damaged copies of them."""
import argparse
import pathlib
import shutil
import struct
import subprocess
import sys
import unittest
import wave

ARGS = None
FIX = None  # the folder of inputs


def qvtool(*args, cwd=None):
    return subprocess.run([str(ARGS.qvtool), *map(str, args)], cwd=cwd or FIX, capture_output=True, check=True)


def write_dpmx(path, entries, data):
    """A DPMX pack laid out as the older writer lays it out; `entries` are (name, offset,
    length) with offsets into `data`."""
    head = b"DPMX" + struct.pack("<iii", 16 + 32 * len(entries), len(entries), 0)
    table = b"".join(name.encode().ljust(16, b"\0")[:16] + b"\xff\xff\xff\xff" + bytes(4) + struct.pack("<ii", off, n)[:8]
                     for name, off, n in entries)
    path.write_bytes(head + table + data)


def make_fixtures(folder):
    """Every input of the tests, in one folder."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    scripts = ARGS.source / "tests" / "scripts"
    shutil.copyfile(scripts / "qvtool_title.png", folder / "title.png")
    for i in range(3):
        shutil.copyfile(scripts / f"qvtool_walk{i}.png", folder / f"walk{i}.png")
    shutil.copyfile(scripts / "qvtool_walk.qvx", folder / "walk.qvx")
    shutil.copyfile(scripts / "qvtool_title.pcp", folder / "given.pcp")
    shutil.copyfile(ARGS.source / "tests" / "regress" / "sound" / "format_of_17_bytes.wav", folder / "short17.wav")

    def magick(*args):
        subprocess.run(["convert", *map(str, args)], cwd=folder, check=True, capture_output=True)

    magick("title.png", "BMP3:title.bmp")
    magick("title.png", "title.gif")
    magick("title.png", "-type", "palette", "title.pcx")
    magick("title.png", "PNG24:full.png")
    magick("title.png", "-type", "TrueColor", "BMP3:full.bmp")
    magick("walk0.png", "walk1.png", "walk2.png", "walk.gif")
    magick("-size", "8x8", "xc:none", "-fill", "red", "-draw", "rectangle 2,2 5,5", "PNG32:sprite.png")

    with wave.open(str(folder / "tone.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(11025)
        w.writeframes(bytes((i * 7) & 0xFF for i in range(300)))
    qvtool("wave", "scramble", "-q", "-o", "tone.snd", "tone.wav")

    qvtool("pcp", "encode", "-q", "-o", "title.pcp", "title.png")
    qvtool("pcp", "encode", "-q", "-l", "QV01", "-o", "title-columns.pcp", "title.png")
    qvtool("pcp", "encode", "-q", "-l", "QV10", "-r", "walk0.png", "-o", "walk1-diff.pcp", "walk1.png")
    qvtool("qvx", "build", "-q", "--diff", "-o", "walk-diff.qvx", "walk0.png", "walk1.png", "walk2.png")
    (folder / "se").mkdir()
    shutil.copyfile(folder / "tone.wav", folder / "se" / "jump.wav")
    qvtool("pack", "build", "-q", "-o", "game.dpm", "title.pcp", "se/jump.wav")
    qvtool("pack", "build", "-q", "--format", "dpmx", "-o", "old.dpm", "title.pcp", "tone.wav")
    (folder / "stub.bin").write_bytes(b"MZ" + bytes(1022))
    qvtool("pack", "build", "-q", "-o", "built.exe", "--behind", "stub.bin", "title.pcp")
    shutil.copyfile(folder / "title.pcp", folder / "Title.PCP")
    pcp = (folder / "title.pcp").read_bytes()
    # Entries a script never reads: capital letters, and a name an earlier entry has.
    write_dpmx(folder / "marked.dpm", [("title.pcp", 0, len(pcp)), ("Other.pcp", 0, len(pcp)), ("title.pcp", 0, 4)], pcp)

    # Names a command line would misread: an option, a pattern's percent sign, NAME=FILE.
    shutil.copyfile(folder / "title.pcp", folder / "-q.pcp")
    shutil.copyfile(folder / "walk.qvx", folder / "50%d.qvx")
    shutil.copyfile(folder / "tone.wav", folder / "a=b.wav")
    shutil.copyfile(folder / "title.pcp", folder / "it's mine.pcp")

    # A DPM2 pack whose second entry (se/jump.wav) is marked encrypted.
    dpm2 = bytearray((folder / "game.dpm").read_bytes())
    dpm2[32 + 32:32 + 34] = struct.pack("<H", 1 | 2)
    (folder / "sealed.dpm").write_bytes(bytes(dpm2))

    # Damaged files: cut short, and a header field that claims what the file does not hold.
    (folder / "cut.pcp").write_bytes(pcp[:40])
    (folder / "cut.qvx").write_bytes((folder / "walk.qvx").read_bytes()[:30])
    dpm2 = bytearray((folder / "game.dpm").read_bytes())
    dpm2[4:8] = struct.pack("<i", 0x7FFFFFF)
    (folder / "count.dpm").write_bytes(bytes(dpm2))
    (folder / "cut.wav").write_bytes((folder / "tone.wav").read_bytes()[:50])
    (folder / "empty.bin").write_bytes(b"")
    (folder / "text.txt").write_text("no file the plug-in reads\n")


class StudioTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import page
        cls.page_module = page
        cls.driver = page.browser()
        cls.page = page.Page(cls.driver, ARGS.page.resolve().as_uri())

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def agree_with_native(self, result, inputs):
        """The page's runs and downloads against the native qvtool's, for `inputs` ({path in
        the folder: file}). Returns the native runs."""
        native, written = self.page_module.native_runs(ARGS.qvtool, inputs, result.runs)
        self.assertTrue(result.runs, "the page ran nothing")
        for mine, theirs in zip(result.runs, native):
            with self.subTest(args=mine.args):
                self.assertEqual(mine.status, theirs.status)
                self.assertEqual(mine.out, theirs.out)
                self.assertEqual(mine.err, theirs.err)
        self.assertEqual(sorted(result.downloads), sorted(written), "the page offers what qvtool wrote")
        for path, data in written.items():
            self.assertEqual(result.downloads[path], data, path)
        return native

    def inspect_one(self, name, palette=None):
        results = self.page.inspect([FIX / name], palette=palette and FIX / palette)
        self.assertEqual(len(results), 1)
        inputs = {name: FIX / name}
        if palette:
            inputs["palette/" + palette] = FIX / palette
        return results[0], inputs

    def test_look_inside_every_kind(self):
        # (file, kind the page names, files it must offer at least)
        cases = [
            ("title.pcp", "pcp", ["picture/title.png"]),
            ("given.pcp", "pcp", ["picture/given.png"]),
            ("title-columns.pcp", "pcp", ["picture/title-columns.png"]),
            ("walk.qvx", "qvx", ["members/walk-00.pcp", "frames/walk-02.png"]),
            ("walk-diff.qvx", "qvx", ["members/walk-diff-02.pcp", "frames/walk-diff-00.png"]),
            ("game.dpm", "dpm2", ["members/title.pcp", "members/se/jump.wav"]),
            ("old.dpm", "dpmx", ["members/title.pcp", "members/tone.wav"]),
            ("built.exe", "unknown", ["members/title.pcp"]),
            ("tone.wav", "wave", []),
            ("tone.snd", "wave", ["tone-plain.wav"]),
            ("title.gif", "picture", []),
        ]
        results = self.page.inspect([FIX / c[0] for c in cases])
        by_name = {r.file: r for r in results}
        self.assertEqual(sorted(by_name), sorted(c[0] for c in cases))
        for name, kind, offered in cases:
            with self.subTest(file=name):
                r = by_name[name]
                self.assertEqual(r.kind, kind)
                if kind == "picture":
                    self.assertEqual(r.runs, [])
                    self.assertEqual(len(r.palettes), 1, "a picture shows its palette")
                    continue
                self.agree_with_native(r, {name: FIX / name})
                self.assertTrue(all(run.status == 0 for run in r.runs), [(x.args, x.err) for x in r.runs])
                for path in offered:
                    self.assertIn(path, r.downloads)
        # The plain WAVE file the page unscrambles is the one that was scrambled.
        self.assertEqual(by_name["tone.snd"].downloads["tone-plain.wav"], (FIX / "tone.wav").read_bytes())

    def test_pictures_and_palette_are_shown(self):
        r, inputs = self.inspect_one("walk.qvx", palette="title.png")
        self.agree_with_native(r, inputs)
        images = self.driver.find_elements("css selector", "#inspect-results .pictures img")
        self.assertEqual(len(images), 3)
        for img in images:
            width = self.driver.execute_script("return arguments[0].naturalWidth", img)
            self.assertEqual(width, 16, "each frame is drawn from the PNG qvtool wrote")
        # The palette swatch holds the colours of the palette file given.
        png = subprocess.run(["convert", FIX / "title.png", "-unique-colors", "-depth", "8", "txt:-"],
                             capture_output=True, text=True, check=True).stdout
        shown = set(r.palettes[0])
        self.assertGreater(len(shown), 1)
        for line in png.splitlines()[1:]:
            rgb = tuple(int(v) for v in line.split("(")[1].split(")")[0].split(",")[:3])
            self.assertIn(rgb, shown)

    def test_a_palette_picked_later_redraws_the_pictures(self):
        self.page.inspect([FIX / "title.pcp"])
        r = self.page.pick_palette(FIX / "title.png")[0]
        self.agree_with_native(r, {"title.pcp": FIX / "title.pcp", "palette/title.png": FIX / "title.png"})
        self.assertIn("-p", r.runs[1].args)
        # With the picture's own palette, the round trip gives back the picture's pixels.
        (ARGS.scratch / "back.png").write_bytes(r.downloads["picture/title.png"])
        same = subprocess.run(["compare", "-metric", "AE", ARGS.scratch / "back.png", FIX / "title.png", "null:"],
                              capture_output=True, text=True)
        self.assertEqual(same.stderr.strip(), "0")

    def test_damaged_files_show_offset_and_reason(self):
        # (file, refused: qvtool's status is not 0; otherwise it warns of what it leaves out)
        cases = [("cut.pcp", True), ("cut.qvx", True), ("count.dpm", True), ("short17.wav", True),
                 ("walk1-diff.pcp", True), ("cut.wav", False), ("empty.bin", True), ("text.txt", True)]
        for name, refused in cases:
            with self.subTest(file=name):
                r, inputs = self.inspect_one(name)
                native = self.agree_with_native(r, inputs)
                self.assertEqual(any(run.status != 0 for run in native), refused, r.text)
                self.assertRegex(r.text, r"offset \d+|reference|no DPMX or DPM2 pack", "the place and the reason are shown")
                if refused:
                    self.assertIn("exit status", r.text)
                else:
                    self.assertIn("warning", r.text)

    def test_entries_a_script_never_reads_are_marked_and_offered(self):
        r, inputs = self.inspect_one("marked.dpm")
        self.agree_with_native(r, inputs)
        listing = "\n".join(r.runs[0].out)
        self.assertIn("capital letters", listing)
        self.assertIn("has the same name", listing)
        # Marked beside the files, and still offered, as qvtool extracts them; the entry
        # of a name an earlier entry has is listed without a file of its own.
        self.assertIn("members/Other.pcp", r.downloads)
        self.assertIn("Other.pcp — never found: capital letters in the stored name", r.text)
        self.assertIn("title.pcp — never found: entry 0 has the same name", r.text)
        self.assertNotIn("title.pcp — never found: capital", r.text)

    def test_an_entry_qvtool_leaves_out_is_listed_with_why(self):
        r, inputs = self.inspect_one("sealed.dpm")
        self.agree_with_native(r, inputs)
        self.assertEqual(sorted(r.downloads), ["members/title.pcp"])
        self.assertIn("se/jump.wav — encrypted", r.text)
        self.assertEqual(r.downloads["members/title.pcp"], (FIX / "title.pcp").read_bytes())

    def test_convert(self):
        # (files, target, options, expected status of every run, files made)
        cases = [
            (["title.png", "title.bmp", "title.gif", "title.pcx"], "pcp", {}, 0,
             ["out/title-png.pcp", "out/title-bmp.pcp", "out/title-gif.pcp", "out/title-pcx.pcp"]),
            (["full.png"], "pcp", {}, 1, []),
            (["full.png", "full.bmp"], "pcp", {"palette": "title.png"}, 0, ["out/full-png.pcp", "out/full-bmp.pcp"]),
            (["full.png"], "pcp", {"palette": "title.png", "dither": True}, 0, ["out/full.pcp"]),
            (["sprite.png"], "pcp", {"palette": "title.png", "key": "0"}, 0, ["out/sprite.pcp"]),
            (["sprite.png"], "pcp", {"palette": "title.png", "key": "300"}, 2, []),
            (["walk1.png"], "pcp", {"layout": "QV10", "reference": "walk0.png"}, 0, ["out/walk1.pcp"]),
            (["walk2.png", "walk0.png", "walk1.png"], "qvx", {"name": "walk"}, 0, ["out/walk.qvx"]),
            (["walk0.png", "walk1.png", "walk2.png"], "qvx", {"diff": True}, 0, ["out/out.qvx"]),
            (["walk.gif"], "qvx", {"name": "gif"}, 0, ["out/gif.qvx"]),
            (["title.pcp", "tone.wav"], "dpm2", {"name": "data"}, 0, ["out/data.dpm"]),
            (["Title.PCP", "tone.wav"], "dpmx", {}, 1, []),
            (["Title.PCP", "tone.wav"], "dpmx", {"lower_case": True}, 0, ["out/out.dpm"]),
        ]
        for files, target, options, status, made in cases:
            with self.subTest(files=files, target=target, options=options):
                paths = {k: FIX / options[k] for k in ("palette", "reference") if k in options}
                results = self.page.convert([FIX / f for f in files], target, **{**options, **paths})
                self.assertEqual(len(results), 1)
                r = results[0]
                inputs = {f: FIX / f for f in files}
                for k, folder in (("palette", "palette"), ("reference", "reference")):
                    if k in options:
                        inputs[f"{folder}/{options[k]}"] = FIX / options[k]
                self.agree_with_native(r, inputs)
                self.assertEqual({run.status for run in r.runs}, {status}, r.text)
                # Every option chosen reaches the command as qvtool's own.
                flags = {"palette": lambda v: ["-p", f"palette/{v}"], "reference": lambda v: ["-r", f"reference/{v}"],
                         "dither": lambda v: ["--dither"], "key": lambda v: ["-k", v], "layout": lambda v: ["-l", v],
                         "diff": lambda v: ["--diff"], "lower_case": lambda v: ["--lower-case"],
                         "name": lambda v: [f"out/{v}.{'qvx' if target == 'qvx' else 'dpm'}"]}
                for option, value in options.items():
                    words = flags[option](value)
                    for run in r.runs:
                        self.assertTrue(any(run.args[i:i + len(words)] == words for i in range(len(run.args))),
                                        (option, run.args))
                for path in made:
                    self.assertIn(path, r.downloads)
                if status != 0:
                    self.assertIn("Nothing was written", r.text)
                    self.assertTrue(any(run.err for run in r.runs), "a refusal says why")

    def test_names_are_files_never_options_or_patterns(self):
        results = self.page.inspect([FIX / "-q.pcp", FIX / "50%d.qvx", FIX / "it's mine.pcp"])
        by_name = {r.file: r for r in results}
        # The command shown is one a shell runs as it ran.
        self.assertIn("$ qvtool pcp info -- 'it'\\''s mine.pcp'", by_name["it's mine.pcp"].text)
        for name, offered in (("-q.pcp", "picture/-q.png"), ("50%d.qvx", "members/50%d-02.pcp"),
                              ("it's mine.pcp", "picture/it's mine.png")):
            with self.subTest(file=name):
                r = by_name[name]
                self.agree_with_native(r, {name: FIX / name})
                self.assertIn(offered, r.downloads)
        r = self.page.convert([FIX / "a=b.wav", FIX / "title.pcp"], "dpm2")[0]
        self.agree_with_native(r, {"title.pcp": FIX / "title.pcp"})
        self.assertEqual(r.runs[0].args[-1:], ["title.pcp"])
        self.assertIn('a=b.wav: a member name cannot hold "="', r.text)

    def test_a_folder_becomes_a_pack_of_its_files_with_their_folders(self):
        folder = ARGS.scratch / "game"
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "se").mkdir(parents=True)
        shutil.copyfile(FIX / "title.pcp", folder / "title.pcp")
        shutil.copyfile(FIX / "tone.wav", folder / "se" / "jump.wav")
        r = self.page.convert([folder], "dpm2", name="game", input_id="convert-folder")[0]
        self.agree_with_native(r, {"title.pcp": folder / "title.pcp", "se/jump.wav": folder / "se" / "jump.wav"})
        self.assertEqual(r.runs[0].args[-2:], ["se/jump.wav", "title.pcp"])
        # The sound keeps its folder in the pack, where a script finds it as se/jump.wav.
        (ARGS.scratch / "folder.dpm").write_bytes(r.downloads["out/game.dpm"])
        listing = subprocess.run([str(ARGS.qvtool), "pack", "list", ARGS.scratch / "folder.dpm"],
                                 capture_output=True, check=True, text=True).stdout
        self.assertIn("se/jump.wav", listing)

    def test_frames_go_in_name_order(self):
        r = self.page.convert([FIX / "walk2.png", FIX / "walk0.png", FIX / "walk1.png"], "qvx")[0]
        self.assertEqual(r.runs[0].args[-3:], ["walk0.png", "walk1.png", "walk2.png"])

    def test_dropped_files(self):
        before = self.page.drop("inspect-drop", [FIX / "title.pcp", FIX / "game.dpm"], unreadable=["art"])
        self.page.wait_done(before)
        results = self.page.results("inspect-results")
        self.assertIn("art: the browser could not read it", self.driver.find_element("id", "inspect-results").text)
        self.assertEqual([r.kind for r in results], ["dpm2", "pcp"])
        for r in results:
            self.agree_with_native(r, {r.file: FIX / r.file})
        before = self.page.drop("convert-drop", [FIX / "title.gif"])
        self.page.wait_done(before)
        before = self.page.finished()
        self.driver.execute_script("document.querySelector('input[name=convert-target][value=pcp]').checked = true;"
                                   "for (const id of ['convert-palette', 'convert-reference']) document.getElementById(id).value = '';"
                                   "document.getElementById('convert-key').value = '';"
                                   "document.getElementById('convert-layout').value = '';"
                                   "document.getElementById('convert-dither').checked = false;")
        self.driver.find_element("id", "convert-run").click()
        self.page.wait_done(before)
        r = self.page.results("convert-results")[0]
        self.agree_with_native(r, {"title.gif": FIX / "title.gif"})
        self.assertIn("out/title.pcp", r.downloads)

    def test_the_page_needs_nothing_beside_it(self):
        html = ARGS.page.read_text(encoding="utf-8")
        self.assertNotRegex(html, r"<script[^>]+src=|<link[^>]+href=|https?://(?!www\.w3\.org)")
        # Opened and used, it fetched nothing.
        self.page.inspect([FIX / "title.pcp"])
        fetched = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !n.startsWith('blob:'))")
        self.assertEqual(fetched, [])

    def test_a_gif_gives_every_frame(self):
        r = self.page.convert([FIX / "walk.gif"], "qvx")[0]
        self.agree_with_native(r, {"walk.gif": FIX / "walk.gif"})
        listed = self.page.inspect([FIX / "walk.gif"])
        self.assertEqual(listed[0].kind, "picture")
        (ARGS.scratch / "gif.qvx").write_bytes(r.downloads["out/out.qvx"])
        members = subprocess.run([str(ARGS.qvtool), "qvx", "list", ARGS.scratch / "gif.qvx"],
                                 capture_output=True, check=True).stdout.decode()
        self.assertIn("3 members", members)


def main():
    global ARGS, FIX
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--page", required=True, type=pathlib.Path)
    p.add_argument("--qvtool", required=True, type=pathlib.Path)
    p.add_argument("--source", required=True, type=pathlib.Path)
    p.add_argument("--scratch", required=True, type=pathlib.Path)
    ARGS, rest = p.parse_known_args()
    sys.path.insert(0, str(pathlib.Path(__file__).parent))
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("skipped: no selenium for this Python (Debian's python3-selenium)")
        return 77
    import page
    for program in (page.CHROMIUM, page.CHROMEDRIVER):
        if not pathlib.Path(program).exists():
            print(f"skipped: no {program} (Debian's chromium and chromium-driver)")
            return 77
    FIX = ARGS.scratch / "in"
    make_fixtures(FIX)
    run = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False)
    return 0 if run.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
