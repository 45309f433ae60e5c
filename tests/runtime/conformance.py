#!/usr/bin/env python3
"""conformance.py -- the same calls in the interpreter's real runtime and in qvhost, compared.

    conformance.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                   --qvhost qvhost.exe --emulator WINE-RUNNER --qvtool QVTOOL
                   --work FOLDER [--display-file FILE] [--timeout S]

Makes the loaders' files with qvtool (PCP images, a QVX container, a DPM2 pack for the
runtime's own chdpm) and packs with the interpreter's own writers (the kit's
examples/make_pack.hsp in the 32-bit runtime, with hspcmp.dll for DPM2 and hspcmp36.dll
for DPMX); writes each session of conformance_cases.py as an interpreter script and a
qvhost call script (conformance_gen.py); runs the scripts in the runtime of that width and
all call scripts in one qvhost start; then compares every status, every variable and
buffer written back, every screen's pixels at every dump (and that the runtime's row pad
bytes kept their values), and every file the savers wrote, byte for byte. Exit status 0
when all agree, 1 otherwise.
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import conformance_cases as table  # noqa: E402
import conformance_gen as gen  # noqa: E402
from hsp_run import RunFailure, compile_script, display_env, prepare, run_program, run_script  # noqa: E402


class Mismatch(Exception):
    """The two hosts disagree, or a run did not do what the table asked."""


def run_tool(cmd, cwd, what):
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=120)
    if r.returncode != 0:
        raise Mismatch("%s failed (exit %d): %s\n%s%s" % (what, r.returncode, " ".join(map(str, cmd)), r.stdout, r.stderr))
    return r.stdout


def make_files(a, made):
    """The loaders' files, made by qvtool from the table's pictures."""
    made.mkdir(parents=True)
    for name, (w, h, art) in table.PNG_ART.items():
        (made / (name + ".png")).write_bytes(gen.png_bytes(gen.art_pixels(art, w, h, 8), w, h, 8))
    (made / "tone.wav").write_bytes(table.TONE)
    for cmd in table.QVTOOL:
        run_tool(a.qvtool + cmd[:2] + ["--quiet"] + cmd[2:], made, "qvtool " + " ".join(cmd[:2]))


def make_writer_packs(a, work, made):
    """The packs of WRITER_PACKS, made by the kit's make_pack.hsp in the 32-bit runtime."""
    example = (pathlib.Path(a.kit) / "examples/make_pack.hsp").read_text(errors="replace")
    for pack, (dll, members) in table.WRITER_PACKS.items():
        folder = work / ("writer_" + pathlib.Path(pack).stem)
        folder.mkdir()
        # The runtime looks for a DLL in its own folder first, where hspcmp.dll lies: the
        # older writer is named by its own name.
        (folder / "make_pack.hsp").write_text(example.replace('"hspcmp.dll"', '"%s"' % dll))
        for line, source in members:
            target = folder / line.lstrip(">")
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(made / source, target)
        (folder / "packfile").write_bytes(b"".join(l.encode() + b"\r\n" for l, _ in members))
        compile_script(a.kit, folder, "make_pack")
        log = run_script(a.kit, 32, folder, "make_pack", a.timeout, a.display_file)
        if "data.dpm 0" not in log:
            raise Mismatch("%s wrote no pack:\n  %s" % (dll, "\n  ".join(log)))
        shutil.copyfile(folder / "data.dpm", made / pack)


def chdpm_lines(made):
    """Script lines of the runtime alone: its own chdpm reads qvtool's DPM2 pack."""
    lines = ['chdpm "tool.dpm"']
    for i, (name, source) in enumerate(table.CHDPM_READS):
        size = (made / source).stat().st_size
        lines += ['exist "%s" : logbuf += "C " + strsize + "\\n"' % name,
                  'sdim cb, %d : bload "%s", cb, %d : bsave "chdpm_%d.bin", cb, %d' % (size + 1, name, size, i, size)]
    return lines


