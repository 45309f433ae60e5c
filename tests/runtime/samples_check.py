#!/usr/bin/env python3
"""samples_check.py -- runs one of the samples in the interpreter's runtime by itself and
checks its key screens.

    samples_check.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                     --samples FOLDER --work FOLDER [--display-file FILE] [--timeout S]
                     (--frames N | --demo FILE)
                     [--qvhost PROGRAM [--emulator PROGRAM] --expect SCRIPT.qvs]
                     [--hashes FILE]
                     NAME

FOLDER holds the samples as the build makes them (sample/quorvel/). The work folder gets
all of it, the DLL and the declarations, and either autorun.txt holding N (the samples
then run N frames by themselves) or FILE as NAME_demo.txt (the game then plays that recorded
input). NAME.hsp must compile with no warning and run to its end with no error (its
NAME.log ends with END). Every key screen it saved, NAME_<id>.raw (the pixel memory, rows
bottom-up and padded), must then equal expected_<id>.raw that the qvhost script writes
with the same calls on the same pictures, or the SHA-256 digest listed for NAME_<id>.raw
in the hashes file (for screens that depend on the input the test feeds). Every screen
the sample saved is checked, and every one the script or the list names must be there.
"""

import argparse
import hashlib
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import hsp_run  # noqa: E402


def hashes_for(path, name):
    """The digests the list gives for NAME's screens: {file name: hex digest}."""
    wanted = {}
    for line in pathlib.Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if len(line) == 2 and line[0].startswith(name + "_"):
            wanted[line[0]] = line[1]
    return wanted


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    hsp_run.add_runtime_arguments(p)
    p.add_argument("--samples", required=True, type=pathlib.Path)
    p.add_argument("--work", required=True, type=pathlib.Path)
    p.add_argument("--timeout", type=int, default=60)
    p.add_argument("--frames", type=int)
    p.add_argument("--demo", type=pathlib.Path)
    p.add_argument("--qvhost")
    p.add_argument("--emulator")
    p.add_argument("--expect", type=pathlib.Path)
    p.add_argument("--log-line", action="append", default=[],
                   help="a line the sample's log must hold (may be given again)")
    p.add_argument("--hashes", type=pathlib.Path)
    p.add_argument("name")
    a = p.parse_args(argv)
    if (a.frames is None) == (a.demo is None):
        p.error("give --frames or --demo")

    script = a.samples / (a.name + ".hsp")
    try:
        if not script.exists():
            raise hsp_run.RunFailure("%s is missing: build the target samples first" % script)
        others = [f for f in sorted(a.samples.iterdir()) if f != script]
        work = hsp_run.prepare(a.work, script, others, a.dll, a.declarations)
        if a.frames is not None:
            (work / "autorun.txt").write_text("%d\n" % a.frames)
        else:
            shutil.copyfile(a.demo, work / (a.name + "_demo.txt"))
        hsp_run.compile_script(a.kit, work, a.name)
        lines = hsp_run.run_script(a.kit, a.bits, work, a.name, a.timeout, a.display_file)
        print("\n".join(lines))
        missing = [l for l in a.log_line if l not in lines]
        if missing:
            raise hsp_run.RunFailure("%s's log lacks the line(s): %s"
                                     % (a.name, "; ".join(missing)))

        shots = {f.name for f in work.glob(a.name + "_*.raw")}
        wanted = {}
        if a.expect:
            shutil.copyfile(a.expect, work / a.expect.name)
            cmd = ([a.emulator] if a.emulator else []) + [a.qvhost, a.expect.name]
            result = hsp_run.run_program(cmd, cwd=work, text=True, errors="replace", timeout=a.timeout)
            if result.returncode != 0:
                raise hsp_run.RunFailure("qvhost %s failed (%d):\n%s%s" % (
                    a.expect.name, result.returncode, result.stdout, result.stderr))
            for f in work.glob("expected_*.raw"):
                wanted[a.name + f.name[len("expected"):]] = ("qvhost", f.read_bytes())
        if a.hashes:
            for shot, digest in hashes_for(a.hashes, a.name).items():
                wanted[shot] = ("hash", digest)
        if not wanted:
            raise hsp_run.RunFailure("nothing to compare %s's screens with" % a.name)
        faults = []
        for shot in sorted(shots | set(wanted)):
            if shot not in shots:
                faults.append("%s saved no %s" % (a.name, shot))
                continue
            if shot not in wanted:
                faults.append("%s saved %s, which nothing checks" % (a.name, shot))
                continue
            got = (work / shot).read_bytes()
            kind, want = wanted[shot]
            if kind == "qvhost" and got != want:
                differ = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                              min(len(got), len(want)))
                faults.append("%s differs from qvhost's screen (%d and %d bytes, first "
                              "difference at byte %d)" % (shot, len(got), len(want), differ))
            elif kind == "hash" and hashlib.sha256(got).hexdigest() != want:
                faults.append("%s has digest %s, the list says %s"
                              % (shot, hashlib.sha256(got).hexdigest(), want))
            else:
                print("%s: the same as %s" % (shot, "qvhost's" if kind == "qvhost" else "the listed digest"))
        if faults:
            raise hsp_run.RunFailure("\n  ".join(faults))
    except (hsp_run.RunFailure, subprocess.TimeoutExpired) as e:
        print("samples_check: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
