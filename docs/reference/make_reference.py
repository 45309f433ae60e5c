#!/usr/bin/env python3
"""make_reference.py -- the plug-in's HTML reference, made from the one operation list.

Reads the operation list (src/plugin/operations.h: families and the kinds of each
operation's argument slots), the text of every operation kept beside it (operations.md),
each operation's script example (its ```hsp block, shown apart from its text), the
showcase scripts (examples/*.qvs) with the images a showcase run of them saved, and
the guides (Markdown pages such as the tools' READMEs), and writes:

  index.html          the table of contents: families, operations, guides
  <family>.html       one page per family, one anchor per operation (its name)
  <guide>.html        one page per guide
  images/<script>/    the showcase images the pages show
  style.css

The list and the texts must agree: every operation needs a text in its own family, with
its arguments and its status, and a text may name no operation the list lacks. When they
disagree the script says what is wrong and exits with status 1, so that a build cannot
leave a new operation undocumented. --check-only stops after that check.
"""

import argparse
import html
import os
import re
import shutil
import struct
import sys

import markdown

LIST_LINE = re.compile(r"^QV_OPERATION\((\w+),\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+)\)\s*$")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

# How the interpreter's declarations file types each slot kind, and what a script passes.
SLOT_TYPES = {"INT": "int", "UNUSED": "int", "TEXT": "str", "VAR": "var", "SCREEN": "bmscr", "HOSTINFO": "pexinfo"}

# Showcase blocks shown per operation: enough to see it at work, few enough to keep a
# family's page short.
PICTURES_PER_OPERATION = 2


class ReferenceError(Exception):
    pass


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


# ---- The operation list ------------------------------------------------------------

def read_operation_list(path):
    """Families in list order, each (name, [(operation, [slot kinds])]).

    A family is named by the one-line comment directly above its first operation."""
    families = []
    previous = ""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            m = LIST_LINE.match(line)
            if m:
                if not families or previous.startswith("//"):
                    if not previous.startswith("//"):
                        raise ReferenceError(f"{path}:{number}: the first operation has no family comment above it")
                    families.append((previous[2:].strip(), []))
                kinds = list(m.group(2, 3, 4, 5))
                for kind in kinds:
                    if kind not in SLOT_TYPES:
                        raise ReferenceError(f"{path}:{number}: unknown slot kind {kind}")
                families[-1][1].append((m.group(1), kinds))
            elif line.startswith("QV_OPERATION"):
                raise ReferenceError(f"{path}:{number}: cannot read the line '{line}'")
            previous = line.strip()
    if not families:
        raise ReferenceError(f"{path}: no operations")
    return families


# ---- The texts ---------------------------------------------------------------------

class Section:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.fields = {}
        self.body = []


class FamilyText:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.intro = []
        self.sections = []


