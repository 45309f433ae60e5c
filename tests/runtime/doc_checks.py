"""doc_checks.py -- what each script block of the documentation promises, as checks.

CHECKS[document][section] lists the checks run after that section's ```hsp block:
  ("pixel", screen, x, y, index)    the 8-bit screen's pixel holds that palette index
  ("rgb", screen, x, y, (r, g, b))  the full-colour screen's pixel holds that colour
  ("value", expression, expected)   an interpreter expression equals the expected value
  ("true", condition)               an interpreter condition holds
  ("trace", text)                   the plug-in's trace of the run holds that text

The fixtures (doc_scripts.py) fix the art: sprite.pcp is 32 x 32, index 0 outside a
diamond (|x - 15.5| + |y - 15.5| > 15), inside it index 12 with rows 14 to 17 of index 4;
title.pcp is 320 x 240 in bands of 40 columns, 16 + band above row 120 and 24 + band
below; anim.qvx holds three such diamonds of index 40, 41 and 42; stage.pcp, only in
data.dpm, is 64 x 48, index 50 left of column 32 and 51 from it; jump.wav is 16-bit mono
at 22050 samples a second. A new palette screen holds index 255 everywhere.
"""

WHITE = 255

OPERATIONS = {
    # Screen transfers
    "zuvo_fset": [("pixel", 0, 10, 10, 0), ("pixel", 0, 25, 25, 4), ("pixel", 0, 25, 15, 12),
                  ("pixel", 0, 42, 10, WHITE)],
    "zuvo_tset": [("pixel", 1, 32, 32, 0), ("pixel", 1, 47, 47, 4), ("pixel", 1, 47, 37, 12),
                  ("pixel", 1, 15, 15, 4)],
    "zuvo_copyset": [("pixel", 0, 200, 100, 12), ("pixel", 0, 207, 107, 4), ("pixel", 0, 216, 100, WHITE),
                     ("pixel", 0, 199, 100, WHITE)],
    "zuvo_gcopy": [("pixel", 0, 0, 100, 0), ("pixel", 0, 27, 115, 4), ("pixel", 0, 28, 115, WHITE)],
    "zuvo_gcopy2": [("pixel", 0, 100, 50, WHITE), ("pixel", 0, 131, 81, WHITE), ("pixel", 0, 115, 65, 4),
                    ("pixel", 0, 115, 55, 12)],
    "zuvo_gcopy2e": [("pixel", 0, 0, 0, 4), ("pixel", 0, 0, 5, 12), ("pixel", 0, 15, 0, WHITE)],
    "zuvo_zoomcopy": [("pixel", 0, 160, 130, 4), ("pixel", 0, 160, 110, 12), ("pixel", 0, 100, 100, WHITE),
                      ("pixel", 0, 227, 100, WHITE), ("pixel", 0, 228, 130, WHITE)],
    # The image widens by half the difference, 16 to 40, centred in rows 64 wide; fill 255 beside it.
    "zuvo_polycopy": [("pixel", 0, 232, 115, 4), ("pixel", 0, 232, 105, 12), ("pixel", 0, 223, 100, WHITE),
                      ("pixel", 0, 224, 100, 0), ("pixel", 0, 212, 131, 0), ("pixel", 0, 211, 131, WHITE)],
    "zuvo_rotset": [("pixel", 0, 324, 124, 4), ("pixel", 0, 324, 114, 4), ("pixel", 0, 334, 124, 12),
                    ("pixel", 0, 300, 100, WHITE)],
    "zuvo_rotpos": [("pixel", 0, 315, 108, 12), ("pixel", 0, 300, 100, 0), ("pixel", 0, 315, 116, WHITE)],
    "zuvo_rotclip": [("pixel", 0, 308, 115, 4), ("pixel", 0, 324, 115, 7), ("pixel", 0, 300, 100, 0)],
    "zuvo_rotcopy": [("pixel", 0, 324, 124, 4), ("pixel", 0, 300, 100, WHITE), ("pixel", 0, 347, 147, WHITE)],
    "zuvo_meshcpy": [("pixel", 0, 100, 100, 0), ("pixel", 0, 101, 100, WHITE), ("pixel", 0, 115, 115, 4),
                     ("pixel", 0, 116, 115, WHITE)],
    "zuvo_meshboxs": [("pixel", 0, 10, 10, 12), ("pixel", 0, 11, 10, WHITE), ("pixel", 0, 109, 59, 12),
                      ("pixel", 0, 110, 10, WHITE)],
    "zuvo_MeshBOX": [("pixel", 0, 20, 20, 4), ("pixel", 0, 21, 20, WHITE), ("pixel", 0, 83, 83, 4),
                     ("pixel", 0, 84, 84, WHITE)],
    "zuvo_mozcopy": [("pixel", 0, 100, 100, 0), ("pixel", 0, 107, 107, 0), ("pixel", 0, 108, 108, 12),
                     ("pixel", 0, 115, 115, 12), ("pixel", 0, 132, 100, WHITE)],
    "zuvo_fillcopy": [("pixel", 0, 400, 300, 16), ("pixel", 0, 440, 300, 17), ("pixel", 0, 60, 20, 31),
                      ("pixel", 0, 399, 300, WHITE)],
    # Pack files
    "zuvo_dpminit": [("pixel", 1, 0, 0, 50), ("pixel", 1, 40, 47, 51)],
    # The editor's runtime is not a built game: its reader serves the disk's title.pcp.
    "zuvo_dpmhost": [("value", "ready", "0"), ("pixel", 1, 0, 0, 16), ("pixel", 1, 319, 239, 31),
                     ("pixel", 1, 45, 130, 25)],
    # PCP images and QVX containers
    "zuvo_PCP2Load": [("pixel", 0, 160, 120, 16), ("pixel", 0, 479, 359, 31), ("pixel", 0, 200, 240, 25),
                      ("pixel", 0, 159, 120, WHITE)],
    "zuvo_PCP2BLoad": [("pixel", 0, 115, 115, 40), ("pixel", 0, 155, 115, 41), ("pixel", 0, 195, 115, 42),
                       ("pixel", 0, 100, 100, 0)],
    "zuvo_GetQVXFormat": [("value", "kind", "48"), ("value", "missing", "1")],
    "zuvo_PCPSaveA": [("true", "layout = 0 | layout = 1"), ("pixel", 2, 0, 0, 0), ("pixel", 2, 15, 15, 4),
                      ("pixel", 2, 32, 0, WHITE)],
    "zuvo_PCPSaveD": [("true", "layout >= 0 & layout <= 3"), ("pixel", 2, 15, 15, 41), ("pixel", 2, 0, 0, 0)],
    "zuvo_PCPDiffPos": [("true", "layout >= 0 & layout <= 3"), ("pixel", 1, 79, 15, 42)],
    "zuvo_PCPEncode": [("pixel", 1, 0, 0, 0), ("pixel", 1, 15, 13, 12 ^ 4), ("pixel", 1, 15, 15, 0)],
    "zuvo_PCPDecode": [("pixel", 1, 15, 13, 12), ("pixel", 1, 15, 15, 4), ("pixel", 1, 0, 0, 0)],
    # Image bank
    "chibi_Init": [("value", "w", "32")],
    "chibi_Get": [("pixel", 0, 315, 215, 4), ("pixel", 0, 300, 200, 0), ("pixel", 0, 332, 200, WHITE)],
    "chibi_GetF": [("rgb", 4, 8, 8, (255, 0, 0)), ("rgb", 4, 23, 23, (255, 0, 0)), ("rgb", 4, 24, 24, (255, 255, 255))],
    "chibi_Put": [("pixel", 0, 15, 25, 4), ("pixel", 0, 135, 25, 4), ("pixel", 0, 160, 25, WHITE)],
    "chibi_Free": [("value", "w", "0")],
    "chibi_AllFree": [("value", "h", "0")],
    "chibi_GetInfo": [("value", "w", "28"), ("value", "h", "20"), ("value", "packed", "0")],
    "chibi_Compress": [("true", "size > 0 & size < 32 * 32"), ("pixel", 0, 55, 55, 4), ("pixel", 0, 40, 40, 0)],
    "chibi_LoadQV": [("pixel", 0, 15, 15, 4), ("pixel", 0, 0, 0, 0), ("pixel", 0, 32, 0, WHITE)],
    "chibi_LoadQVX": [("pixel", 0, 15, 15, 42), ("pixel", 0, 0, 0, 0)],
    # Sound: it plays into ALSA's null device, so the statuses are DirectSound's own.
    "zuvo_dsinit": [("value", "ready", "0")],
    "zuvo_dsexit": [("value", "again", "1")],
    "zuvo_dsload": [("value", "loaded", "0")],
    "zuvo_dsdup": [("value", "flags", "1")],
    "zuvo_dsfree": [("value", "empty", "2")],
    "zuvo_dsplay": [("value", "flags", "5")],
    "zuvo_dsstop": [("value", "flags", "0")],
    "zuvo_dsstopall": [("value", "flags", "0"), ("value", "again", "0")],
    "zuvo_dssetvol": [("value", "played", "0")],
    "zuvo_dssetpan": [("value", "played", "0")],
    "zuvo_dssetfreq": [("value", "freq", "44100")],
    "zuvo_dsstat": [("value", "before", "0"), ("value", "during", "1")],
    "zuvo_dsgetfreq": [("value", "freq", "22050")],
    "zuvo_dsgetpos": [("true", "ppos > 0 & ppos < 22050"), ("true", "wpos >= ppos")],
    # Input and timing (Wine's tick count; waits are at least as long as asked)
    "zuvo_countset": [("true", "ms >= 40 & ms < 2000")],
    "zuvo_count": [("true", "ms >= 15 & ms < 2000")],
    "zuvo_countlook": [("true", "first >= 25 & second >= first")],
    "zuvo_counter": [("true", "ms >= 25 & ms < 2000")],
    "zuvo_GetZuvoVER": [("value", "ver", '"[zuvo 0.17]"')],
    # The test machine has no joystick: the variable says so.
    "zuvo_JoyGet": [("value", "key", "-1")],
}

