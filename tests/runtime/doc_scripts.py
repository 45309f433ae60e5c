#!/usr/bin/env python3
"""doc_scripts.py -- every script block of the documentation, run as a game maker pastes it.

    doc_scripts.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                   --qvtool qvtool.exe --null-audio ALSA.conf --work FOLDER
                   [--display-file FILE] [--timeout S] [--reversed]
                   DOCUMENT.md...

Every block fenced as ```hsp in each document is taken verbatim. Each one compiles on its
own (with `#include "quorvel.as"` in front where the block lacks it) with no warning;
then every block of a document runs in one script of the runtime, one after the other,
with only this around them: an error trap before the first (a block cannot trap its own
errors; an untrapped one waits in a message box for ever), and after each block the
checks of doc_checks.py that say what its text promises it draws, then the log and END
after the last. A block with no checks there is a failure: every block must show that it
does what it says. The plug-in's trace is on for the run, for the checks of its lines.
Each block must stand alone, as it does when pasted into a new script: the blocks of a
document share one run, so --reversed runs them last to first, and a block that leans on
what an earlier one left (a screen, a file, a slot) fails in one order or the other.

The files the blocks name (PCP pictures, a container, a pack, a WAVE file) are made here
by the project's own qvtool from pictures drawn by this script, and by sox.

Exit status 0 when every block compiled cleanly, ran and drew what it should.
"""

import argparse
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_checks  # noqa: E402
import hsp_run  # noqa: E402

FENCE = re.compile(r"^```hsp\s*$")

# Every run writes the plug-in's trace here (in its work folder), which "trace" checks read.
TRACE = "quorvel-trace.txt"


def extract_blocks(path):
    """The ```hsp blocks of a document: (section heading, first line number, lines)."""
    blocks = []
    heading = ""
    inside = None
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").split("\n"), 1):
        if inside is not None:
            if line.startswith("```"):
                blocks.append((heading, inside[0], inside[1]))
                inside = None
            else:
                inside[1].append(line)
        elif FENCE.match(line):
            inside = (number + 1, [])
        elif line.startswith("```"):
            inside = None
            # Other fenced blocks are skipped whole, so a "#" inside them is no heading.
            continue
        elif re.match(r"^#{1,3} ", line):
            heading = line.lstrip("#").strip()
    return blocks


# ---- Fixtures: art drawn here, turned into the plug-in's files by qvtool ---------------

def sprite_pixel(x, y):
    """A 32 x 32 sprite: index 0 around a diamond of index 12 with a band of index 4."""
    if abs(x - 15.5) + abs(y - 15.5) > 15:
        return 0
    return 4 if 14 <= y <= 17 else 12


def title_pixel(x, y):
    """A 320 x 240 title picture: eight bands of 40 columns, 16 to 23 above, 24 to 31 below."""
    return (16 if y < 120 else 24) + x // 40


def frame_pixel(frame):
    """Frame f of a 32 x 32 animation: index 40 + f inside the sprite's diamond, 0 around it."""
    return lambda x, y: 0 if sprite_pixel(x, y) == 0 else 40 + frame


def stage_pixel(x, y):
    """A 64 x 48 picture kept only in the pack: index 50 on the left half, 51 on the right."""
    return 50 if x < 32 else 51


def write_bmp(path, width, height, pixel):
    """An 8-bit BMP with a palette of distinct colours, rows bottom-up and padded to 4 bytes."""
    stride = (width + 3) // 4 * 4
    palette = b"".join(bytes(((i * 37) & 255, (i * 91) & 255, (i * 53) & 255, 0)) for i in range(256))
    rows = b"".join(bytes(pixel(x, y) for x in range(width)) + bytes(stride - width)
                    for y in reversed(range(height)))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    pathlib.Path(path).write_bytes(header + info + palette + rows)