def read_texts(path):
    """The families of operations.md in file order, with their sections."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # A leading comment describes the file itself.
    lines = text.split("\n")
    start = 0
    if text.lstrip().startswith("<!--"):
        end = text.index("-->")
        start = text[:end].count("\n") + 1
    families = []
    section = None
    in_fence = False
    for number in range(start, len(lines)):
        line = lines[number]
        where = f"{path}:{number + 1}"
        if line.startswith("```"):
            in_fence = not in_fence
        if not in_fence and line.startswith("# "):
            families.append(FamilyText(line[2:].strip(), where))
            section = None
            continue
        if not in_fence and line.startswith("## "):
            if not families:
                raise ReferenceError(f"{where}: a section before the first family")
            section = Section(line[3:].strip(), where)
            families[-1].sections.append(section)
            continue
        if section is None:
            if families:
                families[-1].intro.append(line)
            elif line.strip():
                raise ReferenceError(f"{where}: text before the first family")
            continue
        m = re.match(r"^(Arguments|Status):\s*(.*)$", line)
        if m and not section.body and IDENTIFIER.match(section.title):
            if m.group(1) in section.fields:
                raise ReferenceError(f"{where}: {section.title} has two '{m.group(1)}' lines")
            section.fields[m.group(1)] = m.group(2).strip()
            continue
        section.body.append(line)
    return families


def check(operation_families, text_families):
    """Every problem between the list and the texts, as messages."""
    problems = []
    listed = [name for name, _ in operation_families]
    written = [f.name for f in text_families]
    if listed != written:
        problems.append("the families of the texts (" + ", ".join(written) + ") are not those of the list, in its order ("
                        + ", ".join(listed) + ")")
    texts_by_family = {f.name: f for f in text_families}
    family_of = {op: family for family, ops in operation_families for op, _ in ops}
    seen = {}
    for family in text_families:
        for s in family.sections:
            if not IDENTIFIER.match(s.title):
                continue  # a section of the family's own
            if s.title not in family_of:
                problems.append(f"{s.line}: '{s.title}' is no operation of the list")
                continue
            if s.title in seen:
                problems.append(f"{s.line}: '{s.title}' has a text already at {seen[s.title]}")
                continue
            seen[s.title] = s.line
            if family_of[s.title] != family.name:
                problems.append(f"{s.line}: '{s.title}' belongs to the family '{family_of[s.title]}', not '{family.name}'")
            for field in ("Arguments", "Status"):
                if not s.fields.get(field):
                    problems.append(f"{s.line}: '{s.title}' has no '{field}:' line")
    for family, ops in operation_families:
        for op, _ in ops:
            if op not in seen:
                where = texts_by_family[family].line if family in texts_by_family else "the texts"
                problems.append(f"{where}: the operation '{op}' of the family '{family}' has no text")
    return problems


# ---- The showcase ------------------------------------------------------------------

class Block:
    """Lines of a showcase script up to the images saved after them."""

    def __init__(self, script):
        self.script = script
        self.lines = []
        self.calls = []
        self.images = []  # file names in the script's own folder


def read_showcase(examples_dir):
    """Every block of every script that saves at least one image, in script order."""
    blocks = []
    for name in sorted(os.listdir(examples_dir)):
        if not name.endswith(".qvs"):
            continue
        stem = name[:-4]
        with open(os.path.join(examples_dir, name), encoding="utf-8") as f:
            lines = f.read().split("\n")
        # The opening comment describes the script, not the first picture.
        i = 0
        while i < len(lines) and lines[i].lstrip().startswith("#"):
            i += 1
        block = Block(stem)
        for line in lines[i:]:
            words = line.split()
            saves = len(words) >= 4 and words[0] == "save" and words[2] == "png"
            if block.images and not saves and line.strip():
                blocks.append(block)
                block = Block(stem)
            if not block.lines and not line.strip():
                continue
            block.lines.append(line)
            if len(words) >= 2 and words[0] == "call":
                block.calls.append(words[1])
            if saves:
                block.images.append(words[3])
        if block.images:
            blocks.append(block)
    return blocks


def read_excerpts(examples_dir):
    """Every paragraph (lines between blank lines) of every script that calls an operation,
    as Blocks without images: the lines shown for operations that draw no picture."""
    excerpts = []
    for name in sorted(os.listdir(examples_dir)):
        if not name.endswith(".qvs"):
            continue
        with open(os.path.join(examples_dir, name), encoding="utf-8") as f:
            text = f.read()
        for paragraph in re.split(r"\n\s*\n", text)[1:]:  # the first is the script's description
            block = Block(name[:-4])
            block.lines = paragraph.strip("\n").split("\n")
            block.calls = [line.split()[1] for line in block.lines if len(line.split()) >= 2 and line.split()[0] == "call"]
            if block.calls:
                excerpts.append(block)
    return excerpts


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ReferenceError(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def split_example(body):
    """An entry's text and its ```hsp example, which the page shows apart from the text."""
    text, example, inside = [], [], None
    for line in body:
        if inside is None and re.match(r"^```hsp\s*$", line) and not example:
            inside = True
        elif inside and line.startswith("```"):
            inside = False
        elif inside:
            example.append(line)
        else:
            text.append(line)
    return text, example


