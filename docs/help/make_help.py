#!/usr/bin/env python3
"""make_help.py -- the script editor's keyword help for the plug-in, in English and Japanese.

Writes quorvel.hs, the help source the editor shows for the word under the cursor (UTF-8),
once in English and once in Japanese, from:

  the operation list (src/plugin/operations.h): families, operations, argument slots;
  the English texts (src/plugin/operations.md): what each operation does and its status;
  the English help lines (src/plugin/operations.help.md): each family's group, each
    operation's one-line summary and its argument lines (meaning and range);
  the Japanese texts (src/plugin/operations.ja.md): the same for Japanese: group, summary,
    argument lines, status and text.

An operation's example is the first ```hsp block of its section (the Japanese file's own
where it has one, else the English one's). Every operation needs its lines in both languages:
an operation without them, argument lines that do not match its slots, or a section for an
operation the list lacks are refused with a message naming what is missing, and the script
exits with status 1, so that a build cannot ship help that lacks an operation.

  make_help.py --operations operations.h --texts operations.md --english operations.help.md
      --japanese operations.ja.md --version V --date YYYY/MM/DD --out-en hsphelp_en/quorvel.hs
      --out-ja hsphelp/quorvel.hs          (--check-only: the checks alone)
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
from make_reference import IDENTIFIER, SLOT_TYPES, ReferenceError, read_operation_list, read_texts, slug  # noqa: E402

from help_format import name_problems, names_of_argument_line, script_types  # noqa: E402

# What each language's source calls its fields, and the words of the file it writes.
LANGUAGES = {
    "en": {
        "name": "English", "group": "Group", "summary": "Summary", "status": None, "related": "See also",
        "also": "Also",
        "type": "Extension command", "note": 'Add #include "quorvel.as" to the script (quorvel.as: common/ of the interpreter\'s folder)',
        "stat": "stat: ", "see": "The reference: doclib/quorvel/{page}#{name}",
    },
    "ja": {
        "name": "Japanese", "group": "グループ", "summary": "概要", "status": "ステータス", "related": "関連", "also": None,
        "type": "拡張命令", "note": "quorvel.asをインクルードすること (quorvel.asはインタプリタのcommonフォルダに置きます)",
        "stat": "stat: ", "see": "リファレンス: doclib/quorvel/{page}#{name}",
    },
}
AUTHOR = "the quorvel developers"
URL = "doclib/quorvel/index.html"


class HelpSection:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.fields = {}
        self.arguments = []  # argument lines, as written
        self.body = []


class HelpFamily:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.fields = {}
        self.sections = []


def read_help_texts(path, labels):
    """The families and operation sections of a help source, in file order: the reference's
    reading of headings, then each section's lines up to its first blank line taken apart
    into its fields and argument lines."""
    field_labels = [labels[k] for k in ("group", "summary", "status", "related", "also") if labels[k]]
    field = re.compile(r"^(%s):\s*(.*)$" % "|".join(map(re.escape, field_labels)))
    families = []
    for text in read_texts(path):
        family = HelpFamily(text.name, text.line)
        for line in text.intro:
            m = field.match(line)
            if m:
                family.fields[m.group(1)] = m.group(2).strip()
        for s in text.sections:
            section = HelpSection(s.title, s.line)
            head = next((i for i, line in enumerate(s.body) if not line.strip()), len(s.body))
            for line in s.body[:head]:
                m = field.match(line)
                if not m:
                    section.arguments.append(line.strip())
                elif m.group(1) in section.fields:
                    raise ReferenceError(f"{s.line}: {s.title} has two '{m.group(1)}:' lines")
                else:
                    section.fields[m.group(1)] = m.group(2).strip()
            section.body = s.body[head:]
            family.sections.append(section)
        families.append(family)
    return families


def check_language(operation_families, families, labels, path, shared_titles):
    """Every problem between the list and one language's help source, as messages.
    shared_titles: each family's own sections in the English texts."""
    problems = []
    language = labels["name"]
    listed = [name for name, _ in operation_families]
    written = [f.name for f in families]
    if listed != written:
        problems.append(f"{path}: the families ({', '.join(written)}) are not those of the operation list, in its order "
                        f"({', '.join(listed)})")
    kinds_of = {op: kinds for _, ops in operation_families for op, kinds in ops}
    family_of = {op: family for family, ops in operation_families for op, _ in ops}
    seen = {}
    for family in families:
        if not family.fields.get(labels["group"]):
            problems.append(f"{family.where}: the family '{family.name}' has no '{labels['group']}:' line")
        for s in family.sections:
            if s.name not in kinds_of:
                problems.append(f"{s.where}: '{s.name}' is no operation of the list")
                continue
            if s.name in seen:
                problems.append(f"{s.where}: '{s.name}' has a {language} text already at {seen[s.name]}")
                continue
            seen[s.name] = s.where
            if family_of[s.name] != family.name:
                problems.append(f"{s.where}: '{s.name}' belongs to the family '{family_of[s.name]}', not '{family.name}'")
            for key in ("summary", "status"):
                if labels[key] and not s.fields.get(labels[key]):
                    problems.append(f"{s.where}: '{s.name}' has no '{labels[key]}:' line")
            if labels["status"] and not "".join(s.body).strip():
                problems.append(f"{s.where}: '{s.name}' has no {language} text under its heading")
            problems.extend(f"{s.where}: '{s.name}': {p}" for p in argument_problems(s.arguments, kinds_of[s.name]))
            for title in filter(None, (x.strip() for x in s.fields.get(labels["also"] or "", "").split(";"))):
                if title not in shared_titles.get(family.name, ()):
                    problems.append(f"{s.where}: '{s.name}' names '{title}' under '{labels['also']}:', which is no section "
                                    f"of the family '{family.name}' in the texts")
            for other in s.fields.get(labels["related"], "").split():
                if other not in kinds_of:
                    problems.append(f"{s.where}: '{s.name}' names '{other}' under '{labels['related']}:', which is no operation")
    for family, ops in operation_families:
        for op, kinds in ops:
            if op not in seen:
                visible = [k for k in kinds if script_types([SLOT_TYPES[k]])]
                count = max((i + 1 for i, k in enumerate(visible) if k != "UNUSED"), default=0)
                wanted = [f"'{labels['summary']}:'"] + ([f"'{labels['status']}:'"] if labels["status"] else [])
                wanted.append(f"{count} argument line{'s' if count != 1 else ''}" if count else "no argument lines")
                if labels["status"]:
                    wanted.append("the text")
                problems.append(f"{path}: the operation '{op}' of the family '{family}' has no {language} text: add a section "
                                f"'## {op}' under '# {family}' with " + ", ".join(wanted))
    return problems


