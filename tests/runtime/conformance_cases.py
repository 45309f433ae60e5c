"""conformance_cases.py -- the table of calls that run both in the interpreter's real runtime
and in qvhost, and must leave the same statuses, variables, files and screens.

SESSIONS: each session is one runtime start (and one script of the qvhost run), a list of
(case, steps) in the order they run; conformance_gen.py describes the step lines. The art
named in `screen` lines: pattern (qvhost's 10y + x + 1), fill:N, rand:SEED, or one of
PICTURES. A new case is a new (name, steps) entry; a new session a new key.

The input files: PICTURES drawn into PNG files, which qvtool makes into PCP images and QVX
containers (QVTOOL), packs made by the interpreter's own writers (WRITER_PACKS, through
the kit's make_pack.hsp), and the files each session finds on disk (SESSION_FILES: name in
the session's folder -> a made file). A disk file under a member's name holds another
picture than the member, so `same` against a reference copy shows where a load read from.
"""


def bands(w, h, arg):
    """Horizontal bands of colour with a block in the middle: long runs for the PCP coder."""
    base = int(arg or 0)
    return bytes((base + 16 * (y // 3) + (40 if w // 4 <= x < 3 * w // 4 and h // 4 <= y < 3 * h // 4 else 0)) & 255
                 for y in range(h) for x in range(w))


def sprite(w, h, arg):
    """A diamond of colours on colour 0 (the key), shifted right by arg pixels."""
    shift = int(arg or 0)
    cx, cy = w // 2 + shift, h // 2
    return bytes((1 + (x * 7 + y * 3) % 200) if abs(x - cx) + abs(y - cy) <= min(w, h) // 2 - 1 else 0
                 for y in range(h) for x in range(w))


def spot(w, h, arg):
    """The bands of bands:5 with a 3 x 2 spot of colour 250 at x = arg: frames that differ
    little, which the four-way saver stores as difference images."""
    x0 = int(arg or 0)
    px = bytearray(bands(w, h, "5"))
    for y in (4, 5):
        px[y * w + x0:y * w + x0 + 3] = b"\xfa" * 3
    return bytes(px)


PICTURES = {"bands": bands, "sprite": sprite, "spot": spot}

# PNG files (name: width, height, art) for qvtool.
PNG_ART = {
    "title": (24, 13, "bands:5"),
    "other": (24, 13, "bands:90"),
    "hero": (11, 9, "sprite:0"),
    "walk0": (16, 10, "sprite:0"),
    "walk1": (16, 10, "sprite:1"),
    "walk2": (16, 10, "sprite:2"),
    "scene0": (24, 13, "spot:2"),
    "scene1": (24, 13, "spot:9"),
    "scene2": (24, 13, "spot:15"),
}
QVTOOL = [
    ["pcp", "encode", "-o", "./", "title.png", "other.png", "hero.png"],
    ["qvx", "build", "--diff", "-o", "walk.qvx", "walk0.png", "walk1.png", "walk2.png"],
    ["qvx", "build", "--diff", "-o", "scene.qvx", "scene0.png", "scene1.png", "scene2.png"],
    # The pack the runtime's own chdpm reads: names found nowhere on disk, one in a folder.
    ["pack", "build", "-o", "tool.dpm", "only_in_pack.pcp=title.pcp", "gfx/a_name_of_26_bytes_.pcp=hero.pcp"],
]
# The chdpm reads: (name in tool.dpm, the made file it holds).
CHDPM_READS = [("only_in_pack.pcp", "title.pcp"), ("gfx/a_name_of_26_bytes_.pcp", "hero.pcp")]

# tone.wav: 8-bit mono at 8000 Hz, 64 samples (108 bytes).
TONE = bytes.fromhex(
    "52494646 64000000 57415645 666d7420 10000000 01000100401f0000401f000001000800 64617461 40000000"
    "8084888c9094989ca0a4a8acb0b4b8bcc0c4c8ccd0d4d8dce0e4e8ecf0f4f8fc0004080c1014181c2024282c3034383c"
    "4044484c5054585c6064686c7074787c".replace(" ", ""))

# Packs by the interpreter's writers: pack -> (writer DLL, [(packfile line, made file)]).
# ">dir/name" keeps the folder (today's writer); the older writer cuts names of 16 bytes
# or more, and lower-cases them.
WRITER_PACKS = {
    "data.dpm": ("hspcmp.dll", [("title.pcp", "title.pcp"), (">gfx/Hero_Sprite_Long.pcp", "hero.pcp"),
                                ("walk.qvx", "walk.qvx"), (">se/Jump.wav", "tone.wav")]),
    "old.dpm": ("hspcmp36.dll", [("title.pcp", "title.pcp"), ("Mixed_Case.pcp", "hero.pcp"),
                                 ("a_long_member_name.pcp", "hero.pcp"), ("walk.qvx", "walk.qvx")]),
}

# What each session finds on disk: name -> made file.
COMMON_FILES = {"ref_title.pcp": "title.pcp", "ref_other.pcp": "other.pcp", "ref_hero.pcp": "hero.pcp",
                "ref_walk.qvx": "walk.qvx", "scene.qvx": "scene.qvx", "tone.wav": "tone.wav"}
SESSION_FILES = {
    "main": dict(COMMON_FILES, **{"data.dpm": "data.dpm", "title.pcp": "other.pcp",
                                  "hero_sprite_long.pcp": "other.pcp"}),
    "dpmx": dict(COMMON_FILES, **{"old.dpm": "old.dpm", "tool.dpm": "tool.dpm", "title.pcp": "other.pcp",
                                  "a_long_member_name.pcp": "other.pcp", "mixed_case.pcp": "other.pcp"}),
}

MAIN = [
    ("fresh", """
        # Right after loading: no screen selected, the bank not set up.
        screen dst 12 6 8 fill:9
        pos dst 1 1
        zuvo_gcopy 0 0 8 4
        zuvo_gcopy2 -1
        zuvo_zoomcopy 10 5 0 -1
        zuvo_rotcopy 10 5 0 -1
        chibi_GetInfo 0 1
        chibi_Put dst 0
        zuvo_GetQVXFormat 0 "missing.qvx" 0 ""
        zuvo_PCP2Load dst "missing.pcp" 0 ""
    """),
    ("rect_odd", """
        # Widths of 37 (stride 40) and 13 (stride 16): every row of the copies is padded.
        screen src 37 23 8 pattern
        screen dst 37 23 8 fill:0
        screen nar 13 5 8 rand:1
        zuvo_fset src
        zuvo_tset dst
        pos dst 3 2
        zuvo_gcopy 0 0 16 8
        pos dst 30 20
        zuvo_gcopy 1 1 12 6
        pos dst 0 12
        zuvo_gcopy -5 14 10 4
        zuvo_gcopy 0 0 3 4
        zuvo_gcopy 0 0 -8 4
        zuvo_copyset 2 3 11 7
        pos dst 25 1
        zuvo_gcopy2 24
        pos dst -2 -1
        zuvo_gcopy2e 45
        pos dst 33 19
        zuvo_gcopy2e 300
        zuvo_tset nar
        pos nar 5 1
        zuvo_gcopy2 -1
        zuvo_gcopy 30 0 12 5
        pos nar 2147483647 -2147483648
        zuvo_gcopy 0 0 8 4
        pos nar 0 0
        zuvo_gcopy 2147483647 2147483647 2147483647 2147483647
        zuvo_gcopy -2147483648 -2147483648 16 16
        zuvo_copyset -2147483648 0 2147483647 3
        zuvo_gcopy2 -1
    """),
    ("window", """
        # The window as target: the runtime's screen 0, 61 pixels wide, made a palette screen.
        screen win 61 40 8 rand:2 window
        screen src 37 23 8 pattern
        zuvo_fset src
        zuvo_tset win
        pos win 40 30
        zuvo_gcopy 0 0 24 16
        zuvo_copyset 0 0 37 23
        pos win -3 -2
        zuvo_zoomcopy 80 50 7 -1
        pos win 5 5
        zuvo_meshboxs 31 17 44
        zuvo_MeshBOX win 9 9 -3
        zuvo_fset win
        zuvo_tset src
        pos win 50 10
        pos src 1 1
        zuvo_mozcopy 20 15 3 -1
        # The other families on the window: loads, the bank, the row filter, a save.
        pos win 45 35
        zuvo_PCP2Load win "ref_title.pcp" 0 ""
        pos win 2 20
        zuvo_PCP2BLoad win "ref_walk.qvx" 1 ""
        chibi_Init
        pos win 1 1
        chibi_Get win 0 21 10
        pos win 38 3
        chibi_Put win 0
        pos win 40 0
        zuvo_PCPEncode win 21 40
        pos win 3 3
        zuvo_PCPSaveD win "out_window.pcp" 58 37
        chibi_AllFree
    """),
    ("remade", """
        # A screen made anew on its number, smaller, while selected: the plug-in reads its
        # size and pixels afresh at each operation, and never writes the new pad bytes.
        screen src 37 23 8 pattern
        screen dst 37 23 8 fill:0
        zuvo_fset src
        zuvo_tset dst
        remake src 13 5 8 rand:7
        remake dst 9 3 8 fill:0
        pos dst 0 0
        zuvo_gcopy 0 0 16 8
        zuvo_copyset 0 0 37 23
        pos dst 1 1
        zuvo_gcopy2 -1
        remake dst 30 20 24 fill:0
        zuvo_gcopy 0 0 16 8
    """),
    ("one_screen", """
        # Source and target the same screen: overlapping copies keep their defined order.
        screen s 29 17 8 pattern
        zuvo_fset s
        zuvo_tset s
        pos s 2 1
        zuvo_gcopy 0 0 20 10
        dump gcopy
        zuvo_copyset 3 3 10 8
        pos s 5 4
        zuvo_gcopy2 -1
        pos s 0 0
        zuvo_zoomcopy 20 12 3 -1
        pos s 1 0
        zuvo_meshcpy 0 0 21 13
        pos s 3 3
        zuvo_mozcopy 13 9 2 270
        zuvo_rotset -1 -1 140
        zuvo_rotpos 0 0 16 10
        zuvo_rotclip -1 0 0 0
        pos s 6 2
        zuvo_rotcopy 20 14 -1 -1
        pos s 1 1
        zuvo_fillcopy 7 3 0 0
    """),
    ("other_depth", """
        # 24-bit screens (stride 40 for 13 pixels): the 8-bit operations leave them alone.
        screen full 13 5 24 pattern
        screen pal 13 5 8 pattern
        screen full2 13 5 24 rand:3
        zuvo_fset full
        zuvo_tset pal
        zuvo_gcopy 0 0 8 4
        zuvo_fset pal
        zuvo_tset full
        zuvo_gcopy 0 0 8 4
        zuvo_copyset 0 0 8 4
        zuvo_gcopy2 -1
        zuvo_zoomcopy 10 4 1 -1
        zuvo_MeshBOX full 5 5 1
        zuvo_PCPSaveA full "out_full.pcp" 4 4
        zuvo_PCP2Load full "ref_title.pcp" 0 ""
        zuvo_PCPEncode full 8 4
        chibi_Init
        pos full 1 1
        chibi_GetF full 1 9 4
        chibi_GetInfo 1 1
        chibi_GetInfo 1 4
        chibi_Get full 2 8 4
        chibi_GetInfo 2 1
        pos full2 3 0
        chibi_Put full2 1
        chibi_Put pal 1
        chibi_GetF full 3 13 5
        pos full2 4 4
        chibi_Put full2 3
        chibi_AllFree
    """),
    ("zoom_poly", """
        screen src 23 15 8 rand:4
        screen dst 50 31 8 fill:3
        zuvo_fset src
        zuvo_tset dst
        zuvo_copyset 2 1 17 11
        pos dst 1 1
        zuvo_zoomcopy 40 25 9 -1
        pos dst 30 2
        zuvo_zoomcopy -30 20 -1 7
        zuvo_copyset 18 12 -15 -10
        zuvo_zoomcopy 30 20 200 5
        pos dst -4 14
        zuvo_copyset -3 -2 20 14
        zuvo_zoomcopy 31 19 -1 -1
        pos dst 2 3
        zuvo_polycopy 40 20 10 6
        pos dst 5 20
        zuvo_polycopy 30 9 60 -1
        zuvo_polycopy 30 -4 10 0
        pos dst 0 0
        zuvo_zoomcopy 2147483647 3 0 -1
        zuvo_polycopy 12 2147483647 -2147483648 1
    """),
    ("rotate", """
        screen src 31 21 8 pattern
        screen dst 45 33 8 fill:0
        zuvo_fset src
        zuvo_tset dst
        zuvo_rotset -1 -1 160
        zuvo_rotpos 2 2 24 16
        zuvo_rotclip -1 0 0 0
        pos dst 2 2
        zuvo_rotcopy 40 30 7 -1
        zuvo_rotcopy 40 30 -1 24
        zuvo_rotset 10 8 0x1234
        zuvo_rotclip 3 3 100 100
        pos dst -5 -5
        zuvo_rotcopy 45 33 255 0
        zuvo_rotcopy -5 10 0 0
        zuvo_rotset -2147483648 2147483647 -2147483648
        zuvo_rotpos -2147483648 -2147483648 2147483647 2147483647
        zuvo_rotcopy 45 33 1 -1
    """),
    ("patterns", """
        screen src 41 27 8 rand:5
        screen dst 41 27 8 fill:200
        zuvo_fset src
        zuvo_tset dst
        pos dst 3 1
        zuvo_meshcpy 1 2 21 13
        pos dst 20 15
        zuvo_meshboxs 17 9 300
        pos dst -3 -3
        zuvo_MeshBOX dst 15 11 -3
        pos src 2 2
        pos dst 10 4
        zuvo_mozcopy 30 20 4 -1
        pos dst 0 10
        zuvo_mozcopy 41 17 5 270
        zuvo_mozcopy 10 10 0 -1
        pos src -10 -6
        zuvo_mozcopy 41 27 7 -1
        zuvo_MeshBOX dst 2147483647 2147483647 1
    """),
    ("fillcopy", """
        # The wrap-around copy of a 640 x 480 area, onto a screen of odd width.
        screen src 640 480 8 pattern
        screen dst 643 483 8 fill:0
        zuvo_fset src
        zuvo_tset dst
        pos dst 0 0
        zuvo_fillcopy 100 50 0 0
        dump a
        pos dst 2 1
        zuvo_fillcopy 3 7 1 2
        dump b
        zuvo_fillcopy -10 500 0 0
    """),
    ("pcp_files", """
        screen s 30 20 8 fill:9
        file bad.pcp 51563030 1b000000 04000000 02000000 00
        file short.pcp 51563030
        pos s 3 2
        zuvo_PCP2Load s "ref_title.pcp" 0 ""
        pos s 20 15
        zuvo_PCP2Load s "ref_hero.pcp" 0 ""
        pos s -7 -4
        zuvo_PCP2Load s "ref_hero.pcp" 0 ""
        pos s 25 -2
        zuvo_PCP2Load s "ref_title.pcp" 0 ""
        zuvo_PCP2Load s "bad.pcp" 0 ""
        zuvo_PCP2Load s "short.pcp" 0 ""
        pos s 0 0
        zuvo_PCP2BLoad s "ref_walk.qvx" 0 ""
        pos s 12 5
        zuvo_PCP2BLoad s "ref_walk.qvx" 1 ""
        zuvo_PCP2BLoad s "ref_walk.qvx" 3 ""
        zuvo_PCP2BLoad s "ref_walk.qvx" -1 ""
        zuvo_GetQVXFormat 0 "ref_walk.qvx" 0 ""
        zuvo_GetQVXFormat 0 "ref_walk.qvx" 2 ""
        zuvo_GetQVXFormat 0 "ref_walk.qvx" 2147483647 ""
        zuvo_GetQVXFormat 0 "ref_title.pcp" 0 ""
        pos s 3 2
        zuvo_PCPSaveA s "out_a.pcp" 24 13
        zuvo_PCPDiffPos 0 0
        zuvo_PCPSaveD s "out_d.pcp" 12 8
        zuvo_PCPDiffPos 3 2
        pos s 4 2
        zuvo_PCPSaveD s "out_d2.pcp" 12 8
        zuvo_PCPSaveA s "out_zero.pcp" 0 5
        zuvo_PCPSaveA s "out_off.pcp" 28 5
        zuvo_PCPSaveA s "no_folder/out.pcp" 4 4
        zuvo_PCPSaveD s "out_big.pcp" 2147483647 2147483647
        pos s 1 1
        zuvo_PCP2Load s "out_d.pcp" 0 ""
        dump loaded
        # Difference images: members 1 and 2 of scene.qvx, and a save against a reference
        # area of the same screen; each drawn over its reference completes the picture.
        screen w 61 20 8 fill:7
        screen v 61 20 8 fill:7
        zuvo_GetQVXFormat 0 "scene.qvx" 0 ""
        zuvo_GetQVXFormat 0 "scene.qvx" 1 ""
        zuvo_GetQVXFormat 0 "scene.qvx" 2 ""
        pos w 0 0
        zuvo_PCP2BLoad w "scene.qvx" 0 ""
        pos w 30 0
        zuvo_PCP2BLoad w "scene.qvx" 0 ""
        zuvo_PCP2BLoad w "scene.qvx" 1 ""
        zuvo_PCPDiffPos 0 0
        zuvo_PCPSaveD w "out_diff.pcp" 24 13
        pos v 0 0
        zuvo_PCP2BLoad v "scene.qvx" 0 ""
        pos v 30 0
        zuvo_PCP2BLoad v "scene.qvx" 0 ""
        zuvo_PCP2Load v "out_diff.pcp" 0 ""
        same v w
        chibi_Init
        chibi_LoadQVX 7 "scene.qvx" 0 -1
        chibi_LoadQVX 8 "scene.qvx" 2 7
        pos v 1 6
        chibi_Put v 8
        chibi_AllFree
        pos s 2 3
        zuvo_PCPEncode s 20 10
        dump filtered
        zuvo_PCPDecode s 20 10
        zuvo_PCPEncode s 29 18
        zuvo_PCPDecode s -5 10
    """),
    ("bank", """
        screen s 37 19 8 rand:6
        screen t 37 19 8 fill:0
        chibi_Init
        pos s 2 3
        chibi_Get s 0 13 7
        chibi_GetInfo 0 1
        chibi_GetInfo 0 2
        chibi_Compress 0
        chibi_GetInfo 0 3
        pos t 5 5
        chibi_Put t 0
        pos s 0 0
        chibi_Get s 1 37 19
        pos t 3 3
        chibi_Put t 1
        chibi_LoadQV 2 "ref_hero.pcp" -1 ""
        chibi_LoadQVX 3 "ref_walk.qvx" 0 -1
        chibi_LoadQVX 4 "ref_walk.qvx" 1 3
        chibi_LoadQVX 5 "ref_walk.qvx" 7 -1
        pos t 30 0
        chibi_Put t 2
        pos t 0 9
        chibi_Put t 4
        chibi_GetInfo 4 1
        chibi_GetInfo 2048 1
        chibi_GetInfo -1 1
        chibi_GetInfo 4294967295 1
        chibi_GetInfo 4 9
        chibi_Get s -1 8 8
        chibi_Get s 2048 8 8
        chibi_Get s 6 -5 -5
        chibi_GetInfo 6 1
        chibi_Free -3 0
        chibi_GetInfo 0 1
        chibi_Free 2048 2048
        chibi_Put t 0
        chibi_Compress 1
        pos t -2 -2
        chibi_Put t 1
        chibi_AllFree
        chibi_GetInfo 1 1
    """),
    ("sound", """
        # The statuses a null sound device gives the same in every host.
        screen win 61 40 8 fill:0 window
        screen buf 16 16 8 fill:0
        zuvo_dsexit
        zuvo_dsplay 0 0 0
        # The runtime's buffers have no window: the device cannot be opened on one.
        zuvo_dsinit buf -1
        zuvo_dsexit
        zuvo_dsgetpos @p=77 0
        zuvo_dsinit win -1
        zuvo_dsload "tone.wav" 108 0 ""
        zuvo_dsgetfreq 0
        zuvo_dsload "tone.wav" 108 256 ""
        zuvo_dsload "missing.wav" 108 3 ""
        zuvo_dsdup 0 200
        zuvo_dsgetfreq 200
        zuvo_dsplay 5 0 0
        zuvo_dsgetpos @p=77 5
        zuvo_dsgetpos @p=77 0
        zuvo_dssetvol 0 -100
        zuvo_dssetpan 0 100
        zuvo_dssetfreq 0 11025
        zuvo_dsgetfreq 0
        zuvo_dsstat 0
        zuvo_dsplay -2147483648 0 0
        zuvo_dsstopall
        zuvo_dsfree 0
        zuvo_dsplay 0 0 0
        zuvo_dsexit
        zuvo_dsexit
    """),
    ("input", """
        zuvo_countset
        zuvo_count
        range 0 100000
        zuvo_countlook
        range 0 100000
        zuvo_counter
        range -2147483648 2147483647
        zuvo_GetZuvoVER 0 0 0 @ver[16]
        zuvo_JoyGet @j=77 0 0
        zuvo_JoyGet @j=5 255 15
        zuvo_JoyGet @j=0 -1 -2147483648
    """),
    ("pack_dpm2", """
        # The pack today's writer made, opened with zuvo_dpminit: every later load reads it.
        screen s 40 30 8 fill:9
        screen r 40 30 8 fill:9
        screen d 40 30 8 fill:9
        screen win 61 40 8 fill:0 window
        zuvo_dpminit 0 0 0 "data.dpm"
        pos s 1 1
        pos r 1 1
        pos d 1 1
        zuvo_PCP2Load s "title.pcp" 0 ""
        zuvo_PCP2Load r "ref_title.pcp" 0 ""
        zuvo_PCP2Load d "TITLE.PCP" 0 ""
        same s r
        same d r
        pos s 5 15
        pos r 5 15
        pos d 5 15
        zuvo_PCP2Load s "gfx/hero_sprite_long.pcp" 0 ""
        zuvo_PCP2Load d "GFX\\Hero_Sprite_Long.PCP" 0 ""
        zuvo_PCP2Load r "ref_hero.pcp" 0 ""
        same s r
        same d r
        pos d 10 2
        zuvo_PCP2Load d "hero_sprite_long.pcp" 0 ""
        pos s 20 10
        pos r 20 10
        zuvo_PCP2BLoad s "walk.qvx" 2 ""
        zuvo_PCP2BLoad r "ref_walk.qvx" 2 ""
        same s r
        zuvo_GetQVXFormat 0 "walk.qvx" 1 ""
        zuvo_GetQVXFormat 0 "Walk.QVX" 3 ""
        chibi_Init
        chibi_LoadQV 10 "title.pcp" -1 ""
        chibi_LoadQVX 11 "walk.qvx" 1 -1
        pos s 0 0
        chibi_Put s 10
        pos r 0 0
        zuvo_PCP2Load r "ref_title.pcp" 0 ""
        same s r
        pos s 24 0
        chibi_Put s 11
        chibi_AllFree
        zuvo_dsinit win -1
        zuvo_dsload "SE\\JUMP.WAV" 108 1 ""
        zuvo_dsgetfreq 1
        zuvo_dsload "jump.wav" 108 2 ""
        zuvo_dsgetfreq 2
        zuvo_dsexit
    """),
]

DPMX = [
    ("pack_dpmx", """
        # The older writer's pack, opened by a loader's pack argument.
        screen s 40 30 8 fill:9
        screen r 40 30 8 fill:9
        screen d 40 30 8 fill:9
        screen e 40 30 8 fill:9
        pos s 1 1
        pos r 1 1
        zuvo_PCP2Load s "Title.pcp" 0 "old.dpm,0"
        zuvo_PCP2Load r "ref_title.pcp" 0 ""
        same s r
        pos s 5 15
        pos r 5 15
        pos d 5 15
        zuvo_PCP2Load s "MIXED_CASE.PCP" 0 "no_such.dpm,0"
        zuvo_PCP2Load r "ref_hero.pcp" 0 ""
        same s r
        # A name of 16 bytes or more is cut by the writer: the disk serves it.
        zuvo_PCP2Load d "a_long_member_name.pcp" 0 ""
        pos e 5 15
        zuvo_PCP2Load e "ref_other.pcp" 0 ""
        same d e
        zuvo_PCP2Load d "a_long_member_na" 0 ""
        pos s 20 10
        pos r 20 10
        zuvo_PCP2BLoad s "walk.qvx" 1 ""
        zuvo_PCP2BLoad r "ref_walk.qvx" 1 ""
        zuvo_GetQVXFormat 0 "walk.qvx" 2 ""
        chibi_Init
        chibi_LoadQVX 0 "walk.qvx" 0 -1
        chibi_LoadQV 1 "title.pcp" -1 ""
        pos d 0 0
        chibi_Put d 1
        pos d 16 20
        chibi_Put d 0
        chibi_AllFree
    """),
]

SESSIONS = {"main": MAIN, "dpmx": DPMX}
