// depth_cases.h -- screens of the other depth, and records whose pixel-array size is too
// small, met by every family of operations; shared by the native tests and the DLL test.
//
// The host marks each screen record with its mode (+12: 1 for an 8-bit palette screen,
// 0 for a full-colour 24-bit one) and the size of its pixel array (+64). An operation
// meeting a record of the depth it does not work on, or one whose stride × height exceeds
// that size, treats it as no screen: it touches nothing and answers as it does with no
// screen selected. The screens are 5 pixels wide, so every row has pad bytes (8-bit
// rows of 8 bytes, 24-bit rows of 16) whose guards must stay intact; the picture of a
// 24-bit screen shows the first byte of each pixel.
#pragma once

#include "cases/pcp_cases.h"  // PcpFileCase

namespace quorvel::test {

// Every screen transfer from `src` to `dst`: fourteen calls, each answering 0.
#define QV_SOURCE_TRANSFERS                                                                            \
    "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 5 2; zuvo_gcopy 0 0 4 2; zuvo_gcopy2 -1;"          \
    "zuvo_gcopy2e -1; zuvo_zoomcopy 5 2 9 -1; zuvo_polycopy 5 2 3 9; zuvo_rotset 2 1 64;"              \
    "zuvo_rotpos 0 0 5 2; zuvo_rotcopy 5 2 9 -1; zuvo_meshcpy 0 0 5 2; zuvo_mozcopy 5 2 2 -1;"         \
    "zuvo_fillcopy 1 1 0 0"
#define QV_SOURCE_TRANSFER_RESULTS "0 0 0 0 0 0 0 0 0 0 0 0 0 0"
// The same, then the two checkerboard fills, which draw on `dst` alone.
#define QV_ALL_TRANSFERS QV_SOURCE_TRANSFERS "; zuvo_meshboxs 5 2 9; zuvo_MeshBOX dst 5 2 9"
#define QV_ALL_TRANSFER_RESULTS QV_SOURCE_TRANSFER_RESULTS " 0 0"
#define QV_UNTOUCHED_7 "7 7 7 7 7 / 7 7 7 7 7"
#define QV_PATTERN_5X2 "1 2 3 4 5 / 11 12 13 14 15"
// 10 x 1: eight 1s as one fill record, then 2 and 3.
#define QV_DEPTH_EX "pcp QV00 10 1 19  01 08 00 00 00 00 00  02 03"
#define QV_DEPTH_BOX "~a = pcp QV00 2 1 0 0A 0B; ~b = pcp QV10 2 1 19 01 00 00 00 00 00 1F; box.qvx = qvx a b"

inline const PcpFileCase kDepthCases[] = {
    // Screen transfers.
    {"transfers_from_a_full_colour_source", "", "src 5x2 pattern depth 3; dst 5x2 fill 7", QV_SOURCE_TRANSFERS,
     QV_SOURCE_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"transfers_onto_a_full_colour_target", "", "src 5x2 pattern; dst 5x2 depth 3 fill 7", QV_ALL_TRANSFERS,
     QV_ALL_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"transfers_onto_an_8bit_screen_marked_full_colour", "", "src 5x2 pattern; dst 5x2 fill 7 mode 0",
     QV_ALL_TRANSFERS, QV_ALL_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"transfers_onto_a_screen_of_an_unknown_mode", "", "src 5x2 pattern; dst 5x2 fill 7 mode 2", QV_ALL_TRANSFERS,
     QV_ALL_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    // 16 bytes are needed (rows of 8); 10 is what packed rows would take.
    {"transfers_onto_a_target_whose_array_is_too_small", "", "src 5x2 pattern; dst 5x2 fill 7 bytes 10",
     QV_ALL_TRANSFERS, QV_ALL_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"transfers_from_a_source_whose_array_is_one_byte_short", "", "src 5x2 pattern bytes 15; dst 5x2 fill 7",
     QV_SOURCE_TRANSFERS, QV_SOURCE_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"transfers_onto_a_target_of_negative_array_size", "", "src 5x2 pattern; dst 5x2 fill 7 bytes -16",
     QV_ALL_TRANSFERS, QV_ALL_TRANSFER_RESULTS, "dst", QV_UNTOUCHED_7},
    {"copy_between_screens_whose_arrays_are_large_enough", "", "src 5x2 pattern bytes 16; dst 5x2 fill 7 bytes 4096",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 5 2; zuvo_gcopy2 -1", "0 0 0 0", "dst", QV_PATTERN_5X2},

    // PCP loaders, savers and the row filter.
    {"load_onto_a_full_colour_screen", "ex.pcp = " QV_DEPTH_EX, "dst 11x1 depth 3 fill 9",
     R"(zuvo_PCP2Load dst "ex.pcp" 0 "")", "0", "dst", "9 9 9 9 9 9 9 9 9 9 9"},
    {"container_member_onto_a_full_colour_screen", QV_DEPTH_BOX, "dst 5x2 depth 3 fill 7",
     R"(zuvo_PCP2BLoad dst "box.qvx" 0 ""; zuvo_PCP2BLoad dst "box.qvx" 9 "")", "0 -1", "dst", QV_UNTOUCHED_7},
    {"load_onto_a_screen_whose_array_is_too_small", "ex.pcp = " QV_DEPTH_EX, "dst 11x1 fill 9 bytes 11",
     R"(zuvo_PCP2Load dst "ex.pcp" 0 "")", "0", "dst", "9 9 9 9 9 9 9 9 9 9 9"},
    {"load_onto_a_screen_whose_array_is_large_enough", "ex.pcp = " QV_DEPTH_EX, "dst 11x1 fill 9 bytes 12",
     R"(zuvo_PCP2Load dst "ex.pcp" 0 "")", "0", "dst", "1 1 1 1 1 1 1 1 2 3 9"},
    {"saves_from_a_full_colour_screen_write_nothing", "", "src 5x2 pattern depth 3",
     R"(zuvo_PCPSaveA src "a.pcp" 5 2; zuvo_PCPSaveD src "a.pcp" 5 2)", "-102 -102", "src", QV_PATTERN_5X2, "a.pcp",
     "missing"},
    {"save_from_a_screen_whose_array_is_too_small", "", "src 5x2 pattern bytes 15",
     R"(zuvo_PCPSaveA src "a.pcp" 1 1)", "-102", "src", QV_PATTERN_5X2, "a.pcp", "missing"},
    {"row_filter_on_a_full_colour_screen", "", "scr 5x2 depth 3 pattern",
     "zuvo_PCPEncode scr 5 2; zuvo_PCPEncode scr 3 1; zuvo_PCPDecode scr 5 2", "0 0 0", "scr", QV_PATTERN_5X2},

    // The image bank. A capture from a screen it cannot use keeps 0 in every pixel, as a
    // capture from no screen does; a slot drawn onto such a screen draws nothing.
    {"get_from_a_full_colour_screen_keeps_zeros", "", "src 5x2 pattern depth 3; dst 5x2 fill 7",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_GetInfo 0 1; chibi_Put dst 0", "0 0 -4 0", "dst",
     "0 0 0 0 7 / 0 0 0 0 7"},
    {"getf_from_a_palette_screen_keeps_zeros", "", "src 5x2 pattern; dst 5x2 depth 3 fill 7",
     "chibi_AllFree; chibi_GetF src 0 5 2; chibi_GetInfo 0 1; chibi_GetInfo 0 4; chibi_Put dst 0", "0 0 -4 -1 0",
     "dst", "0 0 0 0 7 / 0 0 0 0 7"},
    {"put_of_a_24bit_slot_onto_a_palette_screen", "", "src 5x2 pattern depth 3; dst 5x2 fill 7",
     "chibi_AllFree; chibi_GetF src 0 5 2; chibi_Put dst 0", "0 0 0", "dst", QV_UNTOUCHED_7},
    {"put_of_a_24bit_slot_as_large_as_a_palette_screen", "", "src 4x2 pattern depth 3; dst 4x2 fill 7",
     "chibi_AllFree; chibi_GetF src 0 4 2; chibi_GetInfo 0 1; chibi_Put dst 0", "0 0 -4 0", "dst",
     "7 7 7 7 / 7 7 7 7"},
    {"put_of_an_8bit_slot_onto_a_full_colour_screen", "", "src 5x2 pattern; dst 5x2 depth 3 fill 7",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Put dst 0", "0 0 0", "dst", QV_UNTOUCHED_7},
    // The 4 x 2 slot has no run: its form is a word for the first-run offset and two
    // literal words, 12 bytes.
    {"put_of_a_compressed_slot_onto_a_full_colour_screen", "", "src 5x2 pattern; dst 5x2 depth 3 fill 7",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Compress 0; chibi_GetInfo 0 3; chibi_Put dst 0", "0 0 -12 -1 0", "dst",
     QV_UNTOUCHED_7},
    {"put_onto_a_screen_whose_array_is_too_small", "", "src 5x2 pattern depth 3; dst 5x2 depth 3 fill 7 bytes 30",
     "chibi_AllFree; chibi_GetF src 0 5 2; chibi_Put dst 0", "0 0 0", "dst", QV_UNTOUCHED_7},
    {"getf_and_put_between_full_colour_screens", "", "src 5x2 pattern depth 3; dst 5x2 depth 3 fill 7 bytes 32",
     "chibi_AllFree; chibi_GetF src 0 5 2; chibi_Put dst 0", "0 0 0", "dst", "1 2 3 4 7 / 11 12 13 14 7"},
};

#undef QV_SOURCE_TRANSFERS
#undef QV_SOURCE_TRANSFER_RESULTS
#undef QV_ALL_TRANSFERS
#undef QV_ALL_TRANSFER_RESULTS
#undef QV_UNTOUCHED_7
#undef QV_PATTERN_5X2
#undef QV_DEPTH_EX
#undef QV_DEPTH_BOX

}  // namespace quorvel::test
