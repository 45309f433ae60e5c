#!/usr/bin/env python3
"""assemble.py -- writes the studio page as one HTML file: the shell with the module's
bytes (base64), emscripten's loader and the page's scripts inlined, so that the page works
opened from disk, where a browser fetches nothing beside it."""
import argparse
import base64
import pathlib
import sys

MARK = "<!--studio:scripts-->"


def inline(code: str) -> str:
    # Nothing in a script may close the element early.
    return "<script>\n" + code.replace("</script", "<\\/script") + "\n</script>\n"


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--shell", required=True, type=pathlib.Path)
    p.add_argument("--wasm", required=True, type=pathlib.Path)
    p.add_argument("--loader", required=True, type=pathlib.Path)
    p.add_argument("--script", action="append", default=[], type=pathlib.Path,
                   help="a script of the page, in order; one that is not there is left out")
    p.add_argument("--output", required=True, type=pathlib.Path)
    a = p.parse_args()

    shell = a.shell.read_text(encoding="utf-8")
    if shell.count(MARK) != 1:
        print(f"{a.shell}: needs one {MARK}", file=sys.stderr)
        return 1
    wasm = base64.b64encode(a.wasm.read_bytes()).decode("ascii")
    parts = [inline(f'const QUORVEL_STUDIO_WASM = "{wasm}";'), inline(a.loader.read_text(encoding="utf-8"))]
    parts += [inline(s.read_text(encoding="utf-8")) for s in a.script if s.exists()]
    page = shell.replace(MARK, "".join(parts))
    tmp = a.output.with_suffix(".tmp")
    tmp.write_text(page, encoding="utf-8")
    tmp.replace(a.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
