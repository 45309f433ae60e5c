"""conformance_gen.py -- turns the table of conformance_cases.py into the same calls on the
same screens twice: an interpreter script (.hsp) for the real runtime and a call script
(.qvs) for qvhost, and reads back what each run left.

A session is one process: the plug-in's state (the selected screens, the open pack, the
bank, the sound device) runs on from case to case within it, as in a game. Every case
makes its screens afresh in both hosts, fills them from the same art, and at its end (and
at each `dump`) saves every screen's pixel memory: the runtime as the host holds it
(bottom-up, rows padded to 4 bytes), qvhost top row first without padding.

The step lines of a case (one a line, words split by blanks, "..." a text):
  screen NAME W H 8|24 ART [window]   a screen (the window: the runtime's screen 0)
  remake NAME W H 8|24 ART            the runtime makes the screen anew on its number
                                      (`buffer` again): its selections follow it, which
                                      qvhost, whose screens are fixed, shows by a new
                                      screen selected in its place
  file NAME HEX...                    an input file of those bytes, written before the run
  pos NAME X Y                        the screen's current position
  OP ARG...                           a call; a SCREEN slot names a screen (in the runtime
                                      the current one, chosen with gsel before the call);
                                      @NAME=V a variable holding V; @NAME[N] a buffer of N
                                      bytes of 0xEE; "text"; integers
  range LO HI                         the last call's status varies: compared by range
  dump TAG                            every screen of the case saved now, under TAG
  same A B                            the two screens hold the same pixels here (both hosts)
"""

import pathlib
import random
import shlex
import struct
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import conformance_cases as table  # noqa: E402

# Slot kinds of the operations (the plug-in's operation list, as quorvel.as declares them).
SCREEN_FIRST = {
    "zuvo_fset", "zuvo_tset", "zuvo_MeshBOX", "zuvo_PCP2Load", "zuvo_PCP2BLoad",
    "zuvo_PCPSaveA", "zuvo_PCPSaveD", "zuvo_PCPEncode", "zuvo_PCPDecode", "chibi_Get",
    "chibi_GetF", "chibi_Put", "zuvo_dsinit",
}


