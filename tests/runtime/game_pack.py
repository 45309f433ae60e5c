#!/usr/bin/env python3
"""game_pack.py -- a game built by the interpreter's own exe builder, and packs made by its
own pack writer, read by the plug-in: through the runtime's reader (zuvo_dpmhost) and
through the plug-in's own (zuvo_dpminit naming the executable, or the pack).

    game_pack.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                 --work FOLDER [--display-file FILE] SCRIPT_FOLDER

1. game_pack_members.hsp draws three pictures in the runtime and saves each as a PCP file
   and as its pixel memory (the references); a QVX container of two of them is written here.
2. The kit's make_pack.hsp (32-bit runtime, the compiler DLL beside it) packs them into
   data.dpm (no key) and keyed.dpm (key 777): plain and encrypted members, members in a
   folder, a name of more than 16 bytes.
3. The kit's make_exe.hsp builds game.exe from game_pack.hsp with #pack and #epack lines,
   on the runtime of this build's width.
4. game_pack.hsp runs, with no member file on disk: in the unbuilt runtime after chdpm and
   zuvo_dpmhost; in the unbuilt runtime through zuvo_dpminit (the unbuilt runtime itself and
   damaged executables open nothing, the stand-alone pack opens); as the built game through
   zuvo_dpmhost; as the built game renamed, through zuvo_dpminit of its new name. Every
   picture must equal its reference, or stay blank where nothing may be found.
"""

import argparse
import pathlib
import re
import shutil
import struct
import subprocess
import sys

import hsp_run

# Member name -> the reference picture it holds (refN.raw of the members run).
PICTURES = {"title.pcp": 0, "secret.pcp": 1, "a_picture_with_a_long_name.pcp": 2}
FOLDERED = {"sub/deep.pcp": 1, "sub/hidden.pcp": 2}
PIXELS = 40 * 24
BLANK = bytes([255]) * PIXELS

# The stand-alone packs: '+' encrypts, '>' keeps the folder.
PACK_LIST = ["title.pcp", "+secret.pcp", ">sub/deep.pcp", "+>sub/hidden.pcp",
             "a_picture_with_a_long_name.pcp", "+sprites.qvx"]
# The built game's members (#epack of a folder would drop the folder, so they are flat).
GAME_PACK = ['#pack "title.pcp"', '#epack "secret.pcp"', '#pack "a_picture_with_a_long_name.pcp"',
             '#epack "sprites.qvx"']


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def write_items(work, items):
    (pathlib.Path(work) / "game_pack.txt").write_bytes(("\r\n".join(items) + "\r\n").encode())


def loads(names, qvx=True, bank=True):
    """The load items for `names`, and the reference each picture must equal."""
    items, want = [], []
    for name, ref in names.items():
        items.append("pcp " + name)
        want.append(ref)
    if qvx:
        # Member 1 starts inside the container: a read from an offset within the member.
        items += ["qvx 1 sprites.qvx", "qvx 0 sprites.qvx"]
        want += [2, 1]
    if bank:
        items.append("bank secret.pcp")
        want.append(1)
    return items, want


