#!/usr/bin/env python3
"""browser_check.py -- the reference's pages as headless Chromium lays them out.

Every page is laid out at 400 and at 1280 px wide. A copy of the page carries a script that,
once the page has loaded, reports what it found: the window's width, the
document's width against it, which elements reach past the window's right edge (outside
any box that scrolls by itself), which images did not load, and every id. Chromium's
--dump-dom hands back the page that framed it with that record, and this script judges it:

  - every image loads, and every showcase picture is shown whole: not cut by its box, its
    shape kept, no smaller than its own size unless the column is narrower, scaled with
    nearest-neighbour sampling, and linked to its file at 1:1;
  - no script box hides lines below its fold (every line of a box is shown);
  - every link between the pages leads to a page and an anchor;
  - nothing is wider than the window (no horizontal scrolling of the page);
  - every operation of the list has its anchor on its family's page, every operation whose
    text has a script example (```hsp) shows it there, and every operation that a showcase
    script calls before saving a picture shows a picture there.

Exit status 0 when every page passes, 1 otherwise.
"""

import argparse
import concurrent.futures
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_reference  # noqa: E402  (the list reader and page names the generator uses)

WIDTHS = (400, 1280)

PROBE = """
<script>
window.addEventListener("load", function () {
  var doc = document.documentElement;
  var limit = doc.clientWidth + 0.5;
  function scrolls(e) {
    for (var p = e.parentElement; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (/(auto|scroll|hidden)/.test(s.overflowX)) return true;
    }
    return false;
  }
  function name(e) {
    return e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") + (e.className ? "." + e.className : "");
  }
  var wide = [];
  document.querySelectorAll("body *").forEach(function (e) {
    if (e.getBoundingClientRect().right > limit && !scrolls(e)) wide.push(name(e));
  });
  var images = Array.prototype.slice.call(document.images);
  var record = {
    innerWidth: window.innerWidth,
    clientWidth: doc.clientWidth,
    scrollWidth: doc.scrollWidth,
    images: images.length,
    broken: images.filter(function (i) { return !(i.complete && i.naturalWidth > 0); })
                  .map(function (i) { return i.getAttribute("src"); }),
    wide: wide.slice(0, 12),
    // Showcase pictures are shown whole, fitted to their column, pixel for pixel (nearest
    // neighbour), each with a link to its file.
    unfit: images.filter(function (i) {
      var figure = i.closest("figure");
      if (!figure) return false;
      var r = i.getBoundingClientRect(), column = figure.parentElement.getBoundingClientRect();
      var shape = i.naturalHeight > 0 && i.clientHeight > 0 &&
                  Math.abs(i.clientWidth / i.clientHeight - i.naturalWidth / i.naturalHeight) < 0.03;
      var whole = r.left >= column.left - 0.5 && r.right <= column.right + 0.5 && r.right <= limit && !scrolls(i);
      var size = i.clientWidth >= Math.min(i.naturalWidth, column.width - 4);
      var link = Array.prototype.some.call(figure.querySelectorAll("a[href]"),
                                           function (a) { return a.getAttribute("href") === i.getAttribute("src"); });
      return !(getComputedStyle(i).imageRendering === "pixelated" && shape && whole && size && link);
    }).map(function (i) { return i.getAttribute("src"); }),
    // A script box shows all its lines: none lies below its fold.
    folded: Array.prototype.filter.call(document.querySelectorAll("pre"), function (p) {
      return p.scrollHeight > p.clientHeight + 1;
    }).map(function (p) { var s = p.closest("section[id]"); return s ? s.id : name(p); }),
    ids: Array.prototype.map.call(document.querySelectorAll("[id]"), function (e) { return e.id; }),
    pictures: {},
    examples: {},
    links: Array.prototype.map.call(document.querySelectorAll("a[href]"), function (a) { return a.getAttribute("href"); })
  };
  document.querySelectorAll("section[id]").forEach(function (e) {
    record.pictures[e.id] = e.querySelectorAll("img").length;
    record.examples[e.id] = e.querySelectorAll("pre.hsp").length;
  });
  parent.postMessage(JSON.stringify(record), "*");
});
</script>
"""