def parse_transcript(text):
    """Per script: the status of each call by its line, and the final variables and buffers."""
    runs, cur = {}, None
    for line in text.splitlines():
        if line.startswith("== "):
            cur = runs.setdefault(pathlib.Path(line[3:].strip()).stem, {"status": {}, "var": {}, "buffer": {}})
            continue
        m = re.match(r"(\d+): call \S+.* -> status (.*)$", line)
        if m:
            cur["status"][int(m.group(1))] = m.group(2)
            continue
        m = re.match(r"var (\S+) = (-?\d+)$", line)
        if m:
            cur["var"][m.group(1)] = int(m.group(2))
            continue
        m = re.match(r"buffer (\S+) = ([0-9a-f ]*)$", line)
        if m:
            cur["buffer"][m.group(1)] = bytes.fromhex(m.group(2))
    return runs


def first_difference(a, b, w, bpp):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            p = i // bpp
            return "first at (%d, %d): runtime %d, qvhost %d" % (p % w, p // w, x, y)
    return "sizes %d and %d" % (len(a), len(b))


def compare_session(script, hsp_dir, qvs_dir, log, run):
    """Every difference between the runtime's run and qvhost's run of one session."""
    faults = []
    said = {k: [l.split(" ", 1)[1] for l in log if l.startswith(k + " ")] for k in "SVB"}
    if len(said["S"]) != len(script.calls):
        faults.append("the runtime logged %d statuses for %d calls" % (len(said["S"]), len(script.calls)))
    for (case, line, text, rng), got in zip(script.calls, said["S"]):
        want = run["status"].get(line)
        if rng:
            ok = rng[0] <= int(got) <= rng[1] and want == "in %d..%d" % rng
        else:
            ok = want == got
        if not ok:
            faults.append("%s: %s: status %s in the runtime, %s in qvhost" % (case, text, got, want))
    values = iter(said["V"]), iter(said["B"])
    for kind, name, size in script.values:
        got = next(values[0] if kind == "var" else values[1], None)
        want = run[kind].get(name)
        if kind == "var":
            same = got is not None and want is not None and int(got) == want
        else:
            same = got is not None and want is not None and bytes.fromhex(got)[:size] == want[:size]
        if not same:
            faults.append("%s %s: %s in the runtime, %s in qvhost" % (kind, name, got, want))
    pixels = {}
    for f, s in script.dumps:
        memory = (hsp_dir / f).read_bytes() if (hsp_dir / f).exists() else b""
        if len(memory) != gen.stride(s.w, s.depth) * s.h:
            faults.append("%s: the runtime saved %d bytes" % (f, len(memory)))
            continue
        px, pads = gen.from_host_memory(memory, s.w, s.h, s.depth)
        pixels[f] = px
        if any(pads):
            faults.append("%s: the plug-in wrote into the row padding of %s in the runtime" % (f, s.name))
        theirs = (qvs_dir / f).read_bytes() if (qvs_dir / f).exists() else b""
        if px != theirs:
            faults.append("%s: screen %s differs, %s" % (f, s.name, first_difference(px, theirs, s.w, s.depth // 8)))
    dumped = dict(script.dumps)
    for fa, fb in script.sames:
        if fa not in pixels or fb not in pixels:
            continue
        if pixels[fa] != pixels[fb]:
            faults.append("%s and %s should hold the same pixels in the runtime" % (fa, fb))
        s = dumped[fa]
        if pixels[fa] == gen.art_pixels(s.art, s.w, s.h, s.depth):
            faults.append("%s: nothing was drawn on %s before it was compared" % (fa, s.name))
    written = sorted(p.name for p in qvs_dir.glob("out_*"))
    if written != sorted(p.name for p in hsp_dir.glob("out_*")):
        faults.append("the savers wrote %s in qvhost, %s in the runtime"
                      % (written, sorted(p.name for p in hsp_dir.glob("out_*"))))
    for name in written:
        if (hsp_dir / name).exists() and (hsp_dir / name).read_bytes() != (qvs_dir / name).read_bytes():
            faults.append("%s differs between the runtime and qvhost" % name)
    return faults


def check_chdpm(hsp_dir, log, made):
    faults = []
    sizes = [l.split(" ", 1)[1] for l in log if l.startswith("C ")]
    for i, (name, source) in enumerate(table.CHDPM_READS):
        want = (made / source).read_bytes()
        if i >= len(sizes) or sizes[i] != str(len(want)):
            faults.append("chdpm: exist \"%s\" gave %s, not %d" % (name, sizes[i] if i < len(sizes) else None, len(want)))
        got = (hsp_dir / ("chdpm_%d.bin" % i)).read_bytes() if (hsp_dir / ("chdpm_%d.bin" % i)).exists() else b""
        if got != want:
            faults.append("chdpm: bload \"%s\" did not read the member's bytes" % name)
    return faults


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for opt in ("--kit", "--dll", "--declarations", "--qvhost", "--emulator", "--qvtool", "--work"):
        p.add_argument(opt, required=True)
    p.add_argument("--bits", type=int, choices=(32, 64), required=True)
    p.add_argument("--display-file")
    p.add_argument("--timeout", type=int, default=60)
    a = p.parse_args(argv)
    a.qvtool = [a.qvtool] if not a.qvtool.endswith(".exe") else [a.emulator, a.qvtool]

    work = pathlib.Path(a.work).resolve()
    if work.exists():
        shutil.rmtree(work)
    made, gen_dir, qvs_dir = work / "made", work / "scripts", work / "qvs"
    try:
        make_files(a, made)
        make_writer_packs(a, work, made)
        gen_dir.mkdir()
        qvs_dir.mkdir()
        scripts = {name: gen.build(name) for name in table.SESSIONS}
        for name, script in scripts.items():
            inputs = gen_dir / (name + "_inputs")
            for folder, runtime in ((inputs, True), (qvs_dir / name, False)):
                folder.mkdir()
                script.write_inputs(folder, runtime)
                for file, source in table.SESSION_FILES[name].items():
                    shutil.copyfile(made / source, folder / file)
            (qvs_dir / (name + ".qvs")).write_text(script.qvs_text())
            extra = chdpm_lines(made) if name == "dpmx" else ()
            (gen_dir / (name + ".hsp")).write_bytes(script.hsp_text(extra).encode())

        # qvhost's sound meets the null device as the runtime's does (display_env).
        r = run_program([a.emulator, a.qvhost, "--transcript", "--dir", str(qvs_dir)]
                        + [str(qvs_dir / (n + ".qvs")) for n in scripts],
                        cwd=qvs_dir, env=display_env(a.display_file), text=True,
                        errors="replace", timeout=300)
        (work / "qvhost.out").write_text(r.stdout + r.stderr)
        if r.returncode != 0:
            raise Mismatch("qvhost did not pass the call scripts (exit %d):\n%s" % (r.returncode, r.stderr[-3000:]))
        runs = parse_transcript(r.stdout)

        faults, counts = [], [0, 0, 0]
        for name, script in scripts.items():
            hsp_dir = work / ("hsp_" + name)
            files = sorted((gen_dir / (name + "_inputs")).iterdir())
            prepare(hsp_dir, gen_dir / (name + ".hsp"), files, a.dll, a.declarations)
            compile_script(a.kit, hsp_dir, name)
            log = run_script(a.kit, a.bits, hsp_dir, name, a.timeout, a.display_file)
            faults += compare_session(script, hsp_dir, qvs_dir / name, log, runs.get(name, {"status": {}, "var": {}, "buffer": {}}))
            if name == "dpmx":
                faults += check_chdpm(hsp_dir, log, made)
            counts[0] += len(script.calls)
            counts[1] += len(script.dumps)
            counts[2] += len(list((qvs_dir / name).glob("out_*")))
    except (RunFailure, Mismatch) as e:
        print("conformance: " + str(e), file=sys.stderr)
        return 1
    for f in faults[:60]:
        print("conformance: " + f, file=sys.stderr)
    print("conformance: %d-bit runtime and qvhost, %d sessions: %d calls, %d screens, %d saved files compared; %d differences"
          % (a.bits, len(scripts), counts[0], counts[1], counts[2], len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
