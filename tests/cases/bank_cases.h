// bank_cases.h -- image bank cases, shared by the native tests and the DLL test.
// Pattern screens hold 10y + x + 1 at pixel (x, y); on 24-bit screens ("depth 3") the
// picture shows the first byte of each pixel. Every case starts with chibi_AllFree, so
// that slots left by earlier cases (the DLL keeps its bank across cases) do not count.
#pragma once

#include "cases/call_case.h"

namespace quorvel::test {

// Each row gives a name, the screens to make, the call script, the screen to compare, its expected
// picture with rows split by slashes, and one result per call; an @cursor step adds no result.
// GetInfo answers as negatives, so width 8 is -8; an unknown code gives -1 on a filled slot but 0
// on an empty one. Get rounds the width down to a multiple of 4 (10 becomes 8, 3 leaves nothing).
// GetF rounds the bytes of a row instead: 6 pixels are 18 bytes, cut to 16, which hold 5 whole
// pixels. A slot exactly the size of the target ignores its cursor.
inline constexpr CallCase kBankSlotCases[] = {
    {"get_then_put_at_the_same_position", "src 8x4 pattern cursor 2 1; dst 8x4 fill 0 cursor 2 1",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Put dst 0", "dst",
     "0 0 0 0 0 0 0 0 / 0 0 13 14 15 16 0 0 / 0 0 23 24 25 26 0 0 / 0 0 0 0 0 0 0 0", "0 0 0"},
    {"get_width10_makes_8", "src 12x2 pattern; dst 12x2 fill 0",
     "chibi_AllFree; chibi_Get src 3 10 2; chibi_GetInfo 3 1; chibi_GetInfo 3 2; chibi_Put dst 3", "dst",
     "1 2 3 4 5 6 7 8 0 0 0 0 / 11 12 13 14 15 16 17 18 0 0 0 0", "0 0 -8 -2 0"},
    {"get_width3_leaves_the_slot_empty", "src 8x2 pattern; dst 8x2 fill 0",
     "chibi_AllFree; chibi_Get src 1 3 2; chibi_GetInfo 1 1; chibi_GetInfo 1 7; chibi_Put dst 1", "dst",
     "0 0 0 0 0 0 0 0 / 0 0 0 0 0 0 0 0", "0 0 0 0 0"},
    {"put_after_moving_the_cursor", "src 8x3 pattern; dst 8x3 fill 0",
     "chibi_AllFree; chibi_Get src 0 4 2; @cursor dst 4 1; chibi_Put dst 0", "dst",
     "0 0 0 0 0 0 0 0 / 0 0 0 0 1 2 3 4 / 0 0 0 0 11 12 13 14", "0 0 0"},
    {"screen_sized_slot_drawn_from_the_first_pixel", "src 8x3 pattern; dst 8x3 fill 0 cursor 3 2",
     "chibi_AllFree; chibi_Get src 0 8 3; chibi_Put dst 0", "dst",
     "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18 / 21 22 23 24 25 26 27 28", "0 0 0"},
    {"getf_width_rule", "src 8x2 pattern depth 3",
     "chibi_AllFree; chibi_GetF src 1 4 1; chibi_GetF src 2 5 1; chibi_GetF src 3 6 1; chibi_GetF src 4 7 1;"
     "chibi_GetF src 5 8 1; chibi_GetInfo 1 1; chibi_GetInfo 2 1; chibi_GetInfo 3 1; chibi_GetInfo 4 1;"
     "chibi_GetInfo 5 1; chibi_GetInfo 5 4; chibi_GetInfo 5 3",
     "src", "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18", "0 0 0 0 0 0 -4 -4 -5 -6 -8 -1 0"},
    {"getf_width5_put_restores_every_pixel",
     "src 8x2 pattern depth 3 cursor 1 0; dst 8x2 depth 3 fill 0 cursor 1 0",
     "chibi_AllFree; chibi_GetF src 0 6 2; chibi_Put dst 0", "dst",
     "0 2 3 4 5 6 0 0 / 0 12 13 14 15 16 0 0", "0 0 0"},
    {"getf_screen_sized_slot_on_a_padded_screen", "src 5x3 pattern depth 3; dst 5x3 depth 3 fill 0 cursor 2 1",
     "chibi_AllFree; chibi_GetF src 0 6 3; chibi_Put dst 0", "dst",
     "1 2 3 4 5 / 11 12 13 14 15 / 21 22 23 24 25", "0 0 0"},
    {"getinfo_codes", "src 8x2 pattern",
     "chibi_AllFree; chibi_Get src 6 8 2; chibi_GetInfo 6 1; chibi_GetInfo 6 2; chibi_GetInfo 6 3;"
     "chibi_GetInfo 6 4; chibi_GetInfo 6 7; chibi_GetInfo 6 0; chibi_GetInfo 6 -1; chibi_GetInfo 7 7;"
     "chibi_GetInfo 2048 1; chibi_GetInfo -1 1",
     "src", "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18", "0 0 -8 -2 0 0 -1 -1 -1 0 0 0"},
    {"slot_numbers_out_of_range_change_nothing", "src 8x2 pattern; dst 8x2 fill 0",
     "chibi_AllFree; chibi_Get src 2048 4 2; chibi_Get src -1 4 2; chibi_GetF src 2048 4 2; chibi_Put dst 2048;"
     "chibi_Put dst -1; chibi_GetInfo 2047 1; chibi_GetInfo 0 1",
     "dst", "0 0 0 0 0 0 0 0 / 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0"},
    {"free_clamps_to_the_first_and_last_slot", "src 4x1 pattern",
     "chibi_AllFree; chibi_Get src 0 4 1; chibi_Get src 1 4 1; chibi_Get src 2046 4 1; chibi_Get src 2047 4 1;"
     "chibi_Free -3 0; chibi_Free 2048 0; chibi_GetInfo 0 1; chibi_GetInfo 1 1; chibi_GetInfo 2046 1;"
     "chibi_GetInfo 2047 1",
     "src", "1 2 3 4", "0 0 0 0 0 0 0 0 -4 -4 0"},
    {"free_descending_pair_releases_the_first_alone", "src 4x1 pattern",
     "chibi_AllFree; chibi_Get src 3 4 1; chibi_Get src 9 4 1; chibi_Free 9 3; chibi_GetInfo 3 1; chibi_GetInfo 9 1",
     "src", "1 2 3 4", "0 0 0 0 -4 0"},
    {"free_range_releases_every_slot_in_it", "src 4x1 pattern",
     "chibi_AllFree; chibi_Get src 2 4 1; chibi_Get src 3 4 1; chibi_Get src 6 4 1; chibi_Get src 9 4 1;"
     "chibi_Get src 10 4 1; chibi_Free 3 9; chibi_GetInfo 2 1; chibi_GetInfo 3 1; chibi_GetInfo 6 1;"
     "chibi_GetInfo 9 1; chibi_GetInfo 10 1",
     "src", "1 2 3 4", "0 0 0 0 0 0 0 -4 0 0 0 -4"},
    {"allfree_empties_every_slot", "src 4x1 pattern",
     "chibi_AllFree; chibi_Get src 0 4 1; chibi_Get src 1000 4 1; chibi_Get src 2047 4 1; chibi_AllFree;"
     "chibi_GetInfo 0 1; chibi_GetInfo 1000 1; chibi_GetInfo 2047 1",
     "src", "1 2 3 4", "0 0 0 0 0 0 0 0"},
    {"second_init_keeps_the_slots", "src 4x1 pattern",
     "chibi_AllFree; chibi_Init; chibi_Get src 4 4 1; chibi_Init; chibi_GetInfo 4 1", "src", "1 2 3 4",
     "0 0 0 0 -4"},
    {"capture_into_an_occupied_slot_releases_it_first", "src 8x2 pattern; dst 8x2 fill 0",
     "chibi_AllFree; chibi_Get src 5 8 2; chibi_Get src 5 3 2; chibi_GetInfo 5 1; chibi_Put dst 5", "dst",
     "0 0 0 0 0 0 0 0 / 0 0 0 0 0 0 0 0", "0 0 0 0 0"},
    // Sizes whose product overflows, two negative sizes, and a 24-bit width whose 3 × w
    // would wrap round to a small value in 32 bits.
    {"unusable_sizes_leave_the_slot_empty", "src 8x2 pattern",
     "chibi_AllFree; chibi_Get src 1 65536 65536; chibi_Get src 2 -8 -8; chibi_Get src 3 8 0;"
     "chibi_GetF src 4 1431655770 1; chibi_GetF src 5 26756 26756; chibi_GetF src 6 -8 -8;"
     "chibi_GetInfo 1 1; chibi_GetInfo 2 1; chibi_GetInfo 3 1; chibi_GetInfo 4 1; chibi_GetInfo 5 1;"
     "chibi_GetInfo 6 1",
     "src", "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18", "0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"get_partly_off_the_screen_keeps_zeros", "src 8x4 pattern cursor 6 -1; dst 4x3 fill 9",
     "chibi_AllFree; chibi_Get src 0 4 3; chibi_Put dst 0", "dst", "0 0 0 0 / 7 8 0 0 / 17 18 0 0", "0 0 0"},
    {"get_from_a_null_screen_keeps_zeros", "dst 4x2 fill 9",
     "chibi_AllFree; chibi_Get 0 1 4 2; chibi_GetInfo 1 1; chibi_Put dst 1", "dst", "0 0 0 0 / 0 0 0 0",
     "0 0 -4 0"},
    {"put_clipped_at_left_and_top", "src 4x2 pattern; dst 6x3 fill 0 cursor -2 -1",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Put dst 0", "dst",
     "13 14 0 0 0 0 / 0 0 0 0 0 0 / 0 0 0 0 0 0", "0 0 0"},
    {"put_clipped_at_right_and_bottom", "src 4x2 pattern; dst 6x3 fill 0 cursor 4 2",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Put dst 0", "dst",
     "0 0 0 0 0 0 / 0 0 0 0 0 0 / 0 0 0 0 1 2", "0 0 0"},
    {"put_far_off_the_screen_draws_nothing", "src 4x2 pattern; dst 4x3 fill 6 cursor 2147483647 -2147483648",
     "chibi_AllFree; chibi_Get src 0 4 2; chibi_Put dst 0; @cursor dst -2147483648 2147483647; chibi_Put dst 0;"
     "@cursor dst 4 0; chibi_Put dst 0",
     "dst", "6 6 6 6 / 6 6 6 6 / 6 6 6 6", "0 0 0 0 0"},
    {"put_of_an_empty_slot_or_onto_a_null_screen", "src 4x2 pattern; dst 4x2 fill 6",
     "chibi_AllFree; chibi_Put dst 3; chibi_Get src 3 4 2; chibi_Put 0 3", "dst", "6 6 6 6 / 6 6 6 6",
     "0 0 0 0"},
};

// Compress returns the new size in bytes as a negative number, or 0 when it refuses, so a changed
// encoding shows in the results even if the picture still matches. Runs are counted in 4-pixel
// words and may cross row ends. Data without runs costs one extra word (12 bytes become 16), while
// 64 bytes of one colour shrink to 16. In the first row the cursor of img must return to 0 0
// before the capture, because Get reads from the cursor; the 44 bytes then pack into 36. GetInfo
// code 3 tells a compressed slot (-1) from a plain one (0), and the width it reports stays in
// pixels.
inline constexpr CallCase kBankCompressCases[] = {
    // Words A A A A B E E E E E D: A = 1s from slot 1, B = 2s, D = 4s, E = the 5s img holds.
    {"eleven_words_compress_to_36_bytes", "a 4x1 fill 1; b 4x1 fill 2; d 4x1 fill 4; img 44x1 fill 5; out 44x1 fill 0",
     "chibi_AllFree; chibi_Get a 1 4 1; chibi_Get b 2 4 1; chibi_Get d 3 4 1; chibi_Put img 1;"
     "@cursor img 4 0; chibi_Put img 1; @cursor img 8 0; chibi_Put img 1; @cursor img 12 0; chibi_Put img 1;"
     "@cursor img 16 0; chibi_Put img 2; @cursor img 40 0; chibi_Put img 3; @cursor img 0 0;"
     "chibi_Get img 10 44 1; chibi_Compress 10; chibi_GetInfo 10 3; chibi_Put out 10",
     "out", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2 2 2 2 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 4 4 4 4",
     "0 0 0 0 0 0 0 0 0 0 0 -36 -1 0"},
    {"one_colour_compresses_to_16_bytes", "src 16x4 fill 7; out 16x4 fill 0",
     "chibi_AllFree; chibi_Get src 0 16 4; chibi_Compress 0; chibi_GetInfo 0 3; chibi_GetInfo 0 1; chibi_Put out 0",
     "out",
     "7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 / "
     "7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7",
     "0 0 -16 -1 -16 0"},
    {"no_runs_grow_by_one_word", "src 12x1 pattern; out 12x1 fill 0",
     "chibi_AllFree; chibi_Get src 0 12 1; chibi_Compress 0; chibi_GetInfo 0 3; chibi_Put out 0", "out",
     "1 2 3 4 5 6 7 8 9 10 11 12", "0 0 -16 -1 0"},
    {"run_across_rows_lands_in_each_row", "src 8x2 fill 3; out 12x3 fill 0 cursor 2 1",
     "chibi_AllFree; chibi_Get src 0 8 2; chibi_Compress 0; chibi_Put out 0", "out",
     "0 0 0 0 0 0 0 0 0 0 0 0 / 0 0 3 3 3 3 3 3 3 3 0 0 / 0 0 3 3 3 3 3 3 3 3 0 0", "0 0 -16 0"},
    {"compressed_put_clipped", "src 8x2 pattern; out 6x3 fill 0 cursor -2 1",
     "chibi_AllFree; chibi_Get src 0 8 2; chibi_Compress 0; chibi_Put out 0", "out",
     "0 0 0 0 0 0 / 3 4 5 6 7 8 / 13 14 15 16 17 18", "0 0 -20 0"},
    {"compressed_screen_sized_slot_drawn_from_the_first_pixel", "src 8x3 pattern; out 8x3 fill 0 cursor 3 2",
     "chibi_AllFree; chibi_Get src 0 8 3; chibi_Compress 0; chibi_Put out 0", "out",
     "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18 / 21 22 23 24 25 26 27 28", "0 0 -28 0"},
    {"compress_refuses_24bit_empty_and_out_of_range", "src 8x2 pattern depth 3",
     "chibi_AllFree; chibi_GetF src 0 8 2; chibi_Compress 0; chibi_GetInfo 0 3; chibi_GetInfo 0 4;"
     "chibi_Compress 1; chibi_Compress 2048; chibi_Compress -1; chibi_GetInfo 1 1",
     "src", "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18", "0 0 0 0 -1 0 0 0 0"},
    {"compress_of_a_compressed_slot_is_refused", "src 8x2 fill 7; out 8x2 fill 0",
     "chibi_AllFree; chibi_Get src 0 8 2; chibi_Compress 0; chibi_Compress 0; chibi_GetInfo 0 3; chibi_Put out 0",
     "out", "7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7", "0 0 -16 0 -1 0"},
    {"recapture_makes_the_slot_plain_again", "src 8x2 fill 7",
     "chibi_AllFree; chibi_Get src 0 8 2; chibi_Compress 0; chibi_Get src 0 8 2; chibi_GetInfo 0 3", "src",
     "7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7", "0 0 -16 0 0"},
};

}  // namespace quorvel::test
