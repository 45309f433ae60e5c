// pcp_cases.h -- PCP loading, saving, containers and the row filter, shared by the native
// tests and the DLL test. Pattern screens hold 10y + x + 1 at pixel (x, y).
//
// A file case writes its fixtures (support/file_fixtures.h) into a fresh folder, makes
// that the current folder, runs its calls with every subsystem as it is at load, and
// compares each call's return value (the status v comes back as -v), one screen's
// picture and, when named, one file's bytes.
#pragma once

#include "cases/call_case.h"

namespace quorvel::test {

// Rows fill this struct by position, both here and in kDepthCases, and every field has the same
// type, so two strings in the wrong order still compile. The order also differs from CallCase:
// results stands before check and want, not after them. A new field belongs at the end with a
// default, so that rows of seven strings and rows of nine both keep their meaning.
struct PcpFileCase {
    const char* name;
    // Entries are separated by semicolons, and an entry comes before those that use it. A name
    // with a leading ~ is an ingredient: later pack and qvx entries refer to it without the ~. In
    // a pack list, "Cap.pcp:a" stores the ingredient a under the name Cap.pcp, while a plain
    // "a.pcp" uses one name for both. Empty when the calls need no file beforehand, or when a
    // missing file is the point of the case.
    const char* files;    // fixtures written before the calls
    // The fill value is chosen to differ from the pixels a case draws, so untouched pixels stand
    // out in the picture. Without a cursor clause drawing starts at (0, 0). A cursor may lie off
    // the screen: with "cursor -6 0" and a screen 5 wide, pixels 6 to 9 of the 10-pixel example
    // land on x = 0 to 3, which gives "1 1 2 3" and leaves the last pixel at its fill.
    const char* screens;  // screen list, see support/call_script.h
    // Calls run in order and share state, so a pack opened by one call still serves later ones
    // that pass "" as their last argument. In "game.exe,1000" the number is where the pack starts
    // in the file, and it must agree with "prefix 1000" in the fixtures. Steps that start with @,
    // such as @cursor, prepare the next call and have no entry in results.
    const char* calls;
    // What a value means depends on the operation: -1 is mode 1 from zuvo_PCPSaveA, but a refused
    // index from zuvo_PCP2BLoad. A 0 from a loader does not prove that anything was drawn, since a
    // missing file and a refused tag give 0 too; only the picture tells these apart. For the
    // savers 0 is mode 0, a file written with tag QV00.
    const char* results;  // every call's return value, in order
    // Must be an id from the screen list. Rows that are only about return values, such as the
    // format query, still declare a small screen and name it here, which also shows that the calls
    // left it alone.
    const char* check;    // id of the screen whose picture is compared
    // Pixel values are decimal here but hexadecimal in the fixtures, so the stream bytes 0A 0B
    // appear as "10 11". Null where there is no picture to state, as in the row whose screen holds
    // random pixels.
    const char* want;
    // Relative to the case's own folder. There is room for one file only, so a case that writes
    // two checks the other by loading it back: same.pcp is compared here, while moved.pcp is
    // proved through the picture it draws. It need not be the file that was saved; one row names a
    // leftover temporary file to show that it is gone.
    const char* file = nullptr;      // a file whose bytes are compared afterwards
    // The whole file is given, so its length is checked as well as its content. When a 1 x 1 save
    // replaces the 21 bytes of old.pcp, the expected text has 20: four each for tag, length, width
    // and height, three more, then the pixel. The length field holds the same total, 14 hex, low
    // byte first. A tail left from the old file would therefore show.
    const char* file_hex = nullptr;  // its bytes; "missing" when it must not exist
};

// Streams used below. EX is the worked example: 10 x 1, eight 1s as one fill record, then 2, 3.
#define QV_EX "pcp QV00 10 1 19  01 08 00 00 00 00 00  02 03"
// Width, height and the number after them are decimal, the pixel bytes hexadecimal. The four
// streams share no pixel value, so a picture tells which one was read: where a pack holds A and
// the disk holds B under the same name, "10 11" means the pack and "20 21" the disk. The file
// takes 19 bytes before its two pixels, 21 in all, which is why a stated length of 20 is too short
// and 24 leaves three bytes to spare.
#define QV_A "pcp QV00 2 1 0 0A 0B"         // 10 11
// With a height of 1, column order and row order give the same picture, so this stream can stand
// in for a plain one. The order itself is tested by the 2 x 2 column case, where 01 02 03 04 fills
// the left column with 1 2 and the right one with 3 4.
#define QV_B "pcp QV01 2 1 0 14 15"         // 20 21 (columns of height 1)
// The skip takes the six bytes 01 00 00 00 00 00, one fewer than a fill record, because it carries
// no pixel value. The skipped pixel keeps what the screen held, so on a screen filled with 9 the
// result is "9 31".
#define QV_C "pcp QV10 2 1 19 01 00 00 00 00 00 1F"  // skip 1, then 31
// The tag allows skips but this stream has none, so both pixels are drawn. Its third tag byte is
// '1', as in C, and zuvo_GetQVXFormat answers -49 for both; A and B both give -48. The format
// alone cannot tell the members of a pair apart, so the index order is checked by drawing them.
#define QV_D "pcp QV11 2 1 0 28 29"         // 40 41
// Only defines the ingredients; each row adds its own qvx entry and so decides which members the
// container has and in what order, "qvx a b c d" giving a the index 0 and d the index 3. The
// closing "; " is needed because rows append their next entry directly to this text. The stream
// macros are expanded where this one is used, so they must stay defined until the end of the
// table.
#define QV_BOX "~a = " QV_A "; ~b = " QV_B "; ~c = " QV_C "; ~d = " QV_D "; "

// Each row starts from a fresh state, so an open pack or a position set by zuvo_PCPDiffPos does
// not carry over to the next row. The saver rows also fix how ties are decided: on a 4 x 4 area of
// one colour the row and column forms are equally long, and zuvo_PCPSaveA writes columns, whereas
// zuvo_PCPSaveD keeps the lower mode. For a difference image, an area that matches its reference
// in 7 of 8 pixels becomes a skip of 7 and the byte 09, 26 bytes in all.
inline const PcpFileCase kPcpFileCases[] = {
    // Plain files.
    {"load_draws_the_worked_example_at_the_cursor", "ex.pcp = " QV_EX, "dst 12x2 fill 9 cursor 1 1",
     R"(zuvo_PCP2Load dst "ex.pcp" 0 "")", "0", "dst",
     "9 9 9 9 9 9 9 9 9 9 9 9 / 9 1 1 1 1 1 1 1 1 2 3 9"},
    {"load_clips_at_the_left_edge", "ex.pcp = " QV_EX, "dst 5x1 fill 9 cursor -6 0",
     R"(zuvo_PCP2Load dst "ex.pcp" 0 "")", "0", "dst", "1 1 2 3 9"},
    {"load_column_layout_clipped", "c.pcp = pcp QV01 2 2 0 01 02 03 04", "dst 2x3 fill 0 cursor -1 1",
     R"(zuvo_PCP2Load dst "c.pcp" 0 ""; @cursor dst 1 0; zuvo_PCP2Load dst "c.pcp" 0 "")", "0 0", "dst",
     "0 1 / 3 2 / 4 0"},
    {"load_skip_layout_keeps_the_screens_pixels", "s.pcp = pcp QV10 4 1 19 02 00 00 00 00 00 07 08",
     "dst 4x1 fill 5", R"(zuvo_PCP2Load dst "s.pcp" 0 "")", "0", "dst", "5 5 7 8"},
    {"load_padded_screen_rows", "p.pcp = pcp QV00 3 2 0 01 02 03 04 05 06", "dst 5x3 fill 0 cursor 1 1",
     R"(zuvo_PCP2Load dst "p.pcp" 0 "")", "0", "dst", "0 0 0 0 0 / 0 1 2 3 0 / 0 4 5 6 0"},
    {"missing_file_draws_nothing", "", "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "none.pcp" 0 "")", "0", "dst",
     "9 9 9"},
    {"tag_QV02_is_read_and_draws_nothing", "x.pcp = pcp QV02 2 1 0 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9"},
    {"tag_with_a_digit_last_passes_the_range_and_draws_nothing", "x.pcp = pcp XYZ1 2 1 0 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9"},
    {"tag_above_QV99_is_refused", "x.pcp = pcp QV0: 2 1 0 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9"},
    {"file_shorter_than_its_tag", "x.pcp = hex 51 56 30", "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "x.pcp" 0 "")",
     "0", "dst", "9 9 9"},
    {"length_beyond_the_file_is_refused", "x.pcp = pcp QV00 2 1 0 len 5000 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9"},
    {"length_short_of_the_items_draws_nothing", "x.pcp = pcp QV00 2 1 0 len 20 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9"},
    {"length_larger_than_needed_draws", "x.pcp = pcp QV00 2 1 0 len 24 0A 0B EE EE EE", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "10 11 9"},
    {"length_0_or_negative_is_status_100", "z.pcp = pcp QV00 2 1 0 len 0 0A 0B; n.pcp = pcp QV00 2 1 0 len -5 0A 0B",
     "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "z.pcp" 0 ""; zuvo_PCP2Load dst "n.pcp" 0 "")", "-100 -100", "dst",
     "9 9 9"},
    {"run_beyond_the_picture_draws_nothing", "x.pcp = pcp QV00 4 1 19 05 05 00 00 00 00 00", "dst 4x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0", "dst", "9 9 9 9"},
    {"width_0_draws_nothing", "x.pcp = pcp QV00 0 1 0 0A", "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "x.pcp" 0 "")",
     "0", "dst", "9 9 9"},
    {"null_screen_draws_nothing", "ex.pcp = " QV_EX, "dst 3x1 fill 9", R"(zuvo_PCP2Load 0 "ex.pcp" 0 "")", "0",
     "dst", "9 9 9"},

    // From a pack.
    {"pack_at_offset_0", "~a.pcp = " QV_A "; game.dpm = pack a.pcp", "dst 3x1 fill 0",
     R"(zuvo_PCP2Load dst "a.pcp" 0 "game.dpm,0")", "0", "dst", "10 11 0"},
    {"pack_behind_other_data", "~a.pcp = " QV_A "; ~b.pcp = " QV_B "; game.exe = pack prefix 1000 b.pcp a.pcp",
     "dst 3x1 fill 0", R"(zuvo_PCP2Load dst "a.pcp" 0 "game.exe,1000")", "0", "dst", "10 11 0"},
    {"pack_lookup_lower_cases_the_request", "~a.pcp = " QV_A "; game.dpm = pack a.pcp", "dst 3x1 fill 0",
     R"(zuvo_PCP2Load dst "A.PCP" 0 "game.dpm,0")", "0", "dst", "10 11 0"},
    {"pack_member_with_capitals_is_never_found", "~a = " QV_A "; Cap.pcp = " QV_B "; game.dpm = pack Cap.pcp:a",
     "dst 3x1 fill 0", R"(zuvo_PCP2Load dst "Cap.pcp" 0 "game.dpm,0")", "0", "dst", "20 21 0"},
    {"pack_duplicate_names_first_wins", "~a = " QV_A "; ~b = " QV_B "; game.dpm = pack x.pcp:a x.pcp:b",
     "dst 3x1 fill 0", R"(zuvo_PCP2Load dst "x.pcp" 0 "game.dpm")", "0", "dst", "10 11 0"},
    {"pack_without_magic_leaves_reads_to_disk", "~a = " QV_A "; x.pcp = " QV_B "; game.dpm = pack magic DPMY x.pcp:a",
     "dst 3x1 fill 0", R"(zuvo_PCP2Load dst "x.pcp" 0 "game.dpm,0")", "0", "dst", "20 21 0"},
    {"pack_without_entries_leaves_reads_to_disk", "x.pcp = " QV_B "; game.dpm = pack", "dst 3x1 fill 0",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "game.dpm,0")", "0", "dst", "20 21 0"},
    // DPM2 packs: members in folders, found whatever the request's capitals; a name
    // without its folder is not the member.
    {"dpm2_pack_member_in_a_folder", "~a.pcp = " QV_A "; game.dpm = pack dpm2 gfx/a.pcp:a.pcp", "dst 3x1 fill 0",
     R"(zuvo_PCP2Load dst "GFX/A.Pcp" 0 "game.dpm,0")", "0", "dst", "10 11 0"},
    {"dpm2_pack_behind_a_stub", "~a.pcp = " QV_A "; ~b.pcp = " QV_B "; game.exe = pack dpm2 prefix 4096 se/b.pcp:b.pcp a.pcp",
     "dst 2x2 fill 0",
     R"(zuvo_PCP2Load dst "a.pcp" 0 "game.exe,4096"; @cursor dst 0 1; zuvo_PCP2Load dst "se/b.pcp" 0 "")", "0 0",
     "dst", "10 11 / 20 21"},
    {"dpm2_name_without_its_folder_comes_from_disk", "~a = " QV_A "; b.pcp = " QV_B "; game.dpm = pack dpm2 gfx/b.pcp:a",
     "dst 3x1 fill 0", R"(zuvo_PCP2Load dst "b.pcp" 0 "game.dpm,0")", "0", "dst", "20 21 0"},
    {"pack_opened_once_serves_later_loads", "~a.pcp = " QV_A "; game.dpm = pack a.pcp", "dst 3x1 fill 0",
     R"(zuvo_dpminit 0 0 0 "game.dpm,0"; zuvo_PCP2Load dst "a.pcp" 0 "other.dpm,0")", "0 0", "dst", "10 11 0"},

    // Containers.
    {"container_members_by_index", QV_BOX "box.qvx = qvx a b c d", "dst 2x4 fill 9",
     R"(zuvo_PCP2BLoad dst "box.qvx" 0 ""; @cursor dst 0 1; zuvo_PCP2BLoad dst "box.qvx" 1 "";
        @cursor dst 0 2; zuvo_PCP2BLoad dst "box.qvx" 2 ""; @cursor dst 0 3; zuvo_PCP2BLoad dst "box.qvx" 3 "")",
     "0 0 0 0", "dst", "10 11 / 20 21 / 9 31 / 40 41"},
    {"container_index_N_and_beyond_and_negative_are_status_1", QV_BOX "box.qvx = qvx a b c d", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "box.qvx" 4 ""; zuvo_PCP2BLoad dst "box.qvx" 5 ""; zuvo_PCP2BLoad dst "box.qvx" -1 "";
        zuvo_GetQVXFormat 0 "box.qvx" 4 ""; zuvo_GetQVXFormat 0 "box.qvx" -1 "")",
     "-1 -1 -1 -1 -1", "dst", "9 9"},
    {"container_with_a_gap_before_the_members", QV_BOX "box.qvx = qvx gap 5 a b", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "box.qvx" 1 "")", "0", "dst", "20 21"},
    {"container_wrong_magic_or_missing", QV_BOX "bad.qvx = qvx magic ZUVO a", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "bad.qvx" 0 ""; zuvo_PCP2BLoad dst "none.qvx" 0 "";
        zuvo_GetQVXFormat 0 "bad.qvx" 0 ""; zuvo_GetQVXFormat 0 "none.qvx" 0 "")",
     "0 0 0 0", "dst", "9 9"},
    {"container_in_a_pack", QV_BOX "~box.qvx = qvx a b; game.dpm = pack prefix 64 box.qvx", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "box.qvx" 1 "game.dpm,64"; zuvo_GetQVXFormat 0 "box.qvx" 1 "")", "0 -48", "dst",
     "20 21"},
    {"container_in_a_dpm2_pack_behind_a_stub", QV_BOX "~box.qvx = qvx a b; game.exe = pack dpm2 prefix 512 anim/box.qvx:box.qvx",
     "dst 2x1 fill 9", R"(zuvo_PCP2BLoad dst "anim/box.qvx" 1 "game.exe,512"; zuvo_GetQVXFormat 0 "ANIM/BOX.QVX" 1 "")",
     "0 -48", "dst", "20 21"},
    {"container_member_beyond_the_file", "far.qvx = hex 5A 55 76 6F 01 00 00 00 00 10 00 00", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "far.qvx" 0 ""; zuvo_GetQVXFormat 0 "far.qvx" 0 "")", "0 0", "dst", "9 9"},
    {"container_negative_member_offset", "neg.qvx = hex 5A 55 76 6F 01 00 00 00 FC FF FF FF", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "neg.qvx" 0 ""; zuvo_GetQVXFormat 0 "neg.qvx" 0 "")", "0 0", "dst", "9 9"},
    {"container_table_ends_with_the_file", "short.qvx = hex 5A 55 76 6F 64 00 00 00 0C 00 00 00", "dst 2x1 fill 9",
     R"(zuvo_PCP2BLoad dst "short.qvx" 50 ""; zuvo_GetQVXFormat 0 "short.qvx" 50 "")", "0 0", "dst", "9 9"},
    {"format_is_the_third_tag_byte", QV_BOX "~e = hex 41 42 37 43; box.qvx = qvx a b c d e", "dst 1x1 fill 0",
     R"(zuvo_GetQVXFormat 0 "box.qvx" 0 ""; zuvo_GetQVXFormat 0 "box.qvx" 1 ""; zuvo_GetQVXFormat 0 "box.qvx" 2 "";
        zuvo_GetQVXFormat 0 "box.qvx" 3 ""; zuvo_GetQVXFormat 0 "box.qvx" 4 "")",
     "-48 -48 -49 -49 -55", "dst", "0"},

    // Savers. Modes come back as status 0 to 3; failures as 100 (memory), 101 (file), 102 (area).
    {"saveA_tie_writes_the_column_layout", "", "src 4x4 fill 5; dst 4x4 fill 0",
     R"(zuvo_PCPSaveA src "u.pcp" 4 4; zuvo_PCP2Load dst "u.pcp" 0 "")", "-1 0", "dst",
     "5 5 5 5 / 5 5 5 5 / 5 5 5 5 / 5 5 5 5", "u.pcp",
     "51 56 30 31 1A 00 00 00 04 00 00 00 04 00 00 00 13 00 00 05 10 00 00 00 00 00"},
    {"saveA_rows_when_strictly_shorter",
     "paint.pcp = pcp QV00 8 2 19 03 08 00 00 00 00 00 01 02 03 04 05 06 07 08", "src 8x2 fill 0; dst 8x2 fill 0",
     R"(zuvo_PCP2Load src "paint.pcp" 0 ""; zuvo_PCPSaveA src "r.pcp" 8 2; zuvo_PCP2Load dst "r.pcp" 0 "")",
     "0 0 0", "dst", "3 3 3 3 3 3 3 3 / 1 2 3 4 5 6 7 8", "r.pcp",
     "51 56 30 30 22 00 00 00 08 00 00 00 02 00 00 00 13 00 00 03 08 00 00 00 00 00 01 02 03 04 05 06 07 08"},
    {"saveD_area_equal_to_its_reference_is_25_bytes_of_QV10", "", "src 4x2 pattern",
     R"(zuvo_PCPSaveD src "d.pcp" 4 2)", "-2", "src", "1 2 3 4 / 11 12 13 14", "d.pcp",
     "51 56 31 30 19 00 00 00 04 00 00 00 02 00 00 00 13 00 00 08 00 00 00 00 00"},
    {"saveD_tie_keeps_the_lower_mode", "", "src 8x4 random 7 cursor 4 0",
     R"(zuvo_PCPSaveD src "d.pcp" 4 4; zuvo_PCPSaveA src "a.pcp" 4 4)", "0 -1", "src", nullptr},
    {"saveD_compares_with_the_reference_position",
     "paint.pcp = pcp QV00 16 1 0 01 02 03 04 05 06 07 08 01 02 03 04 05 06 07 08",
     "src 16x1 fill 0; dst 16x1 fill 0",
     R"(zuvo_PCP2Load src "paint.pcp" 0 ""; @cursor src 8 0; zuvo_PCPSaveD src "same.pcp" 8 1;
        zuvo_PCPDiffPos 1 0; zuvo_PCPSaveD src "moved.pcp" 8 1; zuvo_PCPDiffPos 0 0;
        zuvo_PCP2Load dst "paint.pcp" 0 ""; @cursor dst 8 0; zuvo_PCP2Load dst "moved.pcp" 0 "")",
     "0 -2 0 0 0 0 0", "dst", "1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8", "same.pcp",
     "51 56 31 30 19 00 00 00 08 00 00 00 01 00 00 00 13 00 00 08 00 00 00 00 00"},
    {"saveD_reference_off_the_screen_leaves_the_fill_layouts", "", "src 4x2 fill 6",
     R"(zuvo_PCPDiffPos 2 0; zuvo_PCPSaveD src "d.pcp" 4 2)", "0 0", "src", "6 6 6 6 / 6 6 6 6", "d.pcp",
     "51 56 30 30 1A 00 00 00 04 00 00 00 02 00 00 00 13 00 00 06 08 00 00 00 00 00"},
    {"save_replaces_an_existing_file", "old.pcp = hex 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 11 22 33 44",
     "src 1x1 fill 7", R"(zuvo_PCPSaveA src "old.pcp" 1 1)", "-1", "src", "7", "old.pcp",
     "51 56 30 31 14 00 00 00 01 00 00 00 01 00 00 00 00 00 00 07"},
    {"save_area_off_the_screen_is_refused_and_keeps_the_old_file", "old.pcp = hex 00 11 22",
     "src 4x2 pattern cursor 1 0",
     R"(zuvo_PCPSaveA src "old.pcp" 4 2; zuvo_PCPSaveD src "old.pcp" 4 2; zuvo_PCPSaveA src "old.pcp" 0 2;
        zuvo_PCPSaveD src "old.pcp" 3 -1; zuvo_PCPSaveA 0 "old.pcp" 1 1)",
     "-102 -102 -102 -102 -102", "src", "1 2 3 4 / 11 12 13 14", "old.pcp", "00 11 22"},
    // A file the user made read-only stays as it is, as a direct write would leave it.
    {"save_over_a_read_only_file_is_status_101", "old.pcp = hex 00 11 22", "src 2x2 pattern",
     R"(@readonly old.pcp; zuvo_PCPSaveA src "old.pcp" 2 2; zuvo_PCPSaveD src "old.pcp" 2 2)", "-101 -101", "src",
     "1 2 / 11 12", "old.pcp", "00 11 22"},
    // What a save of old.pcp killed while it wrote left (b3879753 names old.pcp; no
    // process has the id 3ffffffc) goes with the next save of old.pcp.
    {"save_removes_what_a_killed_save_of_its_file_left",
     "old.pcp = hex 00 11 22; .~qvb3879753-3ffffffc-0.tmp = hex 51 56", "src 1x1 fill 7",
     R"(zuvo_PCPSaveA src "old.pcp" 1 1)", "-1", "src", "7", ".~qvb3879753-3ffffffc-0.tmp", "missing"},
    {"save_into_a_missing_folder_is_status_101", "", "src 2x2 pattern",
     R"(zuvo_PCPSaveA src "nowhere/x.pcp" 2 2; zuvo_PCPSaveD src "nowhere/x.pcp" 2 2)", "-101 -101", "src",
     "1 2 / 11 12", "nowhere/x.pcp", "missing"},
    {"saved_difference_image_draws_only_the_changes",
     "paint.pcp = pcp QV00 8 2 0 01 02 03 04 01 02 03 04 05 06 07 08 05 06 07 09", "src 8x2 fill 0; dst 4x2 fill 0",
     R"(zuvo_PCP2Load src "paint.pcp" 0 ""; @cursor src 4 0; zuvo_PCPSaveD src "d.pcp" 4 2;
        zuvo_PCP2Load dst "d.pcp" 0 "")",
     "0 -2 0", "dst", "0 0 0 0 / 0 0 0 9", "d.pcp",
     "51 56 31 30 1A 00 00 00 04 00 00 00 02 00 00 00 13 00 00 07 00 00 00 00 00 09"},
};