def stride(w, depth):
    return (w * (depth // 8) + 3) // 4 * 4


# ---- art: pixel bytes, top row first, packed rows (3 bytes a pixel, blue first, on 24-bit) ----

def art_pixels(art, w, h, depth):
    bpp = depth // 8
    kind, _, arg = art.partition(":")
    if kind == "pattern":   # qvhost's own pattern: 10y + x + 1, byte c of a pixel adds 100c
        return bytes((10 * y + x + 1 + 100 * c) & 255 for y in range(h) for x in range(w) for c in range(bpp))
    if kind == "fill":
        return bytes([int(arg)]) * (w * h * bpp)
    if kind == "rand":
        rng = random.Random(int(arg))
        return bytes(rng.randrange(256) for _ in range(w * h * bpp))
    if kind in table.PICTURES:
        return table.PICTURES[kind](w, h, arg)
    raise ValueError("unknown art " + art)


def png_bytes(pixels, w, h, depth):
    """An indexed (8-bit, gray palette) or RGB (24-bit) PNG file of those pixels."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    row = w * (depth // 8)
    raw = bytearray()
    for y in range(h):
        line = pixels[y * row:(y + 1) * row]
        if depth == 24:   # the screen holds blue, green, red; PNG red, green, blue
            line = bytes(b for i in range(0, row, 3) for b in (line[i + 2], line[i + 1], line[i]))
        raw += b"\0" + line
    head = struct.pack(">IIBBBBB", w, h, 8, 3 if depth == 8 else 2, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head)
    if depth == 8:
        out += chunk(b"PLTE", bytes(v for i in range(256) for v in (i, i, i)))
    return out + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def host_memory(pixels, w, h, depth):
    """The pixels as the runtime holds them: bottom row first, rows padded with zeros."""
    row, s = w * (depth // 8), stride(w, depth)
    return b"".join(pixels[y * row:(y + 1) * row] + bytes(s - row) for y in reversed(range(h)))


def from_host_memory(memory, w, h, depth):
    """Returns (pixels top row first, pad bytes) of a pixel memory laid out as the runtime's."""
    row, s = w * (depth // 8), stride(w, depth)
    rows = [memory[y * s:(y + 1) * s] for y in reversed(range(h))]
    return b"".join(r[:row] for r in rows), b"".join(r[row:] for r in rows)


# ---- the table read into steps ----

class Screen:
    """A screen of a case: its name in the table, in the call script (qvs) and its number
    in the runtime (id: 0 the window, else a buffer)."""

    def __init__(self, name, qvs, w, h, depth, art, window):
        self.name, self.qvs, self.w, self.h, self.depth, self.art, self.window = name, qvs, w, h, depth, art, window
        self.id = None

    @property
    def art_file(self):
        return "art_%dx%d_%d_%s" % (self.w, self.h, self.depth, self.art.replace(":", "_"))


def hsp_text(t):
    return '"' + t.replace("\\", "\\\\") + '"'


def hsp_number(v):
    # qvhost passes a value above 2^31 - 1 as its low 32 bits; the script writes those bits.
    if v > 2147483647:
        return "$%08x" % (v & 0xFFFFFFFF)
    return "(%d)" % v if v < 0 else str(v)


class Script:
    """The two scripts of one session, written side by side, and what to compare after."""

    def __init__(self, session):
        self.name = session
        self.hsp = ['#include "quorvel.as"', "onerror goto *oops",
                    "sdim logbuf, 262144 : dim vram, 1 : qv = 0 : sdim qb, 256"]
        self.qvs = ["# %s: generated by conformance_gen.py from conformance_cases.py" % session]
        self.calls = []          # (case, line of the .qvs, text of the call, range or None)
        self.values = []         # ("var"|"buffer", qvs name, size)
        self.dumps = []          # (file, Screen)
        self.sames = []          # (file, file)
        self.files = {}          # input file name -> bytes
        self.art = {}            # art file stem -> (pixels, w, h, depth)
        self.window = None       # (w, h) of the runtime's screen 0 once made
        self.selected = {"zuvo_fset": None, "zuvo_tset": None}
        self.remade = 0
        self.log = "%s.log" % session

    def emit_case(self, case, text):
        screens = {}
        self.qvs.append("# ---- %s" % case)
        self.hsp.append("; ---- %s" % case)
        for line in text.strip().splitlines():
            if line.strip().startswith("#"):   # the table's comments go into both scripts
                self.qvs.append(line.strip())
                self.hsp.append(";" + line.strip()[1:])
                continue
            words = shlex.split(line, posix=False)
            if not words:
                continue
            cmd = words[0]
            if cmd == "screen":
                self.make_screen(case, screens, words)
            elif cmd == "remake":
                self.remake_screen(case, screens, words)
            elif cmd == "file":
                self.files[words[1]] = bytes.fromhex("".join(words[2:]))
            elif cmd == "pos":
                s = screens[words[1]]
                self.qvs.append("pos %s %s %s" % (s.qvs, words[2], words[3]))
                self.hsp.append("gsel %d : pos %s, %s" % (s.id, hsp_number(int(words[2])), hsp_number(int(words[3]))))
            elif cmd == "range":
                c, l, t, _ = self.calls[-1]
                self.calls[-1] = (c, l, t, (int(words[1]), int(words[2])))
                self.qvs.append("expect status %s..%s" % (words[1], words[2]))
            elif cmd == "dump":
                self.dump(case, screens, words[1])
            elif cmd == "same":
                a, b = screens[words[1]], screens[words[2]]
                self.qvs.append("expect same %s %s" % (a.qvs, b.qvs))
                fa, fb = self.dump_one(case, a, "same"), self.dump_one(case, b, "same")
                self.sames.append((fa, fb))
            else:
                self.call(case, screens, words)
        self.dump(case, screens, "end")

    def make_screen(self, case, screens, words, number=None, suffix=""):
        name, w, h, depth, art = words[1], int(words[2]), int(words[3]), int(words[4]), words[5]
        s = Screen(name, "%s_%s%s" % (case, name, suffix), w, h, depth, art, "window" in words[6:])
        if s.window:
            if self.window not in (None, (w, h)) or depth != 8:
                raise ValueError("%s: the window is one 8-bit screen of one size a session" % case)
            s.id = 0
            if self.window is None:
                self.hsp.append("screen 0, %d, %d, 1" % (w, h))
            self.window = (w, h)
        else:
            s.id = number or 1 + sum(1 for o in screens.values() if not o.window)
            self.hsp.append("buffer %d, %d, %d, %d" % (s.id, w, h, 1 if depth == 8 else 0))
        screens[name] = s
        if s.art_file not in self.art:
            self.art[s.art_file] = (art_pixels(art, w, h, depth), w, h, depth)
        self.qvs.append("screen %s %d %d %d%s" % (s.qvs, w, h, depth, "" if s.window else " nowindow"))
        self.qvs.append("fill %s image %s.png" % (s.qvs, s.art_file))
        # The window keeps its current position from case to case; qvhost's screens start at (0, 0).
        self.hsp.append('gsel %d : pos 0, 0 : mref vram, 66 : bload "%s.raw", vram, %d'
                        % (s.id, s.art_file, stride(w, depth) * h))

    def remake_screen(self, case, screens, words):
        old = screens.pop(words[1])
        if old.window:
            raise ValueError("%s: the window is not made anew" % case)
        self.remade += 1
        self.make_screen(case, screens, ["screen", old.name] + words[2:6], old.id, "_r%d" % self.remade)
        for op, held in self.selected.items():
            if held is old:
                self.qvs.append("call %s %s" % (op, screens[old.name].qvs))
                self.selected[op] = screens[old.name]

    def call(self, case, screens, words):
        op, args = words[0], words[1:]
        qvs_args, hsp_args, after = [], [], []
        prefix = ""
        for i, a in enumerate(args):
            if i == 0 and op in SCREEN_FIRST:
                s = screens[a]
                qvs_args.append(s.qvs)
                prefix = "gsel %d : " % s.id
                if op in self.selected:
                    self.selected[op] = s
            elif a.startswith('"'):
                qvs_args.append('"' + a[1:-1].replace("\\", "\\\\") + '"')
                hsp_args.append(hsp_text(a[1:-1]))
            elif a.startswith("@") and "[" in a:
                name, size = a[1:-1].split("[")
                qname = "%s_%s_%d" % (case, name, len(self.values))
                self.qvs.append("buffer %s %s 0xee" % (qname, size))
                self.values.append(("buffer", qname, int(size)))
                prefix += "sdim qb, 256 : memset qb, $ee, %s : " % size
                qvs_args.append(qname)
                hsp_args.append("qb")
                after.append('logbuf += "B " : repeat %s : logbuf += strf("%%02x", peek(qb, cnt)) : loop'
                             ' : logbuf += "\\n"' % size)
            elif a.startswith("@"):
                name, init = a[1:].split("=")
                qname = "%s_%s_%d" % (case, name, len(self.values))
                self.qvs.append("var %s %s" % (qname, init))
                self.values.append(("var", qname, 4))
                prefix += "qv = %s : " % hsp_number(int(init))
                qvs_args.append(qname)
                hsp_args.append("qv")
                after.append('logbuf += "V " + qv + "\\n"')
            else:
                qvs_args.append(str(int(a, 0)))
                hsp_args.append(hsp_number(int(a, 0)))
        self.qvs.append(" ".join(["call", op] + qvs_args))
        self.calls.append((case, len(self.qvs), " ".join(words), None))
        self.hsp.append(prefix + op + (" " + ", ".join(hsp_args) if hsp_args else "")
                        + ' : logbuf += "S " + stat + "\\n"' + "".join(" : " + x for x in after))

    def dump_one(self, case, s, tag):
        f = "d_%s_%s_%s_%d.raw" % (case, s.name, tag, len(self.dumps))
        self.qvs.append("save %s raw %s" % (s.qvs, f))
        self.hsp.append('gsel %d : mref vram, 66 : bsave "%s", vram, %d' % (s.id, f, stride(s.w, s.depth) * s.h))
        self.dumps.append((f, s))
        return f

    def dump(self, case, screens, tag):
        for s in screens.values():
            self.dump_one(case, s, tag)

    def hsp_text(self, extra=()):
        log = self.log
        end = ['logbuf += "END\\n" : notesel logbuf : notesave "%s"' % log, "end", "*oops",
               'logbuf += "ERROR " + wparam + " line " + lparam + "\\n" : notesel logbuf : notesave "%s"' % log,
               "end"]
        return "\r\n".join(self.hsp + list(extra) + end) + "\r\n"

    def qvs_text(self):
        return "\n".join(self.qvs) + "\n"

    def write_inputs(self, folder, for_runtime):
        """The art (raw memory for the runtime, PNG for qvhost) and the input files."""
        folder = pathlib.Path(folder)
        for stem, (px, w, h, depth) in self.art.items():
            if for_runtime:
                (folder / (stem + ".raw")).write_bytes(host_memory(px, w, h, depth))
            else:
                (folder / (stem + ".png")).write_bytes(png_bytes(px, w, h, depth))
        for name, data in self.files.items():
            (folder / name).write_bytes(data)


def build(session):
    script = Script(session)
    for case, text in table.SESSIONS[session]:
        script.emit_case(case, text)
    return script