def make_fixtures(folder, qvtool, env):
    folder = pathlib.Path(folder)
    art = folder / "art"
    art.mkdir(parents=True)
    write_bmp(art / "sprite.bmp", 32, 32, sprite_pixel)
    write_bmp(art / "title.bmp", 320, 240, title_pixel)
    write_bmp(art / "stage.bmp", 64, 48, stage_pixel)
    for f in range(3):
        write_bmp(art / ("frame%d.bmp" % f), 32, 32, frame_pixel(f))
    files = folder / "files"
    files.mkdir()

    def qvtool_run(*words):
        result = hsp_run.run_program(["wine", os.path.abspath(qvtool)] + list(words), cwd=folder, env=env,
                                     text=True, errors="replace", timeout=60)
        if result.returncode != 0:
            raise hsp_run.RunFailure("qvtool %s failed:\n%s" % (" ".join(words), result.stdout + result.stderr))

    qvtool_run("pcp", "encode", "-q", "-o", "files/", "art/sprite.bmp", "art/title.bmp", "art/stage.bmp")
    qvtool_run("qvx", "build", "-q", "-o", "files/anim.qvx", "art/frame0.bmp", "art/frame1.bmp", "art/frame2.bmp")
    # stage.pcp is only in the pack: a block that finds it reads the pack.
    qvtool_run("pack", "build", "-q", "-o", "files/data.dpm", "stage.pcp=files/stage.pcp")
    os.remove(files / "stage.pcp")
    subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "-c", "1", str(files / "jump.wav"),
                    "synth", "0.5", "sine", "660"], check=True, capture_output=True, timeout=60)
    return sorted(files.iterdir())


# ---- One document: its blocks compiled alone, then run together with their checks ------