def argument_names(arguments):
    return [n for line in arguments for n in names_of_argument_line(line)]


def argument_problems(arguments, kinds):
    """Why the argument lines do not describe the arguments a script writes for these slots."""
    visible = [k for k in kinds if script_types([SLOT_TYPES[k]])]
    types = [SLOT_TYPES[k] for k in visible]
    names = argument_names(arguments)
    for line in arguments:
        if ":" not in line or not names_of_argument_line(line):
            return [f"the argument line '{line}' is not 'names=range(default) : meaning'"]
    omittable = [k == "UNUSED" for k in visible]
    return [f"the argument lines describe {p}" for p in name_problems(names, types, omittable)]


# ---- Markdown text into the help's lines -------------------------------------------

def plain(text):
    """Inline Markdown as the help viewer shows text: code, emphasis and links as their words."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    return text.replace("\\|", "|")


def safe(line):
    """A text line the help reader cannot take for a field, a comment or a paragraph mark."""
    return " " + line if line[:1] in ("%", ";", "^") else line


def split_samples(body):
    """The body without its fenced blocks, and the lines of its first ```hsp block (or None)."""
    text, sample, fence = [], None, None
    for line in body:
        if fence is None and line.startswith("```"):
            fence = [] if re.fullmatch(r"```\s*hsp\s*", line.strip()) and sample is None else False
            continue
        if fence is not None:
            if line.startswith("```"):
                if fence is not False:
                    sample = fence
                fence = None
            elif fence is not False:
                fence.append(line)
            continue
        text.append(line)
    return text, sample


def join_words(a, b):
    """Two lines of one paragraph: a space between words, none between Japanese characters."""
    if not a:
        return b
    wide = lambda ch: ord(ch) >= 0x3000
    return a + b if wide(a[-1]) or wide(b[0]) else a + " " + b


def inst_lines(body):
    """The help's lines of a Markdown text: '^' between paragraphs, tables as ^p blocks."""
    out = []
    paragraph = []

    def end_paragraph():
        if paragraph:
            if out:
                out.append("^")
            out.extend(safe(plain(p)) for p in paragraph)
            paragraph.clear()

    in_table = False
    for line in body:
        stripped = line.strip()
        if stripped.startswith("|"):
            if not in_table:
                end_paragraph()
                out.append("^p")
                in_table = True
            cells = [plain(c.strip()) for c in stripped.strip("|").split("|")]
            if all(re.fullmatch(r":?-+:?", c) for c in cells):
                out.append(" " + "-" * 60)
            else:
                out.append(" " + " : ".join(cells))
            continue
        if in_table:
            out.append("^p")
            in_table = False
        if not stripped:
            end_paragraph()
        elif stripped.startswith("- ") or not paragraph:
            paragraph.append(stripped)
        else:
            paragraph[-1] = join_words(paragraph[-1], stripped)
    if in_table:
        out.append("^p")
    end_paragraph()
    return out


def shared_section(family, title):
    """A section of the family's own, as paragraphs to follow an operation's text: where the
    English help names one under "Also:", as the entry is where a reader looks for it."""
    for s in family.sections:
        if s.title == title and not IDENTIFIER.match(s.title):
            return ["", s.title + ":", ""] + s.body
    raise ReferenceError(f"the family '{family.name}' has no section '{title}' to show under 'Also:'")