CHECKS = {
    "README.md": {
        "How a script uses the plug-in": [("pixel", 0, 100, 50, WHITE), ("pixel", 0, 131, 81, WHITE),
                                          ("pixel", 0, 115, 65, 4), ("pixel", 0, 115, 55, 12)],
    },
    "index.md": {
        # Ten frames of await 16: the first await has no earlier one to count from and may
        # return at once, so nine full waits are all the counter can be sure to see.
        "A first script": [("value", "layout = 0 | layout = 1", "1"), ("value", "w", "32"),
                           ("true", "size > 0 & size < 32 * 32"), ("true", "elapsed >= 9 * 16 & elapsed < 5000"),
                           ("value", "ver", '"[zuvo 0.17]"'), ("value", "key", "-1"),
                           ("pixel", 0, 100, 50, WHITE), ("pixel", 0, 115, 65, 4), ("pixel", 0, 224, 74, 4),
                           ("pixel", 0, 200, 50, WHITE), ("pixel", 0, 315, 215, 42), ("pixel", 0, 300, 200, 0),
                           ("pixel", 1, 0, 32, 50), ("pixel", 1, 79, 15, 42)],
    },
    "operations.md": OPERATIONS,
    "trace.md": {
        "Reading a line": [("pixel", 0, 0, 0, 16), ("pixel", 0, 319, 239, 31),
                           ("trace", 'zuvo_PCP2Load(640x480 8-bit, "title.pcp", "data.dpm"): title.pcp: '
                                     'not in the pack data.dpm'),
                           ("trace", "chibi_Put(640x480 8-bit, 3): slot 3 is empty, nothing drawn")],
    },
}