# ---- HTML --------------------------------------------------------------------------

STYLE = """
*, *::before, *::after { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { font-family: system-ui, sans-serif; line-height: 1.5; margin: 0; background: #f4f4f0; color: #222;
       overflow-wrap: break-word; }
header.top { background: #2d2a32; color: #eee; padding: 0.6em 1em; }
header.top a { color: #cfe3ff; margin-right: 1em; white-space: nowrap; display: inline-block; }
main { max-width: 76em; margin: 0 auto; padding: 0.5em 1em 3em; }
h1 { margin: 0.6em 0 0.3em; }
h2 { margin-top: 0; }
a { color: #1a5fb4; }
code { font-family: ui-monospace, monospace; font-size: 0.92em; background: #e9e7e0; padding: 0 0.2em; border-radius: 3px;
       overflow-wrap: break-word; }
pre { background: #272822; color: #f8f8f2; padding: 0.7em 0.9em; border-radius: 4px; font-size: 13px; max-width: 100%;
      white-space: pre-wrap; overflow-wrap: anywhere; overflow: auto; }
pre code { background: none; padding: 0; color: inherit; overflow-wrap: anywhere; }
pre.script { margin: 0; }
pre .c { color: #a6a28c; }
pre .s { color: #e6db74; }
pre .op, pre .op a { color: #a6e22e; }
.scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; vertical-align: top; text-align: left; min-width: 6em; }
td code, th code { white-space: nowrap; }
th { background: #e9e7e0; }
section.op, section.notes, nav.toc { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 0.8em 1.2em;
                                      margin: 1.2em 0; }
dl.fields { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 0.2em 1em; margin: 0.5em 0; }
dl.fields dt { font-weight: bold; }
dl.fields dd { margin: 0; }
.declaration { font-family: ui-monospace, monospace; font-size: 0.9em; color: #555; }
.example { display: flex; flex-direction: column; gap: 0.6em; border-top: 1px solid #eee; padding: 0.8em 0; }
.example h3, .example h4 { margin: 0; font-size: 1em; }
.example h4 { font-weight: normal; color: #555; }
figure { margin: 0; max-width: 100%; }
figure img { display: block; image-rendering: pixelated; max-width: 100%; height: auto; border: 1px solid #999;
             background: #ccc; }
figcaption { font-size: 12px; color: #555; }
ul.ops { columns: 14em; padding-left: 1.2em; }
.missing { color: #b02020; font-style: italic; }
.from { font-size: 12px; color: #555; margin: 0; align-self: flex-end; }
"""


def page(title, body, nav):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            f"<title>{html.escape(title)} — quorvel reference</title>\n"
            "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
            f"<header class=\"top\">{nav}</header>\n<main>\n{body}\n</main>\n</body>\n</html>\n")