def related(name, named, texts, family_ops, operations):
    """The operations a help source names for an operation, else those its texts name, in
    order, else its neighbours in the family."""
    if named:
        return named
    found = []
    for text in texts:
        for word in re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", "\n".join(text)):
            if word in operations and word != name and word not in found:
                found.append(word)
    if found:
        return found
    at = family_ops.index(name)
    return [op for op in family_ops[max(0, at - 1):at + 2] if op != name]


# ---- The file ----------------------------------------------------------------------

def write_help(path, lang, version, date, operation_families, english_texts, help_families):
    labels = LANGUAGES[lang]
    groups = {f.name: f.fields[labels["group"]] for f in help_families}
    sections = {s.name: s for f in help_families for s in f.sections}
    english = {s.title: s for f in english_texts for s in f.sections if IDENTIFIER.match(s.title)}
    japanese = sections if lang == "ja" else {}
    operations = {op for _, ops in operation_families for op, _ in ops}
    families_text = {f.name: f for f in english_texts}
    out = [";", f";\tquorvel.hs -- keyword help for quorvel.dll's operations ({labels['name']}).",
           ";\tGenerated from the plug-in's operation list and texts; do not edit.", ";", ""]
    for field, value in (("%type", labels["type"]), ("%ver", version), ("%note", labels["note"]), ("%date", date),
                         ("%author", AUTHOR), ("%url", URL), ("%dll", "quorvel"), ("%port", "Win")):
        out += [field, value]
    out.append("")
    for family, ops in operation_families:
        family_ops = [op for op, _ in ops]
        for op, _ in ops:
            s, text = sections[op], english[op]
            if lang == "ja":
                body, status = s.body, s.fields[labels["status"]]
            else:
                body, status = text.body, text.fields["Status"]
                for title in filter(None, (x.strip() for x in s.fields.get(labels["also"], "").split(";"))):
                    body = body + shared_section(families_text[family], title)
            body, sample = split_samples(body)
            if sample is None and lang == "ja":
                sample = split_samples(text.body)[1]
            page = slug(family) + ".html"
            out += ["", "%index", op, plain(s.fields[labels["summary"]]), "%group", groups[family], "%prm",
                    ",".join(argument_names(s.arguments))]
            out += [safe(plain(a)) for a in s.arguments]
            out += ["%inst"] + inst_lines(body) + ["^", safe(labels["stat"] + plain(status)), "^",
                                                   labels["see"].format(page=page, name=op)]
            if sample:
                out.append("%sample")
                out += ["\t" + line if line.strip() else "" for line in sample]
            names = [text.body] + ([japanese[op].body] if op in japanese else [])
            see = related(op, s.fields.get(labels["related"], "").split(), names, family_ops, operations)
            if see:
                out += ["%href"] + see
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--operations", required=True, help="the operation list (operations.h)")
    parser.add_argument("--texts", required=True, help="the English text of every operation (operations.md)")
    parser.add_argument("--english", required=True, help="the English help lines (operations.help.md)")
    parser.add_argument("--japanese", required=True, help="the Japanese texts (operations.ja.md)")
    parser.add_argument("--version", default="0")
    parser.add_argument("--date", default="2000/01/01", help="the date the header carries, YYYY/MM/DD")
    parser.add_argument("--out-en", help="the English quorvel.hs to write")
    parser.add_argument("--out-ja", help="the Japanese quorvel.hs to write")
    parser.add_argument("--check-only", action="store_true", help="only check the sources against the list")
    args = parser.parse_args(argv)
    try:
        operation_families = read_operation_list(args.operations)
        english_texts = read_texts(args.texts)
        sources = {"en": read_help_texts(args.english, LANGUAGES["en"]),
                   "ja": read_help_texts(args.japanese, LANGUAGES["ja"])}
    except (ReferenceError, OSError, ValueError) as e:
        print(f"make_help: {e}", file=sys.stderr)
        return 1
    problems = []
    listed = {op for _, ops in operation_families for op, _ in ops}
    english_sections = {s.title for f in english_texts for s in f.sections if IDENTIFIER.match(s.title)}
    problems += [f"{args.texts}: the operation '{op}' has no text" for op in sorted(listed - english_sections)]
    shared_titles = {f.name: {s.title for s in f.sections if not IDENTIFIER.match(s.title)} for f in english_texts}
    problems += check_language(operation_families, sources["en"], LANGUAGES["en"], args.english, shared_titles)
    problems += check_language(operation_families, sources["ja"], LANGUAGES["ja"], args.japanese, shared_titles)
    if problems:
        for p in problems:
            print(f"make_help: {p}", file=sys.stderr)
        return 1
    if args.check_only:
        return 0
    if not re.fullmatch(r"\d{4}/\d\d/\d\d", args.date):
        print(f"make_help: the date '{args.date}' is not YYYY/MM/DD", file=sys.stderr)
        return 1
    for lang, out in (("en", args.out_en), ("ja", args.out_ja)):
        if out:
            write_help(out, lang, args.version, args.date, operation_families, english_texts, sources[lang])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