class Run:
    def __init__(self, a):
        self.a = a
        self.kit = pathlib.Path(a.kit)
        self.root = pathlib.Path(a.work)
        self.scripts = pathlib.Path(a.scripts)
        self.env = hsp_run.display_env(a.display_file)
        self.failures = []

    def folder(self, name, script, files=()):
        return hsp_run.prepare(self.root / name, self.scripts / script, files, self.a.dll, self.a.declarations)

    def run_script(self, work, name, bits=None, kit_script=False):
        # The kit's own tool scripts use variables before setting them; ours may not.
        hsp_run.compile_script(self.kit, work, name, allow_warnings=kit_script)
        return hsp_run.run_script(self.kit, bits or self.a.bits, work, name, 60, self.a.display_file)

    def run_exe(self, work, exe):
        try:
            subprocess.run(["wine", exe], cwd=work, env=self.env, capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            raise hsp_run.RunFailure("%s outlived 60 s (the runtime's start-up failed?)" % exe)
        log = pathlib.Path(work) / "game_pack.log"
        if not log.exists():
            raise hsp_run.RunFailure("%s wrote no game_pack.log" % exe)
        lines = log.read_text(errors="replace").replace("\r\n", "\n").splitlines()
        if not lines or lines[-1] != "END" or any(l.startswith("ERROR") for l in lines):
            raise hsp_run.RunFailure("%s did not run to its end:\n  %s" % (exe, "\n  ".join(lines)))
        return lines

    def check(self, what, work, want):
        """Picture n of the run in `work` must equal reference want[n] (None: blank)."""
        for n, ref in enumerate(want):
            got = (pathlib.Path(work) / ("out%d.raw" % n)).read_bytes()
            expected = BLANK if ref is None else self.refs[ref]
            if got != expected:
                self.failures.append("%s: picture %d is not %s" % (what, n, "blank" if ref is None else "ref%d" % ref))

    def members(self):
        work = self.folder("members", "game_pack_members.hsp")
        self.run_script(work, "game_pack_members")
        self.refs = [(work / ("ref%d.raw" % i)).read_bytes() for i in range(3)]
        pcp = [(work / ("pic%d.pcp" % i)).read_bytes() for i in range(3)]
        for name, i in {**PICTURES, **FOLDERED}.items():
            (work / name).parent.mkdir(exist_ok=True)
            (work / name).write_bytes(pcp[i])
        # "ZUvo", the member count, then each member's offset from the container's start.
        first = 8 + 4 * 2
        (work / "sprites.qvx").write_bytes(b"ZUvo" + struct.pack("<iii", 2, first, first + len(pcp[1])) +
                                           pcp[1] + pcp[2])
        return work

    def tools(self, members):
        """Packs and the built game, made by the kit's writer and exe builder (32-bit)."""
        work = self.root / "tools"
        if work.exists():
            shutil.rmtree(work)
        shutil.copytree(members, work)
        shutil.copyfile(self.kit / "win32/hspcmp.dll", work / "hspcmp.dll")
        for script in ("make_pack.hsp", "make_exe.hsp"):
            shutil.copyfile(self.kit / "examples" / script, work / script)
        (work / "packfile").write_bytes(("\r\n".join(PACK_LIST) + "\r\n").encode())
        self.run_script(work, "make_pack", bits=32, kit_script=True)
        runtime = "hsp3.exe" if self.a.bits == 32 else "hsp3_64.exe"
        runtime_dir = self.kit / ("win32" if self.a.bits == 32 else "win64")
        (work / "make_exe.cfg").write_bytes(("%s\\\r\n%s\\\r\n" % (windows_path(runtime_dir),
                                                                 windows_path(self.kit / "common"))).encode())
        shutil.copyfile(self.scripts / "game_pack.hsp", work / "game_pack.hsp")
        game = ['#packopt name "game"', '#packopt runtime "%s"' % runtime] + GAME_PACK + ['#include "game_pack.hsp"']
        (work / "game.hsp").write_bytes(("\r\n".join(game) + "\r\n").encode())
        log = self.run_script(work, "make_exe", bits=32, kit_script=True)
        if not (work / "game.exe").exists():
            raise hsp_run.RunFailure("make_exe.hsp built no game.exe:\n  " + "\n  ".join(log))
        return work

    def damaged(self, exe, work):
        """Copies of the game with its marker damaged: no runtime reads these as packs."""
        data = bytearray(exe.read_bytes())
        found = [m.start() for m in re.finditer(rb"\0{9}(?=[ 0-9-]{5,7}\0)", data)
                 if data[m.start() + 19] == ord("x") and data[m.start() + 31] == ord("k")]
        if len(found) != 1:
            raise hsp_run.RunFailure("%d patched markers in game.exe, not 1" % len(found))
        at = found[0]
        far = bytearray(data)
        far[at + 9:at + 17] = b"9999999\0"  # a position past the end of the file
        (work / "far.exe").write_bytes(far)
        beside = bytearray(data)
        beside[at + 9:at + 17] = b"  -1000\0"  # a position where no pack starts
        (work / "beside.exe").write_bytes(beside)
        bent = bytearray(data)
        bent[at + 31] = ord("K")  # no longer the patched form
        (work / "bent.exe").write_bytes(bent)
        return ["far.exe", "beside.exe", "bent.exe"]

    def main(self):
        members = self.members()
        tools = self.tools(members)
        packs = [tools / "data.dpm", tools / "keyed.dpm"]

        # The unbuilt runtime, after chdpm: the runtime's reader serves every member.
        work = self.folder("through_chdpm", "game_pack.hsp", packs)
        items, want = loads({**PICTURES, **FOLDERED, "SUB\\Hidden.pcp": 2})
        write_items(work, ["chdpm keyed.dpm 777", "host"] + items + ["pcp missing.pcp"])
        self.run_script(work, "game_pack")
        self.check("chdpm and zuvo_dpmhost", work, want + [None])

        # The stand-alone pack through the plug-in's own reader: its stand-in members
        # (folders too) read as the runtime would.
        work = self.folder("own_reader", "game_pack.hsp", packs)
        items, want = loads({**PICTURES, **FOLDERED})
        write_items(work, ["init keyed.dpm"] + items)
        self.run_script(work, "game_pack")
        self.check("zuvo_dpminit of the pack", work, want)

        # The unbuilt runtime and damaged games open nothing; the game, named with an
        # offset at which no pack starts, opens the pack it records.
        work = self.folder("game_from_outside", "game_pack.hsp", [tools / "game.exe"])
        unopened = [windows_path(hsp_run.runtime_path(self.kit, self.a.bits))] + self.damaged(tools / "game.exe", work)
        items = []
        for pack in unopened:
            items += ["init " + pack, "pcp title.pcp"]
        more, want = loads(PICTURES)
        write_items(work, items + ["init game.exe,100"] + more)
        self.run_script(work, "game_pack")
        self.check("zuvo_dpminit of executables", work, [None] * len(unopened) + want)

        # The built game, through the runtime's reader.
        game_members = dict(PICTURES)
        work = self.root / "built_game"
        if work.exists():
            shutil.rmtree(work)
        work.mkdir()
        shutil.copyfile(tools / "game.exe", work / "game.exe")
        shutil.copyfile(self.a.dll, work / "quorvel.dll")
        items, want = loads(game_members)
        write_items(work, ["host"] + items + ["pcp missing.pcp"])
        self.run_exe(work, "game.exe")
        self.check("the built game through zuvo_dpmhost", work, want + [None])

        # The built game renamed, through its own pack reader: the executable records
        # where its pack starts, whatever its name.
        for f in work.glob("out*.raw"):
            f.unlink()
        (work / "game_pack.log").unlink()
        (work / "game.exe").rename(work / "my game.exe")
        write_items(work, ["init my game.exe"] + items)
        self.run_exe(work, "my game.exe")
        self.check("the renamed game through zuvo_dpminit", work, want)

        for f in self.failures:
            print("game_pack: " + f, file=sys.stderr)
        return 1 if self.failures else 0


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    hsp_run.add_runtime_arguments(p)
    p.add_argument("--work", required=True)
    p.add_argument("scripts")
    a = p.parse_args(argv)
    try:
        return Run(a).main()
    except hsp_run.RunFailure as e:
        print("game_pack: " + str(e), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
