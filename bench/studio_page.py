#!/usr/bin/env python3
"""studio_page.py -- the studio page's budgets, measured in headless Chromium: the size of
the module (.wasm) and of the page, the time from opening the page from disk until it is
usable (its module compiled and instantiated once), and the time to look inside and to
convert a 640 x 480 picture. Each time is the median of --repetitions fresh page loads;
the machine's load moves single runs, so the median and the spread are printed.

    /usr/bin/python3 bench/studio_page.py --build build/wasm [--repetitions 9]

The page is built by the wasm preset; the 640 x 480 inputs are made with ImageMagick and
the native qvtool the wasm build makes for its tests (build/wasm/native-tool/bin/qvtool)."""
import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "studio"))
import page  # noqa: E402


def spread(values):
    return f"median {statistics.median(values):7.1f} ms   min {min(values):7.1f}   max {max(values):7.1f}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", required=True, type=pathlib.Path)
    p.add_argument("--repetitions", type=int, default=9)
    a = p.parse_args()
    a.build = a.build.resolve()
    studio = a.build / "studio"
    html = (studio / "index.html").resolve()
    wasm = studio / "quorvel-studio.wasm"
    qvtool = a.build / "native-tool" / "bin" / "qvtool"
    print(f"module   {wasm.stat().st_size:9d} bytes (budget 1048576)")
    print(f"page     {html.stat().st_size:9d} bytes (module in base64, loader and scripts inlined)")

    with tempfile.TemporaryDirectory(prefix="studio-bench-") as tmp:
        tmp = pathlib.Path(tmp)
        subprocess.run(["convert", "-size", "640x480", "plasma:", "-seed", "1", "-colors", "256", "PNG8:big.png"],
                       cwd=tmp, check=True)
        subprocess.run([str(qvtool), "pcp", "encode", "-q", "-o", "big.pcp", "big.png"], cwd=tmp, check=True)
        ready, inspect, convert = [], [], []
        d = page.browser()
        try:
            for _ in range(a.repetitions):
                pg = page.Page(d, html.as_uri())
                body = d.find_element("tag name", "body")
                ready.append(float(body.get_attribute("data-ready-ms")))
                pg.inspect([tmp / "big.pcp"])
                inspect.append(float(body.get_attribute("data-last-ms")))
                pg.convert([tmp / "big.png"], "pcp")
                convert.append(float(body.get_attribute("data-last-ms")))
        finally:
            d.quit()
    print(f"usable after opening       {spread(ready)}   (budget 1000 ms)")
    print(f"look inside 640x480 PCP    {spread(inspect)}")
    print(f"convert 640x480 PNG to PCP {spread(convert)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
