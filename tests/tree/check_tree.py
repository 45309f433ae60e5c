#!/usr/bin/env python3
"""check_tree.py -- rules of the source tree that no compiler checks.

- No source file is longer than 700 lines.
- No include in src/ or tools/ names a path with "..": headers are reached by their
  folder ("pcp/codec.h") through the include roots each library is given, and ".." would
  step around them (cmake/Layers.cmake).

Usage: check_tree.py <source root>      prints each finding, exits 1 when there is one
       check_tree.py --self-test         shows that each rule finds what it should
"""
import os
import re
import sys
import tempfile

MAX_LINES = 700
SOURCE_SUFFIXES = ('.cpp', '.h', '.c', '.py', '.sh', '.cmake', '.hsp', '.as', '.rc')
SOURCE_NAMES = ('CMakeLists.txt',)
SKIPPED_DIRS = {'.git', 'build', '__pycache__', 'corpus', 'regress'}
LAYERED_DIRS = ('src', 'tools')
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]*)[">]')


def source_files(root):
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith('build'))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES) or name in SOURCE_NAMES:
                yield os.path.join(here, name)


def findings(root):
    out = []
    for path in source_files(root):
        rel = os.path.relpath(path, root)
        with open(path, encoding='utf-8', errors='replace') as f:
            lines = f.read().splitlines()
        if len(lines) > MAX_LINES:
            out.append(f'{rel}: {len(lines)} lines, more than {MAX_LINES}: split it by what its parts do')
        if rel.split(os.sep)[0] in LAYERED_DIRS:
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if m and '..' in m.group(1).split('/'):
                    out.append(f'{rel}:{number}: includes "{m.group(1)}": name the header by its folder')
    return out


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        write('src/pcp/long.cpp', 'int x;\n' * (MAX_LINES + 1))
        write('src/pcp/edge.cpp', 'int x;\n' * MAX_LINES)
        write('src/bank/load.cpp', '#include "../pcp/codec.h"\n#include "pcp/files.h"\n')
        write('tests/pcp/up.cpp', '#include "../support/x.h"\n')  # tests are outside the layers
        write('build/native/huge.cpp', 'int x;\n' * (MAX_LINES + 1))
        got = findings(root)
        want = [
            os.path.join('src', 'bank', 'load.cpp') + ':1: includes "../pcp/codec.h": name the header by its folder',
            os.path.join('src', 'pcp', 'long.cpp') + f': {MAX_LINES + 1} lines, more than {MAX_LINES}: split it by what its parts do',
        ]
        if got != want:
            print('self-test: found', got, 'instead of', want)
            return 1
    print('self-test: each rule finds what it should, and nothing else')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = findings(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
