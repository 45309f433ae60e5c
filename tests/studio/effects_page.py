#!/usr/bin/env python3
"""effects_page.py -- the studio's "Try an effect" part in headless Chromium, against qvhost.

    effects_page.py --page index.html --qvhost CMD --qvtool CMD --work FOLDER
                    [--kit KIT --declarations quorvel.as [--dll quorvel.dll]]

For each case of CASES the page's own controls are worked as a user works them (the
transfer picked, its arguments, the target's size and background typed, a slider moved;
pictures given to the file field, a palette file dragged onto the part), and the target
canvas is read back through the page. The same calls, taken from the steps the page runs
(QvEffects.TRANSFERS), are written as one qvhost call script on screens of the same sizes
and pictures; every canvas must hold, pixel for pixel, the colours of qvhost's screen
through the page's palette, and every status must be the one qvhost sees. The files the
page offers for its script lines must be the sample's own and qvtool's PCP image of a
picture, and damaged files must be refused with their reason, the picture kept.

With the interpreter kit, the script lines the page shows for each case are compiled by
its compiler, which must report no error and no warning; given a 32-bit quorvel.dll
(--dll) and Wine as well, the lines of every case on the built-in picture also run, one
case after the other, in the kit's 32-bit runtime, and the window each leaves must hold
qvhost's screen byte for byte.

Exit status: 0 when every case agreed, 1 otherwise, 2 for a wrong command line, 77 (skipped)
without Chromium, its driver or Debian's python3-selenium.
"""
import argparse
import pathlib
import shlex
import shutil
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "runtime"))
import hsp_run  # noqa: E402

# (name, transfer, the page's fields) with "_target" (w, h) and "_background" for the
# controls above the arguments, "_slide" (name, n) for a slider moved n steps, "_picture"
# for a file given to the file field and "_drop" for one dragged onto the part.
# Between them they reach off every edge, mirror, key, fill with a colour above 255,
# use a block size that draws nothing and a target whose rows are padded.
CASES = [
    ("gcopy_width_not_whole_units", "gcopy", {"tx": 30, "ty": 20, "sx": 10, "sy": 5, "w": 130, "h": 100}),
    ("gcopy2_key_off_the_right", "gcopy2",
     {"tx": 600, "ty": 300, "rx": 40, "ry": 84, "rw": 48, "rh": 64, "key": 0}),
    ("gcopy2e_clipped_top_left", "gcopy2e", {"tx": -20, "ty": -30, "key": 0}),
    ("zoom_fill_above_255", "zoomcopy",
     {"tx": 0, "ty": 0, "rx": -16, "ry": -8, "rw": 288, "rh": 208, "dw": 640, "dh": 480, "fill": 300}),
    ("zoom_mirrored_keyed", "zoomcopy",
     {"tx": 100, "ty": 50, "rx": 255, "rw": -256, "dw": 300, "dh": 200, "fill": -1, "key": 0}),
    ("polycopy", "polycopy", {"tx": 100, "ty": 90, "W": 400, "n": 300, "top": 120, "fill": 1}),
    ("rotcopy_slid_from_upright", "rotcopy", {"angle": 128, "_slide": ("angle", 5)}),
    ("rotcopy_window_keyed", "rotcopy",
     {"angle": 64, "cx": 64, "cy": 116, "clx": 40, "cly": 84, "clw": 48, "clh": 64, "fill": -1, "key": 0,
      "tx": 300, "ty": 200}),
    ("meshcpy_odd", "meshcpy", {"tx": -3, "ty": 7, "w": 255, "h": 191}),
    ("meshboxs_past_every_edge", "meshboxs", {"tx": -5, "ty": -5, "w": 700, "h": 500, "colour": 2}),
    ("MeshBOX_corner", "MeshBOX", {"tx": 600, "ty": 430, "w": 200, "h": 100, "colour": 270}),
    ("mozcopy_key_270", "mozcopy", {"sx": 3, "sy": 2, "w": 250, "h": 180, "block": 7, "key": 270}),
    ("mozcopy_block_0", "mozcopy", {"block": 0}),
    ("fillcopy_wrapped", "fillcopy", {"lx": 100, "ly": 60}),
    ("padded_target_rows", "gcopy2e", {"_target": (333, 201), "_background": 7, "tx": 150, "ty": 100, "key": 0}),
    ("own_picture", "zoomcopy",
     {"_picture": "own.pcp", "rx": 0, "ry": 0, "rw": 37, "rh": 23, "dw": 111, "dh": 92, "tx": 5, "ty": 5}),
    ("own_art_with_its_palette", "mozcopy",
     {"_picture": "own.png", "sx": 0, "sy": 0, "w": 37, "h": 23, "block": 3, "tx": 10, "ty": 10}),
    # Full-colour art is mapped onto the palette in use (here own.png's, qvhost's default one).
    ("full_colour_art_mapped", "gcopy", {"_picture": "photo.png", "sx": 0, "sy": 0, "w": 9, "h": 7}),
    # A palette file dragged onto the part gives the colours the canvas shows.
    ("palette_file_dropped", "zoomcopy",
     {"_drop": "reversed.pal", "rx": 0, "ry": 0, "rw": 9, "rh": 7, "dw": 90, "dh": 70, "tx": 0, "ty": 0}),
]

