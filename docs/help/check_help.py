#!/usr/bin/env python3
"""check_help.py -- a written quorvel.hs read as the script editor reads it.

    check_help.py <quorvel.hs> <quorvel.as>

Checks that the file is UTF-8 with one line ending style, that its header carries every
field with a value, that every operation quorvel.as declares has exactly one entry and no
entry names anything else, that every field of an entry is well formed (%index: the name
and a summary; %group, %inst and %sample not empty; %prm: the argument line and one line
for each name it holds; ^p blocks closed; %href: operations only), and that each argument
line is the one a script writes for the declaration in quorvel.as. Prints every fault and
exits 1 when there is one.
"""

import re
import sys

from help_format import ENTRY_FIELDS, HEADER_FIELDS, name_problems, names_of_argument_line, script_types, split_names


def read_declarations(path):
    """{operation: [types]} from the #func lines of quorvel.as."""
    declared = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^#func\s+(?:global\s+)?(\w+)\s+\S+\s*(.*)$", line.strip())
            if m:
                declared[m.group(1)] = [t.strip() for t in m.group(2).split(",") if t.strip()]
    return declared


def read_fields(lines):
    """The file as (field, [lines], line number) in order, comments dropped, header first."""
    fields = []
    for number, line in enumerate(lines, 1):
        if line.startswith(";"):
            continue
        if line.startswith("%"):
            fields.append((line.strip(), [], number))
        elif fields:
            fields[-1][1].append(line)
        elif line.strip():
            fields.append(("(text before the first field)", [line], number))
    return fields


def trimmed(values):
    while values and not values[-1].strip():
        values = values[:-1]
    return values


def check_entry(name, fields, declared, problems):
    where = f"{name} (line {fields[0][2]})"
    seen = {}
    for field, values, number in fields:
        if field not in ENTRY_FIELDS:
            problems.append(f"{where}: line {number}: unknown field {field}")
        elif field in seen and field != "%port+":
            problems.append(f"{where}: line {number}: a second {field}")
        seen[field] = trimmed(values)
    index = seen.get("%index", [])
    if len(index) != 2 or not index[1].strip():
        problems.append(f"{where}: %index holds {len(index)} line(s), not the name and a one-line summary")
    for field in ("%group", "%inst"):
        if not "".join(seen.get(field, [])).strip():
            problems.append(f"{where}: no {field}, or an empty one")
    if "%group" in seen and len(seen["%group"]) != 1:
        problems.append(f"{where}: %group holds {len(seen['%group'])} lines, not one")
    if "%sample" in seen and not "".join(seen["%sample"]).strip():
        problems.append(f"{where}: an empty %sample")
    inst = seen.get("%inst", [])
    if sum(1 for line in inst if line.strip() == "^p") % 2:
        problems.append(f"{where}: a ^p block in %inst is not closed")
    for field in ("%inst", "%sample"):
        for line in seen.get(field, []):
            if line.startswith(";"):
                problems.append(f"{where}: the {field} line '{line}' would be read as a comment")
    for other in seen.get("%href", []):
        if other.strip() not in declared:
            problems.append(f"{where}: %href names '{other.strip()}', which quorvel.as does not declare")
    if "%prm" not in seen:
        problems.append(f"{where}: no %prm")
        return
    prm = seen["%prm"] or [""]
    names = split_names(prm[0])
    described = [n for line in prm[1:] for n in names_of_argument_line(line)]
    for line in prm[1:]:
        if ":" not in line or not names_of_argument_line(line):
            problems.append(f"{where}: the %prm line '{line}' is not 'names=range(default) : meaning'")
    if described != names:
        problems.append(f"{where}: %prm writes ({prm[0]}) but its lines describe ({', '.join(described)})")
    if name in declared:
        types = script_types(declared[name])
        for p in name_problems(names, types, [t == "int" for t in types]):
            problems.append(f"{where}: %prm '{prm[0]}' does not agree with quorvel.as ({','.join(declared[name])}): {p}")


def check(path, declarations):
    problems = []
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"{path} is not UTF-8: {e}"]
    if text.startswith("\ufeff"):
        problems.append(f"{path} starts with a byte order mark")
    if "\r\n" in text and text.replace("\r\n", "").count("\n"):
        problems.append(f"{path} mixes CRLF and LF line endings")
    declared = read_declarations(declarations)
    if not declared:
        return [f"{declarations} declares no operation"]
    fields = read_fields(text.replace("\r\n", "\n").split("\n"))
    first = next((i for i, f in enumerate(fields) if f[0] == "%index"), len(fields))
    header = {field: trimmed(values) for field, values, _ in fields[:first]}
    for field in HEADER_FIELDS:
        if not "".join(header.get(field, [])).strip():
            problems.append(f"{path}: the header has no {field}, or an empty one")
    for field in header:
        if field not in HEADER_FIELDS:
            problems.append(f"{path}: the header holds {field}")
    entries = {}
    for i in range(first, len(fields)):
        if fields[i][0] != "%index":
            continue
        end = next((j for j in range(i + 1, len(fields)) if fields[j][0] == "%index"), len(fields))
        values = fields[i][1]
        name = values[0].strip() if values else ""
        if name in entries:
            problems.append(f"{path}: line {fields[i][2]}: a second entry for {name}")
        entries[name] = True
        if name not in declared:
            problems.append(f"{path}: line {fields[i][2]}: an entry for '{name}', which quorvel.as does not declare")
        check_entry(name, fields[i:end], declared, problems)
    for name in declared:
        if name not in entries:
            problems.append(f"{path}: no entry for {name}")
    return problems


def main():
    path, declarations = sys.argv[1], sys.argv[2]
    problems = check(path, declarations)
    for p in problems:
        print(f"check_help: {p}")
    if problems:
        return 1
    print(f"check_help: {path}: every operation of {declarations} has a well-formed entry")
    return 0


if __name__ == "__main__":
    sys.exit(main())
