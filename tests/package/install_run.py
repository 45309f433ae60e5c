#!/usr/bin/env python3
"""install_run.py -- the release archive unzipped over an interpreter folder, used as a game
maker uses it: a script in a folder of its own, compiled with the folder's common/ as the
include path and run by the folder's runtime, finds quorvel.as and quorvel.dll where the
archive put them.

    install_run.py --kit KIT --unpacked FOLDER --work FOLDER [--display-file FILE] SCRIPT.hsp

The interpreter folder is made afresh in WORK/interpreter from the kit's 32-bit runtime and
its common/ declarations, and the unpacked archive is copied over it; the script goes into
WORK/project, where no plug-in lies, so that the runtime can load quorvel.dll only from
its own folder. Exit status 0 when the script compiled cleanly and ran to its end.
"""

import argparse
import os
import pathlib
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runtime"))
import hsp_run  # noqa: E402


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--kit", required=True)
    p.add_argument("--unpacked", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--display-file")
    p.add_argument("script")
    a = p.parse_args(argv)

    work = pathlib.Path(a.work)
    if work.exists():
        shutil.rmtree(work)
    interpreter = work / "interpreter"
    shutil.copytree(pathlib.Path(a.kit) / "common", interpreter / "common")
    shutil.copyfile(hsp_run.runtime_path(a.kit, 32), interpreter / "hsp3.exe")
    shutil.copytree(a.unpacked, interpreter, dirs_exist_ok=True)
    # A kit whose common/ held a quorvel.as of its own would hide a missing one in the archive.
    if not (pathlib.Path(a.unpacked) / "common" / "quorvel.as").exists():
        print("install_run: the archive has no common/quorvel.as", file=sys.stderr)
        return 1
    # The compiler reads include files from the interpreter folder's common/, not the kit's.
    kit = work / "kit"
    (kit / "tools").mkdir(parents=True)
    os.symlink(pathlib.Path(a.kit).resolve() / "tools" / "hspcmp", kit / "tools" / "hspcmp")
    os.symlink(interpreter / "common", kit / "common")
    os.symlink(interpreter, kit / "win32")
    name = pathlib.Path(a.script).stem
    try:
        project = hsp_run.prepare(work / "project", a.script)
        hsp_run.compile_script(kit, project, name)
        lines = hsp_run.run_script(kit, 32, project, name, display_file=a.display_file)
    except hsp_run.RunFailure as e:
        print("install_run: " + str(e), file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
