#!/usr/bin/env python3
"""build_samples.py -- makes the runnable samples folder from the project's own sources.

    build_samples.py --source SAMPLES --out FOLDER --work WORK --qvhost CMD --qvtool CMD
                     --sox SOX

SAMPLES is samples/ of the source tree; FOLDER (made afresh) receives the scripts and
their include file (with Windows line ends), the README, and every picture, container,
pack and sound they read, made in WORK (also made afresh): qvhost draws the art of
art.qvs, qvtool encodes it (PCP images, a QVX container of difference frames, the game's
DPM2 pack, a scrambled sound), sox writes the sounds, and the palette the art was drawn
with is written as quorvel.pal (256 x red, green, blue). CMD is a program, with the
emulator that runs it in front where there is one ("wine-run.sh qvtool.exe"); the tools
run in WORK, with relative names.
"""

import argparse
import pathlib
import shlex
import shutil
import struct
import subprocess
import sys

# The sounds: name, sox effects. 8-bit mono at 22050 Hz, no dither, so every build
# writes the same bytes.
SOUNDS = (
    ("coin.wav", "synth 0.18 square 988-1976 fade 0 0.18 0.08 vol 0.5"),
    ("jump.wav", "synth 0.22 sine 330-990 fade 0 0.22 0.1"),
    ("chime.wav", "synth 0.6 pluck C5 fade 0 0.6 0.4"),
)
# What the game reads from its pack, and what the other samples read as loose files.
PACKED = ("title.pcp", "field.pcp", "robo.pcp", "walk.qvx", "coin.wav", "jump.wav")
LOOSE = ("stage.pcp", "sheet.pcp", "field.pcp", "walk.qvx", "coin.wav", "jump.wav", "chime.snd",
         "game.dpm", "quorvel.pal")


def run(cmd, cwd, *args):
    full = shlex.split(cmd) + list(args)
    result = subprocess.run(full, cwd=cwd, capture_output=True, text=True, errors="replace")
    if result.returncode != 0:
        sys.exit("build_samples: %s failed (%d):\n%s%s"
                 % (" ".join(full), result.returncode, result.stdout, result.stderr))


def palette_of(png):
    """The PLTE chunk of an indexed PNG file, filled to 256 colours."""
    data = png.read_bytes()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            colours = data[at + 8:at + 8 + length]
            return colours + bytes(768 - len(colours))
        at += 12 + length
    sys.exit("build_samples: %s has no palette" % png)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--source", required=True, type=pathlib.Path)
    p.add_argument("--out", required=True, type=pathlib.Path)
    p.add_argument("--work", required=True, type=pathlib.Path)
    p.add_argument("--qvhost", required=True)
    p.add_argument("--qvtool", required=True)
    p.add_argument("--sox", required=True)
    a = p.parse_args(argv)

    if a.work.exists():
        shutil.rmtree(a.work)
    a.work.mkdir(parents=True)
    shutil.copyfile(a.source / "art.qvs", a.work / "art.qvs")
    run(a.qvhost, a.work, "art.qvs")
    w = a.work
    run(a.qvtool, w, "pcp", "encode", "--quiet", "stage.png", "sheet.png", "title.png", "field.png")
    shutil.copyfile(w / "sheet.pcp", w / "robo.pcp")
    run(a.qvtool, w, "qvx", "build", "--quiet", "--diff", "-o", "walk.qvx",
        "walk0.png", "walk1.png", "walk2.png")
    for name, effects in SOUNDS:
        run(a.sox, w, "-R", "-D", "-n", "-r", "22050", "-b", "8", "-c", "1", name, *effects.split())
    run(a.qvtool, w, "wave", "scramble", "--quiet", "-o", "chime.snd", "chime.wav")
    run(a.qvtool, w, "pack", "build", "--quiet", "-o", "game.dpm", *PACKED)
    (w / "quorvel.pal").write_bytes(palette_of(w / "stage.png"))

    if a.out.exists():
        shutil.rmtree(a.out)
    a.out.mkdir(parents=True)
    for name in LOOSE:
        shutil.copyfile(w / name, a.out / name)
    # Scripts with Windows line ends, as the interpreter's editor and quorvel.as have them.
    for f in sorted(a.source.glob("*.hsp")) + [a.source / "sample.as"]:
        text = f.read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        (a.out / f.name).write_bytes(text)
    shutil.copyfile(a.source / "README.md", a.out / "README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
