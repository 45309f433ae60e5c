"""help_format.py -- how the script editor's help source (.hs) writes an operation's arguments.

Shared by the generator (make_help.py) and the check of what it wrote (check_help.py), so that
both hold one rule for the argument line of %prm.

A declaration in quorvel.as types each argument slot. The script writes some of them and the
runtime fills the others itself (bmscr: the current screen; pexinfo, prefstr, nullptr). In the
argument line an int is written p1, p2, ... (its place among the arguments the script writes),
a str as a quoted word ("file"), a var as a bare word that is no pN (var, buffer).
"""

import re

# Types the runtime passes by itself: the script writes nothing for them.
IMPLICIT_TYPES = {"bmscr", "pexinfo", "prefstr", "nullptr"}

# The .hs fields an entry may carry, and those the file's header carries.
ENTRY_FIELDS = ("%index", "%group", "%prm", "%inst", "%sample", "%href", "%port", "%port+", "%portinfo")
HEADER_FIELDS = ("%dll", "%ver", "%date", "%author", "%url", "%note", "%type", "%port")

INT_NAME = re.compile(r"^p[0-9]+$")
STR_NAME = re.compile(r'^"[A-Za-z][A-Za-z0-9_ ]*"$')
VAR_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def script_types(types):
    """The types of the arguments a script writes, in order, from a declaration's types."""
    return [t for t in types if t not in IMPLICIT_TYPES]


NUMBER_TYPES = ("int", "double", "float", "sptr", "wptr")


def name_problems(names, types, omittable):
    """Why the names cannot stand for the arguments of these types, in order: one message each.
    The script may leave out trailing arguments; omittable[i] says whether argument i may be
    left out (the help describes none the operation ignores after the last it reads)."""
    if len(names) > len(types):
        return [f"{len(names)} argument(s) ({', '.join(names)}) where the script writes {len(types)} "
                f"({', '.join(types) or 'none'})"]
    problems, numbers = [], 0
    for place, (name, type_) in enumerate(zip(names, types), 1):
        if type_ in NUMBER_TYPES:
            numbers += 1
        problem = name_problem(name, type_, place, numbers)
        if problem:
            problems.append(problem)
    left_out = [i + 1 for i in range(len(names), len(types)) if not omittable[i]]
    if left_out:
        problems.append(f"{len(names)} argument(s) ({', '.join(names) or 'none'}), but argument "
                        f"{left_out[0]} ({types[left_out[0] - 1]}) is one the script must write")
    return problems


def name_problem(name, type_, place, number):
    """Why `name` cannot stand for argument `place` (1-based), the `number`-th number, or None."""
    if type_ in NUMBER_TYPES:
        if name != f"p{number}":
            return f"argument {place} is a number and is written p{number}, not {name}"
    elif type_ in ("str", "wstr"):
        if not STR_NAME.match(name):
            return f'argument {place} is a text and is written as a quoted word ("file"), not {name}'
    elif type_ == "var":
        if not VAR_NAME.match(name) or INT_NAME.match(name):
            return f"argument {place} is a variable and is written as a bare word (var), not {name}"
    else:
        return f"argument {place} has the type {type_}, which the help does not know how to write"
    return None


def split_names(text):
    """The names of an argument line ("p1,p2,\"file\"" -> ["p1", "p2", "\"file\""])."""
    text = text.strip()
    return [n.strip() for n in text.split(",")] if text else []


def names_of_argument_line(line):
    """The names an argument line describes: the words before its first '=', '(' or ':'
    ("p2,p3=0〜255(0) : colour" describes p2 and p3)."""
    m = re.match(r'^((?:"[^"]*"|[^=(:"])+)', line)
    return split_names(m.group(1)) if m else []