#undef QV_EX
#undef QV_A
#undef QV_B
#undef QV_C
#undef QV_D
#undef QV_BOX

// The row XOR filter, in place on one screen.
inline constexpr CallCase kRowFilterCases[] = {
    {"encode_two_rows", "s 3x2 pattern", "zuvo_PCPEncode s 3 2", "s", "10 14 14 / 1 2 3"},
    {"encode_then_decode_restores", "s 5x3 pattern", "zuvo_PCPEncode s 5 3; zuvo_PCPDecode s 5 3", "s",
     "1 2 3 4 5 / 11 12 13 14 15 / 21 22 23 24 25"},
    {"encode_padded_rows", "s 5x3 pattern", "zuvo_PCPEncode s 5 3", "s",
     "10 14 14 10 10 / 30 26 26 22 22 / 31 24 25 18 19"},
    {"one_row_becomes_zeros", "s 3x1 pattern; t 3x1 pattern", "zuvo_PCPEncode s 3 1; zuvo_PCPDecode t 3 1", "s",
     "0 0 0"},
    {"one_row_decode_also_zeros", "t 3x1 pattern", "zuvo_PCPDecode t 3 1", "t", "0 0 0"},
    {"identical_rows_keep_only_the_last", "s 3x3 fill 7", "zuvo_PCPEncode s 3 3", "s", "0 0 0 / 0 0 0 / 7 7 7"},
    {"encode_twice_does_not_restore", "s 3x2 pattern", "zuvo_PCPEncode s 3 2; zuvo_PCPEncode s 3 2", "s",
     "11 12 13 / 10 14 14"},
    {"area_at_the_cursor", "s 5x4 pattern cursor 1 1", "zuvo_PCPEncode s 3 2", "s",
     "1 2 3 4 5 / 11 26 26 22 15 / 21 12 13 14 25 / 31 32 33 34 35"},
    {"area_off_the_screen_is_left_alone", "s 3x2 pattern cursor 1 0",
     "zuvo_PCPEncode s 3 2; @cursor s 0 -1; zuvo_PCPDecode s 3 2; @cursor s -1 0; zuvo_PCPEncode s 2 2", "s",
     "1 2 3 / 11 12 13"},
    {"sizes_below_1_change_nothing", "s 3x2 pattern",
     "zuvo_PCPEncode s 0 2; zuvo_PCPEncode s 3 0; zuvo_PCPDecode s -1 2; zuvo_PCPEncode 0 3 2", "s",
     "1 2 3 / 11 12 13"},
};

}  // namespace quorvel::test