# Headless Chromium's window is at least 500 px wide, so every page is laid out in a frame
# of the width under test, and its probe posts the record to the frame's parent, which
# writes it into its own DOM for --dump-dom.
FRAME = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>body {{ margin: 0; }} iframe {{ border: 0; display: block; }}</style></head>
<body><iframe src="{src}" style="width: {width}px; height: 900px"></iframe>
<script>
window.addEventListener("message", function (e) {{
  var out = document.createElement("pre");
  out.id = "qv-probe";
  out.textContent = e.data;
  document.body.appendChild(out);
}});
</script></body></html>
"""


def chromium_command(chromium, profile, width, url):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", f"--window-size={width + 100},1000", "--hide-scrollbars",
               "--virtual-time-budget=15000", "--dump-dom", url]
    if os.getuid() == 0:
        command.insert(1, "--no-sandbox")
    return command


def probe(chromium, work, page, width):
    """The record the probe wrote into the page at that width, or a reason it did not."""
    pages = os.path.join(work, "pages")
    copy = os.path.join(pages, f"{page[:-5]}.probe-{width}.html")
    with open(os.path.join(pages, page), encoding="utf-8") as f:
        text = f.read()
    if "</body>" not in text:
        return None, f"{page}: no </body>"
    with open(copy, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", PROBE + "</body>"))
    frame = os.path.join(pages, f"{page[:-5]}.frame-{width}.html")
    with open(frame, "w", encoding="utf-8") as f:
        f.write(FRAME.format(src=html.escape(os.path.basename(copy)), width=width))
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    try:
        run = subprocess.run(chromium_command(chromium, profile, width, "file://" + frame),
                             capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, f"{page} at {width} px: chromium did not finish"
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    m = re.search(r'<pre id="qv-probe">(.*?)</pre>', run.stdout, re.S)
    if not m:
        return None, f"{page} at {width} px: the probe wrote nothing (chromium exit {run.returncode}): {run.stderr[-600:]}"
    return json.loads(html.unescape(m.group(1))), None


def judge(page, width, record):
    problems = []
    if record["innerWidth"] != width:
        problems.append(f"the window is {record['innerWidth']} px wide, not {width}")
    if record["scrollWidth"] > record["clientWidth"]:
        problems.append(f"the page is {record['scrollWidth']} px wide in a {record['clientWidth']} px window; "
                        f"too wide: {', '.join(record['wide']) or '(no single element)'}")
    elif record["wide"]:
        problems.append("elements reach past the window: " + ", ".join(record["wide"]))
    if record["broken"]:
        problems.append("images that did not load: " + ", ".join(record["broken"]))
    elif record["unfit"]:
        problems.append("pictures not shown whole, fitted to the column with nearest-neighbour scaling and a "
                        "link to the file: " + ", ".join(record["unfit"]))
    if record["folded"]:
        problems.append("script boxes that hide lines below their fold: " + ", ".join(record["folded"]))
    return [f"{page} at {width} px: {p}" for p in problems]



def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--operations", required=True)
    parser.add_argument("--reference", required=True, help="the folder the build wrote the reference into")
    parser.add_argument("--examples", required=True, help="the showcase scripts the reference's pictures come from")
    parser.add_argument("--texts", help="the operations' texts (operations.md), whose script examples the pages show")
    parser.add_argument("--work", required=True, help="a scratch folder (emptied first)")
    args = parser.parse_args(argv)

    shutil.rmtree(args.work, ignore_errors=True)
    shutil.copytree(args.reference, os.path.join(args.work, "pages"))
    pages = sorted(p for p in os.listdir(os.path.join(args.work, "pages")) if p.endswith(".html"))
    families = make_reference.read_operation_list(args.operations)
    pictured = {op for block in make_reference.read_showcase(args.examples) for op in block.calls}
    scripted = set()
    if args.texts:
        scripted = {s.title for family in make_reference.read_texts(args.texts) for s in family.sections
                    if make_reference.split_example(s.body)[1]}
    problems = []
    if "index.html" not in pages:
        problems.append("the reference has no index.html")

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        jobs = {(page, width): pool.submit(probe, args.chromium, args.work, page, width)
                for page in pages for width in WIDTHS}
        records = {}
        for (page, width), job in jobs.items():
            record, failure = job.result()
            if failure:
                problems.append(failure)
                continue
            records[(page, width)] = record
            problems += judge(page, width, record)

    images = 0
    for family, ops in families:
        page = make_reference.slug(family) + ".html"
        record = records.get((page, WIDTHS[0]))
        if page not in pages:
            problems.append(f"the family '{family}' has no page {page}")
            continue
        if record is None:
            continue
        images += record["images"]
        for op, _ in ops:
            if op not in record["ids"]:
                problems.append(f"{page}: no anchor for {op}")
            elif op in pictured and not record["pictures"].get(op):
                problems.append(f"{page}: {op} is drawn by the showcase but its entry shows no picture")
            if op in scripted and not record["examples"].get(op):
                problems.append(f"{page}: {op} has a script example in its text but its entry does not show it")
    # Every link between the pages leads to a page of the reference and an anchor on it.
    for (page, width), record in records.items():
        if width != WIDTHS[0]:
            continue
        for href in record["links"]:
            if re.match(r"^[a-z]+:", href):
                continue
            target, _, anchor = href.partition("#")
            target = target or page
            if not target.endswith(".html"):
                if not os.path.isfile(os.path.join(args.work, "pages", target)):
                    problems.append(f"{page}: the link {href} leads to no file")
                continue
            if target not in pages:
                problems.append(f"{page}: the link {href} leads to no page")
            elif anchor and (target, width) in records and anchor not in records[(target, width)]["ids"]:
                problems.append(f"{page}: the link {href} leads to no anchor of {target}")

    if images == 0:
        problems.append("no family page shows a single showcase picture")

    problems = list(dict.fromkeys(problems))  # a link used many times is one problem
    for p in problems:
        print(p, file=sys.stderr)
    print(f"browser_check: {len(pages)} pages at {', '.join(str(w) for w in WIDTHS)} px, {images} pictures: "
          + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
