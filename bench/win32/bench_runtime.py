#!/usr/bin/env python3
"""bench_runtime.py -- runs bench_runtime.hsp in the interpreter's real runtime (through
tests/runtime/hsp_run.py), compares the pixels each pair drew, and writes the table into
docs/benchmarks.md and the README's Speed section.

    bench_runtime.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
                     --work FOLDER --source SOURCE_DIR [--display-file FILE]

A pair is timed only where both sides drew the same pixels; where the built-in command
cannot draw the same (its sampling or rounding differ), the table gives the share of the
screen's pixels on which both agree and says so. Each bitness keeps its own figures in
the documents (a data line per bitness), so a run of the other preset leaves them.
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests/runtime"))
import hsp_run  # noqa: E402

# (key in the log, the plug-in's operation, the built-in doing the same visible work,
#  whether the built-in can draw exactly the same pixels)
PAIRS = (
    ("gcopy", "`zuvo_gcopy` 640 × 480", "`gcopy`, gmode 0", True),
    ("gcopy2", "`zuvo_gcopy2` key 0, 640 × 480", "`gcopy`, gmode 2", True),
    ("zoomcopy", "`zuvo_zoomcopy` 320 × 240 → 640 × 480", "`gzoom`, mode 0", False),
    ("zoom11", "`zuvo_zoomcopy` 640 × 480 at 1:1", "`gzoom`, mode 0, at 1:1", False),
    ("rotcopy", "`zuvo_rotcopy` 256² → 350², 29.5°", "`grotate`, gmode 0", False),
    ("chibi_Put_raw", "`chibi_Put` 640 × 480 slot as taken", "`gcopy` from a buffer", True),
    ("chibi_Put", "`chibi_Put` 640 × 480 slot compressed", "`gcopy` from a buffer", True),
    ("frame", "frame: background, 64 keyed 32² sprites, one zoom", "the same frame in built-ins", False),
    ("frame_copies", "the frame's copies alone (no `redraw 1`)", "the same in built-ins", False),
)

BEGIN = "<!-- bench-runtime begin -->"
END = "<!-- bench-runtime end -->"
DATA = re.compile(r"<!-- bench-runtime data (32|64) (\{.*\}) -->")


def agreement(work, key):
    a = (work / (key + "_q.bin")).read_bytes()
    b = (work / (key + "_h.bin")).read_bytes()
    if len(a) != len(b) or not a:
        raise hsp_run.RunFailure("%s: the saved screens differ in size" % key)
    same = sum(1 for x, y in zip(a, b) if x == y)
    # Among the pixels either side drew (not the cleared colour 5 of the pairs).
    drawn = [(x, y) for x, y in zip(a, b) if x != 5 or y != 5]
    drawn_same = sum(1 for x, y in drawn if x == y) / len(drawn) if drawn else 1.0
    return same / len(a), drawn_same


def measure(a):
    work = hsp_run.prepare(a.work, HERE / "bench_runtime.hsp", dll=a.dll,
                           declarations=a.declarations)
    hsp_run.compile_script(a.kit, work, "bench_runtime")
    lines = hsp_run.run_script(a.kit, a.bits, work, "bench_runtime", timeout=300,
                               display_file=a.display_file)
    times = {}
    for line in lines:
        f = line.split()
        if f and f[0] == "PAIR":
            times[f[1]] = (float(f[2]), float(f[3]))
        elif f and f[0] == "FRAME":
            q, h, cq, ch = float(f[1]), float(f[2]), float(f[3]), float(f[4])
            times["frame"] = (q, h)
            times["frame_copies"] = (cq, ch)
            times["frame_share"] = cq / q if q > 0 else 0.0
    results = {}
    for key, _, _, exact in PAIRS:
        q, h = times[key]
        share, drawn = agreement(work, "frame" if key == "frame_copies" else key)
        r = {"q": q, "h": h, "same": share, "drawn_same": drawn}
        if exact and share < 1.0:
            r["q"] = r["h"] = None          # different pixels: not timed
        results[key] = r
    results["frame_share"] = times["frame_share"]
    return results


def pixels_text(key, r, exact):
    if r["same"] == 1.0:
        return "same"
    if exact:
        return "DIFFER (%.2f %% agree): not timed" % (100 * r["same"])
    return "%.1f %% of the screen, %.1f %% of the pixels drawn agree" % (
        100 * r["same"], 100 * r["drawn_same"])


def table(data):
    bits = sorted(data)
    head = "| operation | built-in |"
    rule = "|---|---|"
    for b in bits:
        head += " %d-bit µs plug-in / built-in | %d-bit × faster | %d-bit pixels |" % (b, b, b)
        rule += "---|---|---|"
    rows = [head, rule]
    for key, op, builtin, exact in PAIRS:
        row = "| %s | %s |" % (op, builtin)
        for b in bits:
            r = data[b].get(key)
            if r is None:                   # figures of a run before the pair was added
                row += " – | – | not measured |"
            elif r["q"] is None:
                row += " – | – | %s |" % pixels_text(key, r, exact)
            else:
                row += " %.1f / %.1f | %.2f | %s |" % (r["q"], r["h"], r["h"] / r["q"],
                                                      pixels_text(key, r, exact))
        rows.append(row)
    share = ", ".join("%d-bit %.0f %%" % (b, 100 * data[b]["frame_share"]) for b in bits)
    return rows, share


def data_lines(data):
    return ["<!-- bench-runtime data %d %s -->" % (b, json.dumps(data[b], sort_keys=True))
            for b in sorted(data)]


def old_data(text):
    return {int(m.group(1)): json.loads(m.group(2)) for m in DATA.finditer(text)}


def replace_block(text, block, fallback_anchor):
    if BEGIN in text:
        start = text.index(BEGIN)
        end = text.index(END) + len(END)
        return text[:start] + block + text[end:]
    i = text.index(fallback_anchor)
    return text[:i] + block + "\n\n" + text[i:]


def unit_zoom_text(data):
    """The 1:1 zoom's time over zuvo_gcopy's, which does the same work."""
    parts = ["%d-bit %.2f" % (b, data[b]["zoom11"]["q"] / data[b]["gcopy"]["q"])
             for b in sorted(data)
             if data[b].get("zoom11", {}).get("q") and data[b].get("gcopy", {}).get("q")]
    if not parts:
        return ""
    return "The 1:1 zoom takes %s times the time of `zuvo_gcopy` of the same area." % ", ".join(parts)


def write_docs(source, bits, results):
    bench_md = source / "docs/benchmarks.md"
    text = bench_md.read_text()
    data = old_data(text)
    data[bits] = results
    rows, share = table(data)
    block = "\n".join([
        BEGIN,
        "## In the interpreter's runtime (`bench-runtime`)",
        "",
        "`cmake --build --preset win32 --target bench-runtime` (and `win64`) compiles",
        "`bench/win32/bench_runtime.hsp` with the kit's compiler and runs it in the kit's",
        "runtime of the preset's bitness under Wine, with the DLL just built: each operation",
        "beside the interpreter's own command doing the same visible work, on 640 × 480",
        "palette screens, in one run. Each side draws once onto a cleared screen and the two",
        "screens are compared byte for byte before either is timed; times are the best of",
        "three runs of at least 250 ms by `zuvo_counter`, many calls a run, each call reached",
        "through the same `gosub` on both sides. `grotate` samples and rounds otherwise",
        "than the plug-in, so its row gives the share of the screen's pixels on which both",
        "agree, and the share among the pixels either side drew, rather than \"same\";",
        "`gzoom` (mode 0) draws the very pixels of `zuvo_zoomcopy` here, the frame's zoom",
        "included. The frame",
        "is drawn on the window between `redraw 0` and `redraw 1`; the plug-in's share of it",
        "is the time of its copies alone (drawn without showing them, timed apart) over the",
        "whole frame's time: %s; the rest is the runtime's `redraw 1`. The" % share,
        "32 × 32 sprites' art and the background are index patterns made in the script",
        "(every pixel of the background differs from its neighbours, so any difference in",
        "sampling shows). `zuvo_rotcopy` fits its rectangle to the area it draws, so its",
        "rectangle is the 350 × 350 about the 256 × 256 that `grotate` turns, at 1:1, with",
        "sampling held to those 256 × 256 (`zuvo_rotclip`): both then draw the same turned",
        "square, and their outlines agree to a pixel. %s" % unit_zoom_text(data),
        "",
    ] + rows + [""] + data_lines(data) + [END])
    bench_md.write_text(replace_block(text, block, "## Block copies"))

    readme = source / "README.md"
    text = readme.read_text()
    lines = [BEGIN,
             "Measured in the interpreter's own runtime: `--target bench-runtime` times each",
             "operation beside the built-in command doing the same visible work in the same run",
             "and gives the built-in's time over the plug-in's (above 1: the plug-in is faster),",
             "after comparing the pixels both drew (where the built-in samples otherwise, the",
             "share of pixels that agree is given); 640 × 480 palette screens:",
             ""]
    bits_all = sorted(data)
    lines.append("| operation | built-in | " + " | ".join("%d-bit runtime" % b for b in bits_all) + " |")
    lines.append("|---|---|" + "---|" * len(bits_all))
    for key, op, builtin, exact in PAIRS:
        cells = []
        for b in bits_all:
            r = data[b].get(key)
            if r is None:
                cells.append("–")
            elif r["q"] is None:
                cells.append("pixels differ")
            elif r["same"] < 1.0:
                cells.append("%.1f (pixels %.0f %% agree)" % (r["h"] / r["q"], 100 * r["same"]))
            else:
                cells.append("%.1f" % (r["h"] / r["q"]))
        lines.append("| %s | %s | %s |" % (op, builtin, " | ".join(cells)))
    lines.append(END)
    readme.write_text(replace_block(text, "\n".join(lines), "Every figure of both DLLs"))
    return rows, share


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    hsp_run.add_runtime_arguments(p)
    p.add_argument("--work", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--display-fixture",
                   help="display_fixture.sh: start a display for the run and stop it after")
    a = p.parse_args(argv)
    display_dir = pathlib.Path(a.work + "-display")
    if a.display_fixture:
        subprocess.run(["sh", a.display_fixture, "start", str(display_dir)], check=True)
        a.display_file = str(display_dir / "display")
    try:
        results = measure(a)
    except hsp_run.RunFailure as e:
        print("bench_runtime: %s" % e, file=sys.stderr)
        return 1
    finally:
        if a.display_fixture:
            subprocess.run(["sh", a.display_fixture, "stop", str(display_dir)])
    rows, share = write_docs(pathlib.Path(a.source), a.bits, results)
    print("\n".join(rows))
    print("plug-in's share of the frame: %s" % share)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
