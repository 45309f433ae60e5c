#!/usr/bin/env python3
"""cp932_table.py -- writes the table of Windows code page 932 (Shift-JIS as Japanese Windows
has it) that the studio's Shift-JIS names go through, from Python's own cp932 codec: every
pair of bytes and the character it stands for, and for each character the bytes it is
written as. Where several pairs stand for one character, it is written as Windows and
iconv's CP932 write it: JIS X 0208 before NEC row 13 before the IBM extensions, and never
as the NEC-selected copies of the IBM extensions (lead bytes 0xED and 0xEE)."""
import sys


def rank(code):
    lead = code >> 8
    return (lead in (0xED, 0xEE), 2 if lead >= 0xFA else 1 if lead == 0x87 else 0, code)


def main():
    to_unicode = {}
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                text = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and ord(text) <= 0xFFFF:
                to_unicode[lead << 8 | trail] = ord(text)
    from_unicode = {}
    for code in sorted(to_unicode, key=rank):
        from_unicode.setdefault(to_unicode[code], code)
    for b in range(0xA1, 0xE0):  # half-width katakana, one byte each
        from_unicode[ord(bytes([b]).decode("cp932"))] = b

    def table(name, pairs):
        rows = [f"    {{0x{a:04X}, 0x{b:04X}}}," for a, b in sorted(pairs)]
        return f"constexpr Pair {name}[] = {{\n" + "\n".join(rows) + "\n};\n"

    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write("// Written by studio/cp932_table.py: Shift-JIS pairs by code, and characters by code point.\n")
        out.write(table("kToUnicode", to_unicode.items()))
        out.write(table("kFromUnicode", from_unicode.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
