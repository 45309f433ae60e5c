// shape_cases.h -- scaled, trapezoid and rotated copies, shared by the native tests and the
// DLL test. Pattern screens hold 10y + x + 1 at pixel (x, y).
//
// The DLL test runs every case twice in one process without resetting the plug-in, so
// each case sets all the state it depends on (screens, copy rectangle, rotation).
#pragma once

#include "cases/call_case.h"

namespace quorvel::test {

// These tables list drawing scripts for stretched, trapezoid and rotated copies, together with the
// pixels each must leave on one screen. A row gives a name, the screens to create, the calls in
// order, the screen to compare, and its expected rows split by " / ". The calls share selected
// screens, a copy rectangle and rotation settings, so selection and setup calls must come before
// the copy. Rotation also carries a centre from one copy to the next, which is why its rows start
// with zuvo_rotset. Long texts are adjacent literals that the compiler joins, so each piece must
// keep its own separator.
inline constexpr CallCase kZoomCopyCases[] = {
    {"doubles_every_pixel", "src 4x4 pattern; dst 8x8 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy 8 8 -1 -1", "dst",
     "1 1 2 2 3 3 4 4 / 1 1 2 2 3 3 4 4 / 11 11 12 12 13 13 14 14 / 11 11 12 12 13 13 14 14 / "
     "21 21 22 22 23 23 24 24 / 21 21 22 22 23 23 24 24 / 31 31 32 32 33 33 34 34 / 31 31 32 32 33 33 34 34"},
    {"samples_left_of_source_take_fill", "src 4x4 pattern; dst 4x1 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset -2 0 4 1; zuvo_zoomcopy 4 1 9 -1", "dst", "9 9 1 2"},
    {"samples_right_of_source_take_fill", "src 4x4 pattern; dst 6x1 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 2 1 4 1; zuvo_zoomcopy 6 1 9 -1", "dst", "13 13 14 14 9 9"},
    {"negative_fill_keeps_target_off_source", "src 4x4 pattern; dst 4x1 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset -2 0 4 1; zuvo_zoomcopy 4 1 -1 -1", "dst", "7 7 1 2"},
    {"fill_writes_its_low_8_bits", "src 4x4 pattern; dst 4x1 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset -2 0 4 1; zuvo_zoomcopy 4 1 300 -1", "dst", "44 44 1 2"},
    {"key_leaves_target_pixel", "src 4x4 pattern; dst 4x1 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 1; zuvo_zoomcopy 4 1 9 3", "dst", "1 2 7 4"},
    {"key_above_255_copies_every_pixel", "src 4x1 fill 0; dst 4x1 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 1; zuvo_zoomcopy 4 1 9 256", "dst", "0 0 0 0"},
    {"shrinking_skips_pixels", "src 10x1 pattern; dst 3x1 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 10 1; zuvo_zoomcopy 3 1 -1 -1", "dst", "1 4 7"},
    {"negative_width_mirrors", "src 4x4 pattern; dst 4x1 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 3 0 -4 1; zuvo_zoomcopy 4 1 -1 -1", "dst", "4 3 2 1"},
    {"clipped_to_target", "src 4x4 pattern; dst 4x3 fill 0 cursor -3 -1",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy 8 8 9 -1", "dst",
     "2 3 3 4 / 12 13 13 14 / 12 13 13 14"},
    {"zero_width_or_height_draws_nothing", "src 4x4 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy 0 4 9 -1; zuvo_zoomcopy 4 0 9 -1", "dst",
     "7 7 7 7 / 7 7 7 7 / 7 7 7 7 / 7 7 7 7"},
    {"negative_size_draws_nothing", "src 4x4 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy -4 4 9 -1; zuvo_zoomcopy 4 -4 9 -1", "dst",
     "7 7 7 7 / 7 7 7 7 / 7 7 7 7 / 7 7 7 7"},
    {"without_source_draws_nothing", "src 4x4 pattern; dst 4x4 fill 7",
     "zuvo_fset 0; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy 4 4 9 -1", "dst",
     "7 7 7 7 / 7 7 7 7 / 7 7 7 7 / 7 7 7 7"},
    {"same_screen_reads_pixels_already_drawn", "s 4x4 pattern cursor 0 1",
     "zuvo_fset s; zuvo_tset s; zuvo_copyset 0 0 2 2; zuvo_zoomcopy 4 3 -1 -1", "s",
     "1 2 3 4 / 1 1 2 2 / 1 1 2 2 / 1 1 1 1"},
};

// zuvo_polycopy takes the bottom width, the row count, the top width and the fill. Half the
// difference of the widths is the left margin at the top, and it shrinks in whole pixels as the
// rows go down. For 8 4 4 the half difference is 2 and each row takes off 0.5, so the margins are
// 2, 2, 1, 1 and the image is 4, 4, 6, 6 pixels wide. The full 8 is never reached, because the
// last row is still one step short of it. A top width of 12 makes the margin negative, so the
// image's sides are cut off.
inline constexpr CallCase kPolyCopyCases[] = {
    {"trapezoid_widens_by_half_the_difference", "src 4x4 pattern; dst 8x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 4 99", "dst",
     "99 99 1 2 3 4 99 99 / 99 99 11 12 13 14 99 99 / 99 21 21 22 23 24 24 99 / 99 31 31 32 33 34 34 99"},
    {"full_width_rows_are_stretched", "src 4x4 pattern; dst 8x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 8 99", "dst",
     "1 1 2 2 3 3 4 4 / 11 11 12 12 13 13 14 14 / 21 21 22 22 23 23 24 24 / 31 31 32 32 33 33 34 34"},
    {"wider_top_narrows_downwards", "src 4x4 pattern; dst 8x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 12 99", "dst",
     "1 1 2 2 2 3 3 3 / 11 11 12 12 12 13 13 13 / 21 21 22 22 22 23 23 23 / 31 31 32 32 32 33 33 34"},
    {"negative_fill_keeps_margins", "src 4x4 pattern; dst 8x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 4 -1", "dst",
     "7 7 1 2 3 4 7 7 / 7 7 11 12 13 14 7 7 / 7 21 21 22 23 24 24 7 / 7 31 31 32 33 34 34 7"},
    {"fill_writes_its_low_8_bits", "src 4x4 pattern; dst 8x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 4 300", "dst",
     "44 44 1 2 3 4 44 44 / 44 44 11 12 13 14 44 44 / 44 21 21 22 23 24 24 44 / 44 31 31 32 33 34 34 44"},
    {"zero_rows_draws_nothing", "src 4x4 pattern; dst 8x2 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 0 4 99; zuvo_polycopy 8 -2 4 99", "dst",
     "7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7"},
    {"rows_without_image_width_left_untouched", "src 4x4 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 4 4 0 99", "dst",
     "7 7 7 7 / 7 7 7 7 / 99 21 99 99 / 99 31 99 99"},
    {"clipped_at_top_left", "src 4x4 pattern; dst 4x3 fill 0 cursor -2 -1",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 4 99", "dst",
     "11 12 13 14 / 21 22 23 24 / 31 32 33 34"},
    {"clipped_at_bottom_right", "src 4x4 pattern; dst 8x4 fill 0 cursor 4 2",
     "zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 4 4 99", "dst",
     "0 0 0 0 0 0 0 0 / 0 0 0 0 0 0 0 0 / 0 0 0 0 99 99 1 2 / 0 0 0 0 99 99 11 12"},
    {"without_target_draws_nothing", "src 4x4 pattern; dst 8x2 fill 7",
     "zuvo_fset src; zuvo_tset 0; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 2 4 99; zuvo_tset dst", "dst",
     "7 7 7 7 7 7 7 7 / 7 7 7 7 7 7 7 7"},
    {"same_screen_reads_rows_already_drawn", "s 8x4 pattern cursor 0 1",
     "zuvo_fset s; zuvo_tset s; zuvo_copyset 0 0 4 4; zuvo_polycopy 8 3 4 99", "s",
     "1 2 3 4 5 6 7 8 / 99 99 1 2 3 4 5 6 / 99 99 99 99 1 2 3 4 / 99 99 99 99 99 99 99 1"},
};

// Unless a case says otherwise: 8 x 8 pattern source, rectangle (2, 2, 4, 4), centre the
// middle of the rectangle, the default window, 4 x 4 output at (0, 0), fill 99, no key.
inline constexpr CallCase kRotateCases[] = {
    {"angle_128_unturned", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "24 25 26 99 / 34 35 47 99 / 44 56 57 99 / 65 66 67 99"},
    {"angle_64_quarter_turn_counterclockwise", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 64; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "37 47 57 99 / 36 46 67 99 / 35 56 66 99 / 45 55 65 99"},
    {"angle_0_half_turn", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 0; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "66 65 64 99 / 56 55 65 64 / 46 56 55 54 / 47 46 45 44"},
    {"angle_192_quarter_turn_clockwise", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 192; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "53 43 33 34 / 54 44 45 35 / 55 56 46 36 / 67 57 47 37"},
    {"angle_keeps_its_low_8_bits", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 -128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "24 25 26 99 / 34 35 47 99 / 44 56 57 99 / 65 66 67 99"},
    {"explicit_window", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip 2 2 4 4;"
     "zuvo_rotcopy 4 4 99 -1; zuvo_rotcopy 4 4 99 -1", "dst",
     "24 25 26 99 / 34 35 99 99 / 44 56 99 99 / 99 99 99 99"},
    {"second_call_turns_about_source_origin", "src 8x8 pattern; first 4x4 fill 0; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset first; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1; zuvo_tset dst; zuvo_rotcopy 4 4 99 -1", "dst",
     "11 21 31 52 / 99 99 41 51 / 99 99 99 99 / 99 99 99 99"},
    {"first_call_turns_about_middle", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "15 25 35 56 / 14 24 45 55 / 13 34 44 54 / 23 33 43 53"},
    {"second_call_turns_about_window_corner", "src 8x8 pattern; first 4x4 fill 0; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset first; zuvo_rotset -1 -1 64; zuvo_rotpos 2 2 4 4; zuvo_rotclip 2 2 6 6;"
     "zuvo_rotcopy 4 4 99 -1; zuvo_tset dst; zuvo_rotcopy 4 4 99 -1", "dst",
     "33 43 53 74 / 99 99 63 73 / 99 99 99 99 / 99 99 99 99"},
    {"zero_width_still_moves_centre", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 0 4 99 -1; zuvo_rotcopy 4 4 99 -1", "dst",
     "11 21 31 52 / 99 99 41 51 / 99 99 99 99 / 99 99 99 99"},
    {"zero_height_still_moves_centre", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 0 99 -1; zuvo_rotcopy 4 4 99 -1", "dst",
     "11 21 31 52 / 99 99 41 51 / 99 99 99 99 / 99 99 99 99"},
    {"negative_size_still_moves_centre", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy -4 4 99 -1; zuvo_rotcopy 4 4 99 -1", "dst",
     "11 21 31 52 / 99 99 41 51 / 99 99 99 99 / 99 99 99 99"},
    {"zero_or_negative_size_draws_nothing", "src 8x8 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 0 4 99 -1; zuvo_rotcopy 4 0 99 -1; zuvo_rotcopy -1 4 99 -1; zuvo_rotcopy 4 -2147483648 99 -1",
     "dst", "7 7 7 7 / 7 7 7 7 / 7 7 7 7 / 7 7 7 7"},
    {"negative_fill_keeps_target", "src 8x8 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 -1 -1", "dst",
     "24 25 26 7 / 34 35 47 7 / 44 56 57 7 / 65 66 67 7"},
    {"key_skips_equal_pixels", "src 8x8 pattern; dst 4x4 fill 7",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 25", "dst",
     "24 7 26 99 / 34 35 47 99 / 44 56 57 99 / 65 66 67 99"},
    {"key_above_255_is_not_cut_to_8_bits", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 355 280", "dst",
     "24 25 26 99 / 34 35 47 99 / 44 56 57 99 / 65 66 67 99"},
    {"clipped_to_target", "src 8x8 pattern; dst 3x3 fill 0 cursor -1 -1",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "35 47 99 / 56 57 99 / 66 67 99"},
    {"default_window_leaves_out_last_column_and_row", "src 8x8 pattern; dst 6x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 4 4 6 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 6 4 99 -1", "dst",
     "46 47 99 99 99 99 / 56 57 99 99 99 99 / 66 67 99 99 99 99 / 99 99 99 99 99 99"},
    {"window_reaching_off_source_is_cut_to_it", "src 8x8 pattern; dst 6x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 4 4 6 4; zuvo_rotclip 0 0 100 100;"
     "zuvo_rotcopy 6 4 99 -1", "dst",
     "46 47 48 99 99 99 / 56 57 58 99 99 99 / 66 67 68 99 99 99 / 76 99 99 99 99 99"},
    {"window_above_source_is_cut_to_it", "src 8x8 pattern; dst 4x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip 3 -5 100 9;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "24 25 26 38 / 34 35 99 99 / 99 99 99 99 / 99 99 99 99"},
    {"one_pixel_source_has_an_empty_window", "src 1x1 pattern; dst 6x4 fill 0",
     "zuvo_fset src; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 0 0 6 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 6 4 5 -1", "dst",
     "5 5 5 5 5 5 / 5 5 5 5 5 5 / 5 5 5 5 5 5 / 5 5 5 5 5 5"},
    {"without_source_draws_nothing", "src 8x8 pattern; dst 4x4 fill 7",
     "zuvo_fset 0; zuvo_tset dst; zuvo_rotset -1 -1 128; zuvo_rotpos 2 2 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 99 -1", "dst",
     "7 7 7 7 / 7 7 7 7 / 7 7 7 7 / 7 7 7 7"},
    {"same_screen_reads_pixels_already_drawn", "s 8x8 pattern cursor 2 2",
     "zuvo_fset s; zuvo_tset s; zuvo_rotset -1 -1 64; zuvo_rotpos 0 0 4 4; zuvo_rotclip -1 0 0 0;"
     "zuvo_rotcopy 4 4 -1 -1", "s",
     "1 2 3 4 5 6 7 8 / 11 12 13 14 15 16 17 18 / 21 22 15 25 35 56 27 28 / 31 32 14 25 45 55 37 38 / "
     "41 42 13 25 25 54 47 48 / 51 52 15 14 13 15 57 58 / 61 62 63 64 65 66 67 68 / 71 72 73 74 75 76 77 78"},
};

}  // namespace quorvel::test
