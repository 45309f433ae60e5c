#!/usr/bin/env python3
"""effects_sample.py -- remakes the studio's built-in picture from effects_sample.qvs.

    effects_sample.py --qvhost CMD --qvtool CMD

qvhost draws the picture of effects_sample.qvs as an indexed PNG file, qvtool encodes it
as a PCP image (in the layout zuvo_PCPSaveA would choose), and the PNG file's palette is
written as a palette file of 256 entries, red, green, blue: effects_sample.pcp and
effects_sample.pal beside this script, which the build embeds in the page's module. Run it
after changing the picture, and commit both files.
"""
import argparse
import pathlib
import shlex
import shutil
import sys
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "samples"))
from build_samples import palette_of  # noqa: E402  (the samples' palettes are read alike)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--qvhost", required=True)
    p.add_argument("--qvtool", required=True)
    a = p.parse_args()
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        shutil.copyfile(HERE / "effects_sample.qvs", work / "effects_sample.qvs")
        subprocess.run(shlex.split(a.qvhost) + ["effects_sample.qvs"], cwd=work, check=True)
        subprocess.run(shlex.split(a.qvtool) + ["pcp", "encode", "--quiet", "-o", "effects_sample.pcp",
                                                 "effects_sample.png"], cwd=work, check=True)
        shutil.copyfile(work / "effects_sample.pcp", HERE / "effects_sample.pcp")
        (HERE / "effects_sample.pal").write_bytes(palette_of(work / "effects_sample.png"))


if __name__ == "__main__":
    main()