# Files the page must refuse, saying why, and keep the picture it had: (file, words the
# note must hold).
REFUSED = [
    ("cut.pcp", "truncated"),
    ("nothing.png", "refused"),
    ("short.pal", "not a palette"),
]

# A block size below 1 draws nothing; every other case must change the target.
DRAWS_NOTHING = {"mozcopy_block_0"}

# The picture the own_picture case drops in: qvhost draws it, qvtool makes it a PCP image.
OWN_PICTURE = """screen own 37 23
fill own pattern
save own png own.png
screen photo 9 7 24
fill photo random 5
save photo png photo.png
"""


def run(cmd, cwd):
    result = subprocess.run(shlex.split(cmd[0]) + cmd[1:], cwd=cwd, capture_output=True, text=True,
                            errors="replace")
    if result.returncode != 0:
        sys.exit("effects_page: %s failed (%d):\n%s%s" % (" ".join(cmd), result.returncode,
                                                          result.stdout, result.stderr))
    return result.stdout


def make_inputs(a, work):
    shutil.copyfile(a.sample, work / "effects_sample.qvs")
    run([a.qvhost, "effects_sample.qvs"], work)
    (work / "own.qvs").write_text(OWN_PICTURE)
    run([a.qvhost, "own.qvs"], work)
    run([a.qvtool, "pcp", "encode", "--quiet", "-o", "own.pcp", "own.png"], work)
    own = (work / "own.pcp").read_bytes()
    (work / "cut.pcp").write_bytes(own[:len(own) // 2])
    (work / "nothing.png").write_bytes(b"\x89PNG\r\n\x1a\n")
    (work / "short.pal").write_bytes(bytes(100))
    (work / "reversed.pal").write_bytes(bytes(255 - i // 3 if i % 3 else i // 3 for i in range(768)))


def qvhost_lines(index, case, page_case, transfers):
    """The case's calls as qvhost script lines, from the steps the page ran."""
    name, transfer_id, _ = case
    steps = transfers[transfer_id]["steps"]
    values = page_case["values"]
    w, h = page_case["target"]
    dst = "dst%d" % index
    src = page_case["picture"] if page_case["picture"] in ("own", "photo") else "sample"
    lines = ["# %s" % name, "screen %s %d %d" % (dst, w, h), "fill %s %d" % (dst, page_case["background"]),
             "call zuvo_fset %s" % src, "call zuvo_tset %s" % dst]
    arg = lambda x: x if isinstance(x, int) else values[x]  # noqa: E731
    for step in steps:
        if "pos" in step:
            on = src if step["pos"] == "source" else dst
            lines.append("pos %s %d %d" % (on, arg(step["args"][0]), arg(step["args"][1])))
        else:
            args = [str(arg(x)) for x in step["args"]]
            if step.get("screen"):
                args.insert(0, dst)
            lines.append("call %s %s" % (step["op"], " ".join(args)))
    lines.append("expect status %d" % page_case["status"])
    lines.append("save %s raw %s.raw" % (dst, name))
    return lines


def compare(work, page_cases):
    failures = []
    for name, pc in page_cases.items():
        palette = pc["palette"]
        indices = (work / ("%s.raw" % name)).read_bytes()
        want = bytearray()
        for i in indices:
            want += palette[i * 3:i * 3 + 3] + b"\xff"
        got = pc["rgba"]
        if len(got) != len(want):
            failures.append("%s: the canvas holds %d bytes, qvhost's screen %d" % (name, len(got), len(want)))
            continue
        if got != bytes(want):
            at = next(i for i in range(len(got)) if got[i] != want[i]) // 4
            w = pc["target"][0]
            failures.append("%s: the canvas differs from qvhost's screen first at (%d, %d)" % (name, at % w, at // w))
        background = palette[pc["background"] * 3:pc["background"] * 3 + 3] + b"\xff"
        drew = bytes(want) != background * (len(want) // 4)
        if drew == (name in DRAWS_NOTHING):
            failures.append("%s: the call %s" % (name, "drew" if drew else "drew nothing"))
    return failures


def check_downloads(offered, work):
    """The files the page offers for its script lines: the sample's own files, and a PCP
    image of one's own as qvtool encodes it (both in the layout the saver chooses)."""
    studio = HERE.parent.parent / "studio"
    want = {"sample": [("effects_sample.pcp", (studio / "effects_sample.pcp").read_bytes()),
                       ("effects_sample.pal", (studio / "effects_sample.pal").read_bytes())],
            "own": [("own.pcp", (work / "own.pcp").read_bytes())]}
    failures = []
    for picture, files in want.items():
        for (name, data), got in zip(files, offered.get(picture, [])):
            if got != (name, data):
                failures.append("%s: the page offers %s (%d bytes), not the file of %d bytes"
                                % (name, got[0], len(got[1]), len(data)))
        if len(offered.get(picture, [])) != len(files):
            failures.append("%s: the page offered %d files" % (picture, len(offered.get(picture, []))))
    return failures


def check_refusals(page, work):
    failures = []
    for file, words in REFUSED:
        before = page.facts()
        canvas = page.script(effects_browser.READ_CANVAS)
        f = page.drop_picture(work / file, redraws=False)
        if words not in f["note"] or file not in f["note"]:
            failures.append("%s: the page says %r" % (file, f["note"]))
        if f["picture"] != before["picture"] or page.script(effects_browser.READ_CANVAS) != canvas:
            failures.append("%s: the page did not keep its picture" % file)
    return failures


def compile_scripts(a, work, page_cases):
    failures = []
    hsp = work / "hsp"
    hsp.mkdir()
    shutil.copyfile(a.declarations, hsp / "quorvel.as")
    for name, pc in page_cases.items():
        (hsp / ("%s.hsp" % name)).write_text(pc["script"], encoding="utf-8")
        try:
            hsp_run.compile_script(a.kit, hsp, name)
        except hsp_run.RunFailure as e:
            failures.append(str(e))
    return failures


RUNTIME_HEAD = """#include "quorvel.as"
	onerror goto *failed
	sdim log_, 4096 : notesel log_
"""
RUNTIME_TAIL = """	noteadd "END" : notesave "effects.log" : end
*failed
	noteadd "ERROR " + wparam + " line " + lparam : notesave "effects.log" : end
"""


def run_in_runtime(a, work, page_cases):
    """Runs the script lines of the cases on the built-in picture in the real runtime, one
    after the other, each followed by a dump of the window's pixel memory."""
    run_dir = work / "runtime"
    run_dir.mkdir()
    shutil.copyfile(a.declarations, run_dir / "quorvel.as")
    shutil.copyfile(HERE.parent.parent / "studio" / "effects_sample.pcp", run_dir / "effects_sample.pcp")
    shutil.copyfile(HERE.parent.parent / "studio" / "effects_sample.pal", run_dir / "effects_sample.pal")
    body = [RUNTIME_HEAD]
    cases = [name for name, pc in page_cases.items() if pc["picture"] == "effects_sample"]
    for name in cases:
        pc = page_cases[name]
        lines = pc["script"].splitlines()
        assert lines[0].startswith("#include") and lines[-1] == "stop", name
        w, h = pc["target"]
        body += ["	" + line for line in lines[1:-1]]
        body.append('	gsel 0 : mref v_, 66 : bsave "%s.mem", v_, %d' % (name, ((w + 3) & ~3) * h))
    body.append(RUNTIME_TAIL)
    (run_dir / "effects.hsp").write_text("\n".join(body), encoding="utf-8")
    result = subprocess.run([str(a.kit / "run.sh"), "--dll", str(a.dll), "--timeout", "90",
                             str(run_dir / "effects.hsp")], capture_output=True, text=True, errors="replace")
    log = run_dir / "effects.log"
    said = log.read_text(errors="replace").split() if log.exists() else []
    if result.returncode != 0 or said[-1:] != ["END"]:
        return ["the runtime did not run the script lines to their end (%d): %s %s"
                % (result.returncode, " ".join(said), result.stdout + result.stderr)]
    failures = []
    for name in cases:
        w, h = page_cases[name]["target"]
        stride = (w + 3) & ~3
        memory = (run_dir / ("%s.mem" % name)).read_bytes()
        rows = b"".join(memory[(h - 1 - y) * stride:(h - 1 - y) * stride + w] for y in range(h))
        if rows != (work / ("%s.raw" % name)).read_bytes():
            failures.append("%s: the runtime's window differs from qvhost's screen" % name)
    print("effects_page: the script lines of %d cases ran in the runtime" % len(cases))
    return failures


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--page", required=True, type=pathlib.Path)
    p.add_argument("--qvhost", required=True)
    p.add_argument("--qvtool", required=True)
    p.add_argument("--work", required=True, type=pathlib.Path)
    p.add_argument("--sample", type=pathlib.Path,
                   default=HERE.parent.parent / "studio" / "effects_sample.qvs")
    p.add_argument("--kit", type=pathlib.Path)
    p.add_argument("--declarations", type=pathlib.Path)
    p.add_argument("--dll", type=pathlib.Path, help="a 32-bit quorvel.dll to run the script lines with")
    a = p.parse_args(argv)
    # The tools run in the work folder: a relative path to one is taken from here.
    a.qvhost, a.qvtool = (str(pathlib.Path(t).resolve()) if pathlib.Path(t).exists() else t
                          for t in (a.qvhost, a.qvtool))
    try:
        global effects_browser
        import effects_browser
    except ImportError:
        print("skipped: no selenium for this Python (Debian's python3-selenium)")
        return 77
    why = effects_browser.available()
    if why:
        print("skipped: " + why + " (Debian's chromium and chromium-driver)")
        return 77
    work = a.work
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    make_inputs(a, work)

    started = time.monotonic()
    page_cases = {}
    with effects_browser.Page(a.page) as page:
        transfers = {t["id"]: t for t in page.script("return QvEffects.TRANSFERS")}
        offered = {"sample": [page.download("fx-get-pcp"), page.download("fx-get-pal")]}
        for name, transfer_id, fields in CASES:
            page_cases[name] = page.try_case(transfer_id, fields, work)
            if fields.get("_picture") == "own.pcp":
                offered["own"] = [page.download("fx-get-pcp")]
        refusals = check_refusals(page, work)
        refusals += ["the page logged an error: " + e for e in page.errors()]
    print("effects_page: %d cases drawn in the page in %.1f s" % (len(page_cases), time.monotonic() - started))

    lines = ["screen sample 256 192", "fill sample image effects_sample.png",
             "screen own 37 23", "fill own image own.png", "screen photo 9 7", "fill photo image photo.png"]
    for i, case in enumerate(CASES):
        lines += qvhost_lines(i, case, page_cases[case[0]], transfers)
    (work / "cases.qvs").write_text("\n".join(lines) + "\n")
    run([a.qvhost, "cases.qvs"], work)

    failures = compare(work, page_cases) + refusals + check_downloads(offered, work)
    for name, _, fields in CASES:
        if "_drop" in fields and page_cases[name]["palette"] != (work / fields["_drop"]).read_bytes():
            failures.append("%s: the page's colours are not those of %s" % (name, fields["_drop"]))
    untried = sorted(set(transfers) - {transfer for _, transfer, _ in CASES})
    if untried:
        failures.append("the page offers transfers no case tries: " + ", ".join(untried))
    for name, pc in page_cases.items():
        if pc["status"] != 0 or "status %d" % pc["status"] not in pc["status_text"]:
            failures.append("%s: the page shows %r for status %d" % (name, pc["status_text"], pc["status"]))
    if a.kit and (a.kit / "tools/hspcmp").exists():
        failures += compile_scripts(a, work, page_cases)
        print("effects_page: the script lines of %d cases compiled" % len(page_cases))
        if a.dll and a.dll.exists() and shutil.which("wine"):
            failures += run_in_runtime(a, work, page_cases)
        else:
            print("effects_page: no 32-bit quorvel.dll or no Wine, the script lines were not run")
    else:
        print("effects_page: no interpreter kit, the script lines were not compiled")
    for f in failures:
        print("FAIL", f)
    print("effects_page: %d cases, %d failures" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
