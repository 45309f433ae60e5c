#!/usr/bin/env python3
"""game_shipped.py -- ROBO COIN shipped as one executable, by the steps samples/README.md gives.

    game_shipped.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                    --samples SAMPLES_FOLDER --readme samples/README.md --qvtool qvtool.exe
                    [--emulator PROGRAM] --demo game_demo.txt --hashes samples.sha256
                    --work FOLDER [--display-file FILE]

1. game.hsp, sample.as and quorvel.pal are copied into a folder, and qvtool extracts the
   members of game.dpm beside them (game.dpm itself stays out).
2. The #pack lines of the README's shipping section go at the top of game.hsp, and the
   kit's exe builder (make_exe.hsp, 32-bit runtime) makes game.exe on the runtime of this
   build's width.
3. game.exe runs alone in an empty folder with quorvel.dll and the recorded keys beside it:
   it must run to its end, open its sound device, and draw the same screens as the sample
   run from its folder (the digests the list gives for the game).
"""

import argparse
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import hsp_run  # noqa: E402
from samples_check import hashes_for  # noqa: E402
from game_pack import windows_path  # noqa: E402


def readme_pack_lines(readme):
    """The lines of the first code block of the README's shipping section."""
    text = pathlib.Path(readme).read_text()
    start = text.find("## Shipping the game as one executable")
    if start < 0:
        raise hsp_run.RunFailure("%s has no section on shipping the game" % readme)
    block = re.search(r"```[^\n]*\n(.*?)```", text[start:], re.S)
    if not block:
        raise hsp_run.RunFailure("the shipping section of %s shows no #pack lines" % readme)
    lines = [l.strip() for l in block.group(1).splitlines() if l.strip()]
    if not lines or not all(l.startswith(("#pack", "#epack")) for l in lines):
        raise hsp_run.RunFailure("the shipping block of %s holds more than #pack lines:\n  %s"
                                 % (readme, "\n  ".join(lines)))
    return lines


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("--kit", "--dll", "--declarations", "--qvtool", "--demo", "--hashes"):
        p.add_argument(name, required=True)
    p.add_argument("--bits", type=int, choices=(32, 64), required=True)
    p.add_argument("--samples", required=True, type=pathlib.Path)
    p.add_argument("--readme", required=True, type=pathlib.Path)
    p.add_argument("--work", required=True, type=pathlib.Path)
    p.add_argument("--emulator")
    p.add_argument("--display-file")
    a = p.parse_args(argv)
    kit = pathlib.Path(a.kit)
    try:
        pack_lines = readme_pack_lines(a.readme)
        # 1. The game's folder: the script, what it includes and reads, the pack's members.
        build = hsp_run.prepare(a.work / "build", a.samples / "game.hsp",
                                [a.samples / "sample.as", a.samples / "quorvel.pal",
                                 a.samples / "game.dpm"], declarations=a.declarations)
        cmd = ([a.emulator] if a.emulator else []) + [a.qvtool, "pack", "extract", "-q", "game.dpm"]
        result = subprocess.run(cmd, cwd=build, env=hsp_run.display_env(a.display_file),
                                capture_output=True, text=True, errors="replace", timeout=60)
        if result.returncode != 0:
            raise hsp_run.RunFailure("qvtool pack extract game.dpm failed (%d):\n%s%s"
                                     % (result.returncode, result.stdout, result.stderr))
        (build / "game.dpm").unlink()
        for line in pack_lines:
            name = line.split('"')[1] if '"' in line else ""
            if line.startswith(("#pack ", "#epack ")) and not (build / name).exists():
                raise hsp_run.RunFailure("the README packs %s, which the steps do not give" % name)

        # 2. The #pack lines at the top, and the executable.
        runtime = "hsp3.exe" if a.bits == 32 else "hsp3_64.exe"
        runtime_dir = kit / ("win32" if a.bits == 32 else "win64")
        script = (build / "game.hsp").read_text(errors="replace")
        header = pack_lines + ['#packopt runtime "%s"' % runtime]
        (build / "game.hsp").write_bytes(("\r\n".join(header) + "\r\n").encode() + script.encode())
        shutil.copyfile(kit / "win32/hspcmp.dll", build / "hspcmp.dll")
        shutil.copyfile(kit / "examples/make_exe.hsp", build / "make_exe.hsp")
        (build / "make_exe.cfg").write_bytes(("%s\\\r\n%s\\\r\n" % (
            windows_path(runtime_dir), windows_path(kit / "common"))).encode())
        hsp_run.compile_script(kit, build, "make_exe", allow_warnings=True)
        log = hsp_run.run_script(kit, 32, build, "make_exe", 60, a.display_file)
        if not (build / "game.exe").exists():
            raise hsp_run.RunFailure("make_exe.hsp built no game.exe:\n  " + "\n  ".join(log))

        # 3. The executable alone, with the plug-in and the recorded keys.
        run = a.work / "shipped"
        if run.exists():
            shutil.rmtree(run)
        run.mkdir(parents=True)
        shutil.move(str(build / "game.exe"), run / "game.exe")
        shutil.copyfile(a.dll, run / "quorvel.dll")
        shutil.copyfile(a.demo, run / "game_demo.txt")
        try:
            subprocess.run(["wine", "game.exe"], cwd=run, env=hsp_run.display_env(a.display_file),
                           capture_output=True, timeout=90)
        except subprocess.TimeoutExpired:
            raise hsp_run.RunFailure("game.exe outlived 90 s (a message box of a script error?)")
        log = run / "game.log"
        if not log.exists():
            raise hsp_run.RunFailure("game.exe wrote no game.log")
        lines = log.read_text(errors="replace").replace("\r\n", "\n").splitlines()
        print("\n".join(lines))
        faults = []
        if not lines or lines[-1] != "END" or any(l.startswith("ERROR") for l in lines):
            faults.append("game.exe did not run to its end")
        if "zuvo_dsinit: 0" not in lines:
            faults.append("game.exe did not open its sound device")
        wanted = hashes_for(a.hashes, "game")
        if not wanted:
            faults.append("the list gives no digests for the game")
        for shot, digest in sorted(wanted.items()):
            f = run / shot
            if not f.exists():
                faults.append("game.exe saved no %s" % shot)
            elif hashlib.sha256(f.read_bytes()).hexdigest() != digest:
                faults.append("game.exe's %s differs from the game run from its folder" % shot)
            else:
                print("%s: the same as the game run from its folder" % shot)
        if faults:
            raise hsp_run.RunFailure("\n  ".join(faults))
    except (hsp_run.RunFailure, subprocess.TimeoutExpired) as e:
        print("game_shipped: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
