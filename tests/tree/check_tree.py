#!/usr/bin/env python3
"""check_tree.py -- rules of the source tree that no compiler checks.

- No source file is longer than 700 lines.
- No include in src/ or tools/ names a path with "..": headers are reached by their
  folder ("pcp/codec.h") through the include roots each library is given, and ".." would
  step around them (cmake/Layers.cmake).
- With --compile-commands: no compile command of the build has src/, or a folder in it,
  on its include path; that would show every folder's headers to whatever it compiles.

Usage: check_tree.py <source root>      prints each finding, exits 1 when there is one
       check_tree.py --compile-commands <build>/compile_commands.json <source root>
       check_tree.py --self-test         shows that each rule finds what it should
"""
import json
import os
import re
import shlex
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


def include_paths(command):
    words = shlex.split(command)
    for i, word in enumerate(words):
        for flag in ('-I', '-isystem', '-iquote', '-idirafter'):
            if word == flag and i + 1 < len(words):
                yield words[i + 1]
            elif word.startswith(flag) and len(word) > len(flag) and flag == '-I':
                yield word[len(flag):]


def open_roots(commands, root):
    """Compile commands that put src/ or a folder of it on the include path."""
    src = os.path.normpath(os.path.join(root, 'src'))
    out = []
    for entry in commands:
        command = entry.get('command') or ' '.join(shlex.quote(a) for a in entry.get('arguments', []))
        for path in include_paths(command):
            path = os.path.normpath(os.path.join(entry.get('directory', ''), path))
            if path == src or path.startswith(src + os.sep):
                out.append(f'{entry["file"]}: compiled with {path} on its include path: '
                           'a library reaches its headers through its layer root')
                break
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
        commands = [
            {'directory': '/b', 'file': '/r/src/pcp/a.cpp', 'command': 'g++ -I/b/layers/pcp -I/r/include -c a.cpp'},
            {'directory': '/b', 'file': '/r/tests/t.cpp', 'command': 'g++ -I /r/src -c t.cpp'},
            {'directory': '/r/src', 'file': '/r/tools/x.cpp', 'arguments': ['g++', '-isystem', 'bank', '-c', 'x.cpp']},
            {'directory': '/b', 'file': '/r/tools/y.cpp', 'command': 'g++ -I/r/srcs -I/r/tools/common -c y.cpp'},
        ]
        got = open_roots(commands, '/r')
        if [g.split(':')[0] for g in got] != ['/r/tests/t.cpp', '/r/tools/x.cpp']:
            print('self-test: the include paths found', got)
            return 1
    print('self-test: each rule finds what it should, and nothing else')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) == 4 and argv[1] == '--compile-commands':
        with open(argv[2], encoding='utf-8') as f:
            found = open_roots(json.load(f), argv[3])
        for line in found:
            print(line)
        return 1 if found else 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = findings(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
