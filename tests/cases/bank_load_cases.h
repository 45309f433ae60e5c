// bank_load_cases.h -- loading image bank slots from PCP files and QVX containers, shared
// by the native tests and the DLL test. Each case runs as a PCP file case
// (cases/pcp_cases.h): its fixtures are written into a fresh folder and every subsystem
// starts as it is at load. Pattern screens hold 10y + x + 1 at pixel (x, y) (24-bit
// ones add 100 for the second byte of a pixel and 200 for the third); slots are shown by
// drawing them with chibi_Put and asked about with chibi_GetInfo (code 1 width, 2
// height, 3 compressed, 4 24-bit; 0 for an empty slot).
#pragma once

#include "cases/pcp_cases.h"

namespace quorvel::test {

// A: 2 x 1, the pixels 10 11.
#define QV_A "pcp QV00 2 1 0 0A 0B"
// D: a 4 x 2 difference image in rows: skips 5 pixels, then 99 98 97. Over the 4 x 2
// pattern it gives "1 2 3 4 / 11 99 98 97".
#define QV_D "pcp QV10 4 2 19 05 00 00 00 00 00 63 62 61"
// C: a 4 x 2 difference image in columns: skips 3 pixels, then 80 .. 84 down the columns.
// Over the 4 x 2 pattern it gives "1 2 81 83 / 11 80 82 84".
#define QV_C "pcp QV11 4 2 19 03 00 00 00 00 00 50 51 52 53 54"

inline const PcpFileCase kBankLoadCases[] = {
    {"complete_image_without_a_base", "ex.pcp = pcp QV00 10 1 19  01 08 00 00 00 00 00  02 03", "dst 12x1 fill 9",
     R"(chibi_LoadQV 5 "ex.pcp" -1 ""; chibi_GetInfo 5 1; chibi_GetInfo 5 2; chibi_GetInfo 5 3; chibi_GetInfo 5 4;
        chibi_Put dst 5)",
     "0 -10 -1 0 0 0", "dst", "1 1 1 1 1 1 1 1 2 3 9 9"},

