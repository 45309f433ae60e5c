#!/usr/bin/env python3
"""effects_bench.py -- how long the studio page takes to redraw each effect on a 640 x 480 target.

    effects_bench.py --page index.html [--redraws N] [--repetitions R]

For every transfer the page offers, one of its sliders is moved N times through the page's
controls; each move redraws the target once (a fresh screen, the calls, the colours through
the palette onto the canvas, the script lines), and the page times that work itself
(performance.now() around it). Each transfer is measured R times; the medians of the
repetitions are printed beside the budget, one frame at 60 Hz (16.7 ms), and beside the
page's cost of only showing the screen (the colours and the canvas, with no call), measured
in the same run. A measurement, not a test: it fails only when the page cannot be driven.
"""
import argparse
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import effects_browser  # noqa: E402

FRAME_MS = 1000.0 / 60.0

# Moves one control and waits for its redraw, N times; returns the page's own timings.
MOVE = """
const [name, values, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const section = document.getElementById('effects');
const field = document.getElementById('fx-arg-' + name);
const times = [];
let i = 0;
const next = () => {
  if (i > 0) times.push(parseFloat(section.dataset.redrawMs));
  if (i === values.length) { done(times); return; }
  field.value = String(values[i++]);
  field.dispatchEvent(new Event('input'));
  requestAnimationFrame(() => requestAnimationFrame(next));
};
next();
"""

# The cost of showing the target alone: the colours through the palette onto the canvas.
PAINT_ONLY = """
const [n, done] = [arguments[0], arguments[arguments.length - 1]];
done(document.getElementById('effects').qvEffects.paintTimes(n));
"""


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--page", required=True, type=pathlib.Path)
    p.add_argument("--redraws", type=int, default=40)
    p.add_argument("--repetitions", type=int, default=5)
    a = p.parse_args(argv)
    why = effects_browser.available()
    if why:
        sys.exit("effects_bench: " + why)
    rows = []
    with effects_browser.Page(a.page, timeout=120) as page:
        page.driver.set_script_timeout(300)
        transfers = page.script("return QvEffects.TRANSFERS")
        paint = [statistics.median(page.driver.execute_async_script(PAINT_ONLY, a.redraws))
                 for _ in range(a.repetitions)]
        for t in transfers:
            page.try_case(t["id"], {"_target": (640, 480)})
            # The first argument after the position, swept over its slider's range.
            name, _, low, high, default = t["params"][2] if len(t["params"]) > 2 else t["params"][0]
            span = max(1, (high - low) // a.redraws)
            values = [min(high, max(low, default + ((i % 2) * 2 - 1) * span * (i % 7))) for i in range(a.redraws)]
            medians = [statistics.median(page.driver.execute_async_script(MOVE, name, values))
                       for _ in range(a.repetitions)]
            rows.append((t["id"], statistics.median(medians), max(medians)))
    shown = statistics.median(paint)
    print("redraw of a 640 x 480 target, median of %d repetitions of %d redraws each" % (a.repetitions, a.redraws))
    print("%-10s %9s %9s %8s %8s" % ("transfer", "median ms", "worst ms", "frame %", "x show"))
    print("%-10s %9.3f %9s %8.1f %8s" % ("(show)", shown, "", 100 * shown / FRAME_MS, "1.0"))
    for name, median, worst in rows:
        print("%-10s %9.3f %9.3f %8.1f %8.1f" % (name, median, worst, 100 * median / FRAME_MS,
                                                 median / shown if shown else 0))
    over = [r[0] for r in rows if r[1] > FRAME_MS]
    print("within one 60 Hz frame: %s" % ("all" if not over else "all but " + ", ".join(over)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