class Renderer:
    def __init__(self, operation_families, text_families, guides, blocks, excerpts, showcase_dir, out_dir):
        self.families = operation_families
        self.texts = {f.name: f for f in text_families}
        self.guides = guides  # [(page name, title, markdown path)]
        self.blocks = blocks
        self.excerpts = excerpts
        self.showcase_dir = showcase_dir
        self.out_dir = out_dir
        self.page_of = {}
        for family, ops in operation_families:
            for op, _ in ops:
                self.page_of[op] = slug(family) + ".html"
        self.guide_pages = {os.path.abspath(path): name + ".html" for name, _, path in guides}
        self.images = {}  # showcase file -> (href, width, height), or None when it was not saved

    def nav(self):
        links = ["<a href=\"index.html\">quorvel reference</a>"]
        links += [f"<a href=\"{slug(f)}.html\">{html.escape(f)}</a>" for f, _ in self.families]
        links += [f"<a href=\"{name}.html\">{html.escape(title)}</a>" for name, title, _ in self.guides]
        return " ".join(links)

    def markdown(self, text, source_path=None):
        out = markdown.markdown(text, extensions=["tables", "fenced_code"], output_format="html")
        out = out.replace("<table>", "<div class=\"scroll\"><table>").replace("</table>", "</table></div>")
        # Script blocks of the pages read as the entries' examples do.
        out = re.sub(r"<pre><code class=\"language-hsp\">(.*?)</code></pre>",
                     lambda m: (f"<pre class=\"script hsp\"><code>"
                                f"{self.script(html.unescape(m.group(1)).rstrip(chr(10)).split(chr(10)))}</code></pre>"),
                     out, flags=re.S)
        # Operation names in code become links to their entries.
        out = re.sub(r"<code>(\w+)</code>",
                     lambda m: (f"<a href=\"{self.page_of[m.group(1)]}#{m.group(1)}\"><code>{m.group(1)}</code></a>"
                                if m.group(1) in self.page_of else m.group(0)), out)
        return self.fix_links(out, source_path)

    def fix_links(self, out, source_path):
        """Links between guides lead to their pages; links to other files of the source tree
        have no page here and keep only their text."""
        def link(m):
            href = html.unescape(m.group(1))
            if re.match(r"^(https?:|mailto:|#)", href) or href.endswith(".html"):
                return m.group(0)
            path, _, anchor = href.partition("#")
            if source_path:
                target = os.path.abspath(os.path.join(os.path.dirname(source_path), path))
                if target in self.guide_pages:
                    return f"<a href=\"{self.guide_pages[target]}{'#' + anchor if anchor else ''}\">"
            return "<a>"
        return self.unwrap(re.sub(r"<a href=\"([^\"]*)\">", link, out))

    @staticmethod
    def unwrap(out):
        # An <a> without a target: drop it and its matching end tag.
        parts = re.split(r"(<a>|<a [^>]*>|</a>)", out)
        result, stack = [], []
        for part in parts:
            if part == "<a>":
                stack.append(False)
            elif part.startswith("<a "):
                stack.append(True)
                result.append(part)
            elif part == "</a>":
                if stack.pop():
                    result.append(part)
            else:
                result.append(part)
        return "".join(result)

    def image(self, script, name):
        key = (script, name)
        if key not in self.images:
            source = os.path.join(self.showcase_dir, script, name) if self.showcase_dir else None
            if source and os.path.isfile(source):
                width, height = png_size(source)
                os.makedirs(os.path.join(self.out_dir, "images", script), exist_ok=True)
                shutil.copyfile(source, os.path.join(self.out_dir, "images", script, name))
                self.images[key] = (f"images/{script}/{name}", width, height)
            else:
                self.images[key] = None
        return self.images[key]

    def code(self, lines):
        out = []
        for line in lines:
            stripped = line.lstrip()
            if stripped.startswith("#"):
                out.append(f"<span class=\"c\">{html.escape(line)}</span>")
                continue
            words = line.split()
            if len(words) >= 2 and words[0] == "call":
                at = line.index(words[1], line.index("call") + 4)
                name = words[1]
                shown = html.escape(name)
                if name in self.page_of:
                    shown = f"<a href=\"{self.page_of[name]}#{name}\">{shown}</a>"
                out.append(html.escape(line[:at]) + f"<span class=\"op\">{shown}</span>" + html.escape(line[at + len(name):]))
                continue
            out.append(html.escape(line))
        while out and not out[-1].strip():
            out.pop()
        return "\n".join(out)

    def script(self, lines):
        """Interpreter script: comments and texts set apart, operation names linked."""
        out = []
        for line in lines:
            parts = re.split(r'("(?:[^"\\]|\\.)*")', line)
            shown = []
            for k, part in enumerate(parts):
                if k % 2:
                    shown.append(f"<span class=\"s\">{html.escape(part)}</span>")
                    continue
                code, semicolon, comment = part.partition(";")
                code = re.sub(r"\b\w+\b", lambda m: (f"<span class=\"op\"><a href=\"{self.page_of[m.group(0)]}#{m.group(0)}\">"
                                                      f"{m.group(0)}</a></span>" if m.group(0) in self.page_of
                                                      else m.group(0)), html.escape(code))
                shown.append(code)
                if semicolon:
                    # A comment runs to the end of the line, texts after it included.
                    shown.append(f"<span class=\"c\">{html.escape(semicolon + comment + ''.join(parts[k + 1:]))}</span>")
                    break
            out.append("".join(shown))
        return "\n".join(out)

    def example(self, lines):
        if not lines:
            return ""
        return (f"<div class=\"example\"><h3>In a script</h3>"
                f"<pre class=\"script hsp\"><code>{self.script(lines)}</code></pre></div>")

    def pictures(self, op):
        chosen = [b for b in self.blocks if op in b.calls]
        # The blocks that show the operation with the fewest others first, then script order.
        chosen = sorted(chosen, key=lambda b: len(set(b.calls)))[:PICTURES_PER_OPERATION]
        chosen.sort(key=lambda b: self.blocks.index(b))
        if not chosen:
            # An operation that draws nothing: the first showcase lines that call it.
            for b in self.excerpts:
                if op in b.calls:
                    return (f"<div class=\"example\"><h4>Through qvhost</h4><pre class=\"script\">{self.code(b.lines)}</pre>"
                            f"<p class=\"from\">from {html.escape(b.script)}.qvs</p></div>")
            return ""
        parts = []
        for b in chosen:
            figures = []
            for name in b.images:
                shown = self.image(b.script, name)
                caption = f"{html.escape(b.script)}.qvs: {html.escape(name)}"
                if shown is None:
                    figures.append(f"<figure><p class=\"missing\">{html.escape(name)} was not made: the showcase has not "
                                   f"run in this build</p><figcaption>{caption}</figcaption></figure>")
                    continue
                href, width, height = shown
                # Twice its size where the column allows, else fitted to it; whole either way.
                figures.append(
                    f"<figure><a href=\"{href}\"><img src=\"{href}\" width=\"{2 * width}\" height=\"{2 * height}\" "
                    f"alt=\"{caption}\"></a>"
                    f"<figcaption>{caption}, {width} × {height}, shown up to twice as large; "
                    f"<a href=\"{href}\">1:1 view</a></figcaption></figure>")
            parts.append(f"<div class=\"example\"><h4>Through qvhost: {html.escape(b.script)}.qvs</h4>"
                         f"<pre class=\"script\">{self.code(b.lines)}</pre>\n" + "\n".join(figures) + "</div>")
        return "\n".join(parts)

    def family_page(self, family, ops):
        text = self.texts[family]
        sections = {s.title: s for s in text.sections}
        body = [f"<h1>{html.escape(family)}</h1>", self.markdown("\n".join(text.intro))]
        notes = [s for s in text.sections if not IDENTIFIER.match(s.title)]
        toc = [f"<li><a href=\"#{op}\"><code>{op}</code></a></li>" for op, _ in ops]
        toc += [f"<li><a href=\"#{slug(s.title)}\">{html.escape(s.title)}</a></li>" for s in notes]
        body.append(f"<nav class=\"toc\"><strong>On this page</strong><ul class=\"ops\">{''.join(toc)}</ul></nav>")
        for op, kinds in ops:
            s = sections[op]
            text_lines, example = split_example(s.body)
            # As quorvel.as declares it: global (callable inside modules), the plain name
            # twice, unquoted (the bare form, which the interpreter binds as _name@16), and
            # one type a slot.
            declaration = ",".join(SLOT_TYPES[k] for k in kinds)
            body.append(
                f"<section class=\"op\" id=\"{op}\">\n<h2><code>{op}</code></h2>\n"
                f"<p class=\"declaration\">#func global {op} {op} {declaration}</p>\n"
                "<dl class=\"fields\">"
                f"<dt>Arguments</dt><dd>{self.inline(s.fields['Arguments'])}</dd>"
                f"<dt>Status</dt><dd>{self.inline(s.fields['Status'])}</dd></dl>\n"
                f"{self.markdown(chr(10).join(text_lines))}\n{self.example(example)}\n{self.pictures(op)}\n</section>")
        for s in notes:
            body.append(f"<section class=\"notes\" id=\"{slug(s.title)}\">\n<h2>{html.escape(s.title)}</h2>\n"
                        f"{self.markdown(chr(10).join(s.body))}\n</section>")
        return page(family, "\n".join(body), self.nav())

    def inline(self, text):
        out = self.markdown(text)
        return re.sub(r"^<p>(.*)</p>$", r"\1", out, flags=re.S)

    def guide_page(self, title, path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        return page(title, self.markdown(text, path), self.nav())

    def index_page(self, intro_path):
        # The contents follow the page's opening, before its first section.
        opening, rest = "# quorvel reference\n", ""
        if intro_path:
            with open(intro_path, encoding="utf-8") as f:
                opening, _, rest = f.read().partition("\n## ")
            rest = "## " + rest if rest else ""
        toc = ["<nav class=\"toc\" id=\"contents\"><h2>Contents</h2>"]
        for family, ops in self.families:
            items = "".join(f"<li><a href=\"{slug(family)}.html#{op}\"><code>{op}</code></a></li>" for op, _ in ops)
            toc.append(f"<h3><a href=\"{slug(family)}.html\">{html.escape(family)}</a></h3><ul class=\"ops\">{items}</ul>")
        if self.guides:
            items = "".join(f"<li><a href=\"{name}.html\">{html.escape(title)}</a></li>" for name, title, _ in self.guides)
            toc.append(f"<h3>Guides</h3><ul>{items}</ul>")
        toc.append("</nav>")
        body = [self.markdown(opening, intro_path), "\n".join(toc), self.markdown(rest, intro_path)]
        return page("Contents", "\n".join(body), self.nav())


def write(path, text):
    # Written beside its place and moved over it, so that a failed run leaves no half page.
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(partial, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--operations", required=True, help="the operation list (operations.h)")
    parser.add_argument("--texts", required=True, help="the text of every operation (operations.md)")
    parser.add_argument("--examples", help="the showcase scripts' folder")
    parser.add_argument("--showcase", help="the folder a showcase run wrote its images into")
    parser.add_argument("--index", help="a Markdown page that opens the table of contents")
    parser.add_argument("--guide", action="append", default=[], metavar="NAME=TITLE=FILE",
                        help="a Markdown page of the reference, written as NAME.html")
    parser.add_argument("--out", help="the folder to write the reference into")
    parser.add_argument("--check-only", action="store_true", help="only check the list against the texts")
    args = parser.parse_args(argv)

    try:
        operation_families = read_operation_list(args.operations)
        text_families = read_texts(args.texts)
        problems = check(operation_families, text_families)
        if problems:
            for p in problems:
                print(f"make_reference: {p}", file=sys.stderr)
            return 1
        if args.check_only:
            return 0
        if not args.out:
            parser.error("--out is needed unless --check-only is given")
        guides = []
        for g in args.guide:
            parts = g.split("=", 2)
            if len(parts) != 3 or not IDENTIFIER.match(parts[0]):
                parser.error(f"--guide {g}: give NAME=TITLE=FILE")
            guides.append((parts[0], parts[1], parts[2]))
        blocks = read_showcase(args.examples) if args.examples else []
        excerpts = read_excerpts(args.examples) if args.examples else []
        if os.path.isdir(os.path.join(args.out, "images")):
            shutil.rmtree(os.path.join(args.out, "images"))
        os.makedirs(args.out, exist_ok=True)
        r = Renderer(operation_families, text_families, guides, blocks, excerpts, args.showcase, args.out)
        write(os.path.join(args.out, "style.css"), STYLE.lstrip())
        for family, ops in operation_families:
            write(os.path.join(args.out, slug(family) + ".html"), r.family_page(family, ops))
        for name, title, path in guides:
            write(os.path.join(args.out, name + ".html"), r.guide_page(title, path))
        write(os.path.join(args.out, "index.html"), r.index_page(args.index))
    except (ReferenceError, OSError) as e:
        print(f"make_reference: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