def hsp_text(text):
    """A text as an interpreter string literal."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def check_lines(label, checks):
    """The interpreter lines that test what a block drew; each failure logs an ERROR line."""
    lines = []
    for check in checks:
        kind = check[0]
        if kind == "pixel":
            _, screen, x, y, want = check
            what = "pixel (%d, %d) of screen %d" % (x, y, screen)
            lines.append("gsel %d : mref qv_vram, 66 : qv_at = peek(qv_vram, (ginfo(27) - 1 - %d) * "
                         "((ginfo(26) + 3) / 4 * 4) + %d)" % (screen, y, x))
            lines.append("if qv_at != %d : qv_log += %s + qv_at + %s" % (
                want, hsp_text("ERROR %s: %s is " % (label, what)), hsp_text(", not %d\n" % want)))
        elif kind == "rgb":
            # A full-colour screen: three bytes a pixel, blue first.
            _, screen, x, y, (r, g, b) = check
            lines.append("gsel %d : mref qv_vram, 66 : qv_row = (ginfo(27) - 1 - %d) * ((ginfo(26) * 3 + 3) / 4 * 4)"
                         % (screen, y))
            lines.append("qv_at = peek(qv_vram, qv_row + %d) << 16 | peek(qv_vram, qv_row + %d) << 8 | "
                         "peek(qv_vram, qv_row + %d)" % (3 * x + 2, 3 * x + 1, 3 * x))
            want = r << 16 | g << 8 | b
            lines.append("if qv_at != %d : qv_log += %s + strf(\"%%06x\", qv_at) + %s" % (
                want, hsp_text("ERROR %s: pixel (%d, %d) of screen %d is " % (label, x, y, screen)),
                hsp_text(", not %06x\n" % want)))
        elif kind == "value":
            _, expression, want = check
            lines.append("if (%s) != (%s) : qv_log += %s + (%s) + %s" % (
                expression, want, hsp_text("ERROR %s: %s is " % (label, expression)), expression,
                hsp_text(", not %s\n" % want)))
        elif kind == "trace":
            continue  # read from the trace file once the script has run
        elif kind == "true":
            _, condition = check
            lines.append("if (%s) = 0 : qv_log += %s" % (condition, hsp_text("ERROR %s: not %s\n" % (label, condition))))
        else:
            raise ValueError("unknown check " + kind)
    return lines


def with_declarations(lines):
    return lines if any('#include "quorvel.as"' in l for l in lines) else ['#include "quorvel.as"'] + lines


def run_document(args, document, fixtures):
    stem = pathlib.Path(document).stem.lower().replace("-", "_")
    name = "doc_" + stem
    blocks = extract_blocks(document)
    if not blocks:
        return []
    checks = doc_checks.CHECKS.get(pathlib.Path(document).name, {})
    work = pathlib.Path(args.work) / name
    work.mkdir(parents=True)
    for f in fixtures:
        shutil.copyfile(f, work / f.name)
    shutil.copyfile(args.dll, work / "quorvel.dll")
    shutil.copyfile(args.declarations, work / "quorvel.as")

    problems = []
    # Each block alone: what a game maker who pastes it into a new script sees from the compiler.
    for i, (heading, first, lines) in enumerate(blocks):
        alone = "%s_%d" % (name, i)
        (work / (alone + ".hsp")).write_text("\n".join(with_declarations(lines)) + "\n", encoding="utf-8")
        try:
            hsp_run.compile_script(args.kit, work, alone)
        except hsp_run.RunFailure as e:
            problems.append("%s:%d (%s): %s" % (document, first, heading, e))
        if heading not in checks:
            problems.append("%s:%d (%s): no checks in doc_checks.py say what this block draws"
                            % (document, first, heading))
    if problems:
        raise hsp_run.RunFailure("\n".join(problems))

    # All of them in one run, each followed by its checks.
    script = ['#include "quorvel.as"', "sdim qv_log, 65536 : dim qv_vram, 1 : qv_at = 0 : qv_row = 0",
              "onerror goto *qv_oops"]
    origin = {}  # line of the whole script -> (document line, section)
    for heading, first, lines in (reversed(blocks) if args.reversed else blocks):
        label = "%s (%s)" % (pathlib.Path(document).name, heading)
        script.append("qv_log += %s" % hsp_text("block %s\n" % label))
        for k, line in enumerate(lines):
            script.append(line)
            origin[len(script)] = (first + k, heading)
        script += check_lines(label, checks[heading])
    log = name + ".log"
    traced = [(heading, check[1]) for heading, _, _ in blocks for check in checks[heading] if check[0] == "trace"]
    script += ['qv_log += "END\\n" : notesel qv_log : notesave %s : end' % hsp_text(log), "*qv_oops",
               'qv_log += "ERROR " + wparam + " line " + lparam + "\\n" : notesel qv_log : notesave %s : end'
               % hsp_text(log)]
    (work / (name + ".hsp")).write_text("\n".join(script) + "\n", encoding="utf-8")
    hsp_run.compile_script(args.kit, work, name)
    try:
        lines = hsp_run.run_script(args.kit, args.bits, work, name, args.timeout, args.display_file, log)
        trace = work / TRACE
        written = trace.read_text(errors="replace") if trace.exists() else ""
        missing = ["%s (%s): no trace line %s" % (document, heading, text) for heading, text in traced
                   if text not in written]
        if missing:
            raise hsp_run.RunFailure("\n".join(missing) + "\nthe trace:\n" + written)
        return lines
    except hsp_run.RunFailure as e:
        m = re.search(r"ERROR (\d+) line (\d+)", str(e))
        if m and int(m.group(2)) in origin:
            line, heading = origin[int(m.group(2))]
            raise hsp_run.RunFailure("%s:%d (%s) stops the script with error %s"
                                     % (document, line, heading, m.group(1)))
        if (work / log).exists():
            # Every check that failed, not only the first.
            failed = [l for l in (work / log).read_text(errors="replace").splitlines() if l.startswith("ERROR")]
            if failed:
                raise hsp_run.RunFailure("%s: the blocks ran, but did not draw what they say:\n  %s"
                                         % (document, "\n  ".join(failed)))
        raise


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("--kit", "--dll", "--declarations", "--qvtool", "--work"):
        p.add_argument(option, required=True)
    p.add_argument("--bits", type=int, choices=(32, 64), required=True)
    p.add_argument("--null-audio", required=True, help="an ALSA configuration with a null device")
    p.add_argument("--display-file")
    p.add_argument("--timeout", type=int, default=60)
    p.add_argument("--reversed", action="store_true", help="run each document's blocks last to first")
    p.add_argument("documents", nargs="+")
    a = p.parse_args(argv)

    # Sound plays into ALSA's null device, so the sound blocks need no sound card.
    os.environ["ALSA_CONFIG_PATH"] = os.path.abspath(a.null_audio)
    os.environ["QUORVEL_TRACE"] = TRACE
    work = pathlib.Path(a.work)
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    failed = False
    try:
        env = hsp_run.display_env(a.display_file)
        fixtures = make_fixtures(work / "fixtures", a.qvtool, env)
    except hsp_run.RunFailure as e:
        print("doc_scripts: " + str(e), file=sys.stderr)
        return 1
    for document in a.documents:
        try:
            lines = run_document(a, document, fixtures)
            ran = sum(l.startswith("block ") for l in lines)
            print("%s: %s" % (document, "%d blocks ran and drew what they say" % ran if ran else "no script block"))
        except hsp_run.RunFailure as e:
            print("doc_scripts: " + str(e), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
