#!/usr/bin/env python3
"""check_declarations.py -- the declaration each reference page shows for an operation must be
the line quorvel.as declares it with, so that a game maker who copies it from the page binds
the operation as the shipped declarations do.

    check_declarations.py <reference folder> <quorvel.as>
"""
import glob
import os
import re
import sys


def main():
    reference, declarations = sys.argv[1], sys.argv[2]
    with open(declarations, encoding="utf-8") as f:
        shipped = {line.strip() for line in f if line.startswith("#func")}
    shown = set()
    for page in glob.glob(os.path.join(reference, "*.html")):
        with open(page, encoding="utf-8") as f:
            shown.update(m.group(1) for m in re.finditer(r'<p class="declaration">([^<]*)</p>', f.read()))
    missing = sorted(shipped - shown)
    extra = sorted(shown - shipped)
    for line in missing:
        print(f"check_declarations: no page shows {line}")
    for line in extra:
        print(f"check_declarations: a page shows {line}, which quorvel.as does not declare")
    if missing or extra or not shipped:
        return 1
    print(f"check_declarations: {len(shown)} declarations, each as quorvel.as has it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