    // Difference images over their reference give the complete picture, whatever form the
    // base slot has.
    {"difference_images_over_a_plain_base", "d.pcp = " QV_D "; ~c = " QV_C "; box.qvx = qvx d.pcp c",
     "src 4x2 pattern; dst 8x2 fill 9",
     R"(chibi_Get src 7 4 2; chibi_LoadQV 8 "d.pcp" 7 ""; chibi_LoadQVX 9 "box.qvx" 1 7; chibi_GetInfo 8 3;
        chibi_Put dst 8; @cursor dst 4 0; chibi_Put dst 9)",
     "0 0 0 0 0 0", "dst", "1 2 3 4 1 2 81 83 / 11 99 98 97 11 80 82 84"},
    {"difference_images_over_a_compressed_base", "c.pcp = " QV_C "; ~d = " QV_D "; box.qvx = qvx d c.pcp",
     "src 4x2 pattern; dst 8x2 fill 9",
     R"(chibi_Get src 7 4 2; chibi_Compress 7; chibi_LoadQVX 8 "box.qvx" 0 7; chibi_LoadQV 9 "c.pcp" 7 "";
        chibi_GetInfo 7 3; chibi_GetInfo 8 3; chibi_Put dst 8; @cursor dst 4 0; chibi_Put dst 9)",
     "0 -12 0 0 -1 0 0 0", "dst", "1 2 3 4 1 2 81 83 / 11 99 98 97 11 80 82 84"},
    {"base_loaded_with_an_odd_width", "o.pcp = pcp QV00 7 1 0 01 02 03 04 05 06 07; "
     "s.pcp = pcp QV10 7 1 19 03 00 00 00 00 00 63 62 61 60", "dst 7x2 fill 9",
     R"(chibi_LoadQV 1 "o.pcp" -1 ""; chibi_LoadQV 2 "o.pcp" -1 ""; chibi_Compress 2; chibi_LoadQV 3 "s.pcp" 1 "";
        chibi_LoadQV 4 "s.pcp" 2 ""; chibi_Put dst 3; @cursor dst 0 1; chibi_Put dst 4)",
     "0 0 -12 0 0 0 0", "dst", "1 2 3 99 98 97 96 / 1 2 3 99 98 97 96"},

    // Bases that are not used: the pixels the stream skips are 0.
    {"base_one_pixel_wider_or_one_row_higher_is_ignored", "s7.pcp = pcp QV10 7 1 19 07 00 00 00 00 00; d.pcp = " QV_D,
     "src 8x3 pattern; dst 12x2 fill 9",
     R"(chibi_Get src 1 8 1; chibi_LoadQV 2 "s7.pcp" 1 ""; chibi_Get src 3 4 3; chibi_LoadQV 4 "d.pcp" 3 "";
        chibi_Put dst 2; @cursor dst 8 0; chibi_Put dst 4)",
     "0 0 0 0 0 0", "dst", "0 0 0 0 0 0 0 9 0 0 0 0 / 9 9 9 9 9 9 9 9 0 99 98 97"},
    {"base_number_outside_the_table_or_empty_slot", "d.pcp = " QV_D, "dst 12x2 fill 9",
     R"(chibi_LoadQV 1 "d.pcp" -1 ""; chibi_LoadQV 2 "d.pcp" 2048 ""; chibi_LoadQV 3 "d.pcp" 100 "";
        chibi_Put dst 1; @cursor dst 4 0; chibi_Put dst 2; @cursor dst 8 0; chibi_Put dst 3)",
     "0 0 0 0 0 0", "dst", "0 0 0 0 0 0 0 0 0 0 0 0 / 0 99 98 97 0 99 98 97 0 99 98 97"},
    // The slot is released before the base is copied, so a slot is never its own base.
    {"slot_loaded_over_itself_starts_empty", "d.pcp = " QV_D "; box.qvx = qvx d.pcp",
     "src 4x2 pattern; dst 8x2 fill 9",
     R"(chibi_Get src 7 4 2; chibi_Get src 6 4 2; chibi_LoadQV 7 "d.pcp" 7 ""; chibi_LoadQVX 6 "box.qvx" 0 6;
        chibi_Put dst 7; @cursor dst 4 0; chibi_Put dst 6)",
     "0 0 0 0 0 0", "dst", "0 0 0 0 0 0 0 0 / 0 99 98 97 0 99 98 97"},

    // A smaller base: a plain one is copied flat to the start of the buffer (its bottom
    // row), a compressed one lands in the top-left corner; a 24-bit one gives the first
    // bytes of its buffer.
    {"narrower_base_plain_flat_compressed_top_left", "k.pcp = pcp QV10 8 2 19 10 00 00 00 00 00",
     "src 4x1 pattern; dst 8x4 fill 9",
     R"(chibi_Get src 1 4 1; chibi_Get src 2 4 1; chibi_Compress 2; chibi_LoadQV 3 "k.pcp" 1 "";
        chibi_LoadQV 4 "k.pcp" 2 ""; chibi_Put dst 3; @cursor dst 0 2; chibi_Put dst 4)",
     "0 0 -8 0 0 0 0", "dst", "0 0 0 0 0 0 0 0 / 1 2 3 4 0 0 0 0 / 1 2 3 4 0 0 0 0 / 0 0 0 0 0 0 0 0"},
    {"full_colour_base_gives_its_first_bytes", "k4.pcp = pcp QV10 4 1 19 04 00 00 00 00 00",
     "s3 4x1 pattern depth 3; dst 4x1 fill 9", R"(chibi_GetF s3 1 4 1; chibi_LoadQV 2 "k4.pcp" 1 ""; chibi_Put dst 2)",
     "0 0 0", "dst", "1 101 201 2"},

    // An accepted tag that names no layout makes a slot of the header's size that holds
    // the base, and zeros where there is none; its body is not looked at.
    {"accepted_tag_without_a_layout_holds_the_base", "x.pcp = pcp QV02 4 2 0; y.pcp = pcp XYZ1 4 2 0 0A 0B",
     "src 4x2 pattern; dst 8x2 fill 9",
     R"(chibi_Get src 7 4 2; chibi_LoadQV 8 "x.pcp" 7 ""; chibi_LoadQV 9 "y.pcp" -1 ""; chibi_GetInfo 8 1;
        chibi_GetInfo 8 2; chibi_GetInfo 9 1; chibi_Put dst 8; @cursor dst 4 0; chibi_Put dst 9)",
     "0 0 0 -4 -2 -4 0 0", "dst", "1 2 3 4 0 0 0 0 / 11 12 13 14 0 0 0 0"},
    {"loading_replaces_compressed_and_full_colour_slots", "a.pcp = " QV_A,
     "src 8x2 pattern; s3 8x2 pattern depth 3; dst 4x1 fill 9",
     R"(chibi_Get src 3 8 2; chibi_Compress 3; chibi_GetF s3 4 4 1; chibi_LoadQV 3 "a.pcp" -1 "";
        chibi_LoadQV 4 "a.pcp" -1 ""; chibi_GetInfo 3 3; chibi_GetInfo 4 4; chibi_GetInfo 3 1; chibi_GetInfo 4 1;
        chibi_Put dst 3; @cursor dst 2 0; chibi_Put dst 4)",
     "0 -20 0 0 0 0 0 -2 -2 0 0", "dst", "10 11 10 11"},
    {"odd_width_draws_every_pixel_also_compressed",
     "o.pcp = pcp QV00 5 3 0 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "dst 13x3 fill 9 cursor 1 0",
     R"(chibi_LoadQV 1 "o.pcp" -1 ""; chibi_Put dst 1; chibi_Compress 1; @cursor dst 8 0; chibi_Put dst 1)",
     "0 0 -20 0", "dst",
     "9 1 2 3 4 5 9 9 1 2 3 4 5 / 9 6 7 8 9 10 9 9 6 7 8 9 10 / 9 11 12 13 14 15 9 9 11 12 13 14 15"},

    // What chibi_LoadQV refuses leaves the slot as it was: a tag outside the range, a
    // missing file, a file that ends early, a damaged stream.
    {"refused_files_keep_the_slot",
     "bad.pcp = pcp QV0: 2 1 0 0A 0B; t.pcp = hex 51 56 30; tag.pcp = hex 51 56 30 30; "
     "half.pcp = hex 51 56 30 30 1C 00; long.pcp = pcp QV00 2 1 0 len 5000 0A 0B",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_LoadQV 2 "bad.pcp" -1 ""; chibi_LoadQV 2 "none.pcp" -1 "";
        chibi_LoadQV 2 "t.pcp" -1 ""; chibi_LoadQV 2 "tag.pcp" -1 ""; chibi_LoadQV 2 "half.pcp" -1 "";
        chibi_LoadQV 2 "long.pcp" -1 ""; chibi_GetInfo 2 1; chibi_Put dst 2)",
     "0 0 0 0 0 0 0 -4 0", "dst", "1 2 3 4"},
    {"damaged_streams_keep_the_slot",
     "over.pcp = pcp QV00 4 1 19 05 05 00 00 00 00 00; trunc.pcp = pcp QV00 4 1 0 01 02; "
     "back.pcp = pcp QV10 4 1 19 01 00 00 13 00 00 05 06 07; w0.pcp = pcp QV00 0 1 0 0A; "
     "hneg.pcp = pcp QV00 2 -1 0 0A 0B; big.pcp = pcp QV00 5000 4000 19 07 FF FF FF 00 00 00; "
     "u0.pcp = pcp QV02 0 4 0; ubig.pcp = pcp QV02 4100 4100 0; short.pcp = pcp QV00 2 1 0 len 12 0A 0B; "
     "ushort.pcp = pcp QV02 2 1 0 len 16",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_LoadQV 2 "over.pcp" -1 ""; chibi_LoadQV 2 "trunc.pcp" -1 "";
        chibi_LoadQV 2 "back.pcp" -1 ""; chibi_LoadQV 2 "w0.pcp" -1 ""; chibi_LoadQV 2 "hneg.pcp" -1 "";
        chibi_LoadQV 2 "big.pcp" -1 ""; chibi_LoadQV 2 "u0.pcp" -1 ""; chibi_LoadQV 2 "ubig.pcp" -1 "";
        chibi_LoadQV 2 "short.pcp" -1 ""; chibi_LoadQV 2 "ushort.pcp" -1 ""; chibi_GetInfo 2 1; chibi_Put dst 2)",
     "0 0 0 0 0 0 0 0 0 0 0 -4 0", "dst", "1 2 3 4"},
    // A length of 0 or less asks for memory that is never handed out: status 100, and the
    // slot, released for the accepted stream, stays empty.
    {"length_0_or_negative_is_status_100_and_empties_the_slot",
     "z.pcp = pcp QV00 2 1 0 len 0 0A 0B; n.pcp = pcp QV00 2 1 0 len -5 0A 0B; box.qvx = qvx z.pcp",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_Get src 3 4 1; chibi_Get src 4 4 1; chibi_LoadQV 2 "z.pcp" -1 "";
        chibi_LoadQV 3 "n.pcp" -1 ""; chibi_LoadQVX 4 "box.qvx" 0 -1; chibi_GetInfo 2 1; chibi_GetInfo 3 1;
        chibi_GetInfo 4 1; chibi_Put dst 2; chibi_Put dst 3; chibi_Put dst 4)",
     "0 0 0 -100 -100 -100 0 0 0 0 0 0", "dst", "9 9 9 9"},

    // Containers.
    {"member_index_N_or_negative_is_status_1_and_changes_nothing", "a.pcp = " QV_A "; box.qvx = qvx a.pcp a.pcp",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_LoadQVX 2 "box.qvx" 2 -1; chibi_LoadQVX 2 "box.qvx" -1 -1;
        chibi_LoadQVX 2 "box.qvx" 100000 -1; chibi_GetInfo 2 1; chibi_Put dst 2)",
     "0 -1 -1 -1 -4 0", "dst", "1 2 3 4"},
    {"file_that_is_no_container_keeps_the_slot",
     "a.pcp = " QV_A "; bad.qvx = qvx magic ZUVO a.pcp; short.qvx = hex 5A 55 76 6F 01",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_LoadQVX 2 "bad.qvx" 0 -1; chibi_LoadQVX 2 "none.qvx" 0 -1;
        chibi_LoadQVX 2 "a.pcp" 0 -1; chibi_LoadQVX 2 "short.qvx" 0 -1; chibi_GetInfo 2 1; chibi_Put dst 2)",
     "0 0 0 0 0 -4 0", "dst", "1 2 3 4"},
    // Once the index is in range the slot is gone, whatever the member turns out to be.
    {"refused_member_leaves_the_slot_empty",
     "~a = " QV_A "; ~e = hex 41 42 37 43; ~over = pcp QV00 4 1 19 05 05 00 00 00 00 00; ~tag = hex 51 56 30 30; "
     "box.qvx = qvx a e over; tail.qvx = qvx tag; far.qvx = hex 5A 55 76 6F 01 00 00 00 00 10 00 00; "
     "neg.qvx = hex 5A 55 76 6F 01 00 00 00 FC FF FF FF; tbl.qvx = hex 5A 55 76 6F 64 00 00 00 0C 00 00 00",
     "src 4x1 pattern; dst 4x1 fill 9",
     R"(chibi_Get src 2 4 1; chibi_Get src 3 4 1; chibi_Get src 4 4 1; chibi_Get src 5 4 1; chibi_Get src 6 4 1;
        chibi_Get src 7 4 1; chibi_LoadQVX 2 "box.qvx" 1 -1; chibi_LoadQVX 3 "box.qvx" 2 -1;
        chibi_LoadQVX 4 "tail.qvx" 0 -1; chibi_LoadQVX 5 "far.qvx" 0 -1; chibi_LoadQVX 6 "neg.qvx" 0 -1;
        chibi_LoadQVX 7 "tbl.qvx" 50 -1; chibi_GetInfo 2 1; chibi_GetInfo 3 1; chibi_GetInfo 4 1; chibi_GetInfo 5 1;
        chibi_GetInfo 6 1; chibi_GetInfo 7 1; chibi_Put dst 2; chibi_Put dst 5; chibi_Put dst 7)",
     "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "dst", "9 9 9 9"},
    {"slot_numbers_outside_the_table_change_nothing", "a.pcp = " QV_A "; box.qvx = qvx a.pcp", "dst 2x1 fill 9",
     R"(chibi_LoadQV 2048 "a.pcp" -1 ""; chibi_LoadQV -1 "a.pcp" -1 ""; chibi_LoadQVX 2048 "box.qvx" 0 -1;
        chibi_LoadQVX -1 "box.qvx" 7 -1; chibi_GetInfo 0 1; chibi_GetInfo 2047 1; chibi_Put dst 0;
        chibi_Put dst 2047)",
     "0 0 0 0 0 0 0 0", "dst", "9 9"},

    // Packs: chibi_LoadQV opens the pack it is given, also for a slot number it then
    // refuses; chibi_LoadQVX reads from whatever pack is open and opens none itself.
    {"pack_opened_by_LoadQV_serves_LoadQVX",
     "~a.pcp = " QV_A "; ~box.qvx = qvx a.pcp; game.exe = pack prefix 100 a.pcp box.qvx", "dst 4x1 fill 9",
     R"(chibi_LoadQVX 1 "box.qvx" 0 -1; chibi_GetInfo 1 1; chibi_LoadQV -1 "a.pcp" -1 "game.exe,100";
        chibi_LoadQVX 1 "box.qvx" 0 -1; chibi_GetInfo 1 1; chibi_LoadQV 2 "A.PCP" -1 ""; chibi_Put dst 2;
        @cursor dst 2 0; chibi_Put dst 1)",
     "0 0 0 0 -2 0 0 0", "dst", "10 11 10 11"},
    {"dpm2_pack_behind_a_stub_serves_both_loaders",
     "~a.pcp = " QV_A "; ~box.qvx = qvx a.pcp; game.exe = pack dpm2 prefix 100 gfx/a.pcp:a.pcp anim/box.qvx:box.qvx",
     "dst 4x1 fill 9",
     R"(chibi_LoadQV 2 "GFX/A.PCP" -1 "game.exe,100"; chibi_LoadQVX 1 "anim/box.qvx" 0 -1; chibi_Put dst 2;
        @cursor dst 2 0; chibi_Put dst 1)",
     "0 0 0 0", "dst", "10 11 10 11"},
};

#undef QV_A
#undef QV_D
#undef QV_C

}  // namespace quorvel::test
