// trace_cases.h -- refusals and fallbacks with the trace line each one writes, shared by
// the native tests and the DLL test. A case writes its fixtures (support/file_fixtures.h)
// into a fresh folder, runs its calls there with every subsystem as it is at load and the
// trace written to a file, and compares each call's return value and the trace's lines.
#pragma once

namespace quorvel::test {

// Describes one scripted check: the world to set up (files, screens), the calls to make in it, and
// the two things to compare afterwards, return values and trace text. The two are compared side by
// side because a return value alone often cannot tell a refusal from a success. All members are
// plain pointers to string literals, which live as long as the program, so nothing is owned or
// freed. The table fills them by position and they share one type: two swapped members still
// compile, and a forgotten comma joins two neighbouring literals, shifts the later ones up and
// leaves the last pointer null.
struct TraceCase {
    // Tells the cases apart, so it has to be unique in the table. The names keep to lower-case
    // letters, digits and underscores, a form GoogleTest also takes as the name of a test
    // parameter, where it refuses hyphens, blanks and duplicates.
    const char* name;
    // Entries are "name = kind arguments", parted by semicolons; "" writes none. A name with a
    // leading ~ can go into a pack or container but is not found on the disk: with "~a.pcp" the
    // encrypted case expects a.pcp to fail to open there. In a pcp entry, len sets the stream's
    // length field apart from the bytes that follow. So len 5000 claims more than the file holds,
    // len 0 gives status -100, and len 20 leaves the item that starts at byte 19 a single byte, so
    // the stream ends inside it.
    const char* files;    // fixtures written before the calls
    // Gives the names that the calls use for their screens; a 0 in a call means no screen. "depth
    // 3" makes the screen the trace calls 24-bit, and without it the trace says 8-bit. "bytes 2"
    // on a 3x1 screen makes the pixel array too small for its three pixels. "cursor 2 2" moves
    // where an area begins: on the 4x4 screen of row_filter_refusals a 4x4 area would end at 2 + 4
    // = 6 and is refused, while a 2x2 area ends at 2 + 2 = 4 and passes without a trace line.
    const char* screens;  // screen list, see support/call_script.h
    // Calls are parted by semicolons and run in order on shared state, so moving one changes what
    // later ones report. In bank_load_over_a_base_it_cannot_use, slot 8 must be captured at 4x1
    // before the 2x1 image is loaded over it, or the line would blame an empty slot instead of a
    // wider one. Slot 6 must be loaded before slot 9 can use it as its base without a line. Quoted
    // file names are the reason for the raw strings, which may also run over a line break.
    const char* calls;
    // Values are parted by blanks, and calls that only prepare something, such as zuvo_fset, need
    // theirs too. A 0 does not mean success: pcp_missing_file and pcp_loaded_says_nothing both
    // expect 0 and differ only in the trace. In bank_compress_refusals the one compression that
    // works returns -20, and the four that are refused return 0. In the capture case,
    // chibi_GetInfo gives -4 for slot 1, which was filled with zeros, and 0 for slot 4, which was
    // left empty.
    const char* results;  // every call's return value, in order
    // A line shows the call with its arguments, a screen as its size and depth, then the cause and
    // what became of the target. One call writes one line at most: a fallback that then fails adds
    // its second cause after a semicolon, as c.pcp does in the first pack case. Calls that succeed
    // add nothing, so that case has three calls and two lines. Long lines are split into adjacent
    // literals, and only the piece with the '\n' ends the line. An empty string is a check too: it
    // demands silence.
    const char* lines;    // the trace's lines, each ending in '\n' ("" when nothing is traced)
};

// A small image that loads without a trace line, given without a file name so that a case can
// choose one. It is a macro because only literals join up at compile time: "~a = " QV_TR_A ";
// box.qvx = qvx a" becomes one fixture list, which a const char* could not do. It has to stay
// loadable, since pcp_loaded_says_nothing expects an empty trace from it.
#define QV_TR_A "pcp QV00 2 1 0 0A 0B"
// Stands on the disk as b.pcp beside a pack that lacks it. Because it loads, its line ends after
// "read from the disk instead"; c.pcp, which is nowhere, gets the failure added. Were this image
// damaged, the two could no longer show the difference.
#define QV_TR_B "pcp QV01 2 1 0 14 15"

// The array takes its size from its entries, so a new case needs no count changed, and inline lets
// several sources include the header and share one table. The same cause ends differently by
// operation: a file that cannot be opened leaves a screen with "nothing drawn" but a bank slot "as
// it was", while a tag of no layout leaves the slot holding only its base. The order of checks is
// pinned as well: with neither screen selected, zuvo_gcopy names the source, and the target is
// named only once a source is set.
inline const TraceCase kTraceCases[] = {
    // PCP images drawn onto screens.
    {"pcp_missing_file", "", "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "none.pcp" 0 "")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"none.pcp\", \"\"): none.pcp: the file cannot be opened, nothing drawn\n"},
    {"pcp_file_shorter_than_its_tag", "x.pcp = hex 51 56 30", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"x.pcp\", \"\"): x.pcp: the file ends inside the tag or the length field, "
     "nothing drawn\n"},
    {"pcp_tag_out_of_range", "x.pcp = pcp QV0: 2 1 0 0A 0B", "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "x.pcp" 0 "")",
     "0", "zuvo_PCP2Load(3x1 8-bit, \"x.pcp\", \"\"): x.pcp: the tag lies outside QV00 to QV99, nothing drawn\n"},
    {"pcp_tag_naming_no_layout", "x.pcp = pcp QV02 2 1 0 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"x.pcp\", \"\"): x.pcp: the tag names none of the four layouts, nothing drawn\n"},
    {"pcp_length_beyond_the_file", "x.pcp = pcp QV00 2 1 0 len 5000 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"x.pcp\", \"\"): x.pcp: the file holds fewer bytes than the stream's length field "
     "claims, nothing drawn\n"},
    {"pcp_stream_ends_inside_an_item", "x.pcp = pcp QV00 2 1 0 len 20 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "x.pcp" 0 "")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"x.pcp\", \"\"): x.pcp: the stream ends inside the item at byte 19 of 20, "
     "nothing drawn\n"},
    {"pcp_length_0_is_status_100", "z.pcp = pcp QV00 2 1 0 len 0 0A 0B", "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "z.pcp" 0 "")", "-100",
     "zuvo_PCP2Load(3x1 8-bit, \"z.pcp\", \"\"): z.pcp: the stream's length field is 0 or less, nothing drawn\n"},
    {"pcp_no_screen", "a.pcp = " QV_TR_A, "", R"(zuvo_PCP2Load 0 "a.pcp" 0 "")", "0",
     "zuvo_PCP2Load(no screen, \"a.pcp\", \"\"): a.pcp: no screen was given, nothing drawn\n"},
    {"pcp_loaded_says_nothing", "a.pcp = " QV_TR_A, "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "a.pcp" 0 "")", "0",
     ""},

    // The pack: members it holds say nothing, others are read from the disk.
    {"pack_member_missing_read_from_disk", "~a.pcp = " QV_TR_A "; game.dpm = pack a.pcp; b.pcp = " QV_TR_B,
     "dst 3x1 fill 9",
     R"(zuvo_PCP2Load dst "a.pcp" 0 "game.dpm"; zuvo_PCP2Load dst "b.pcp" 0 "game.dpm";
        zuvo_PCP2Load dst "c.pcp" 0 "game.dpm")",
     "0 0 0",
     "zuvo_PCP2Load(3x1 8-bit, \"b.pcp\", \"game.dpm\"): b.pcp: not in the pack game.dpm (it holds 1 member), "
     "read from the disk instead\n"
     "zuvo_PCP2Load(3x1 8-bit, \"c.pcp\", \"game.dpm\"): c.pcp: not in the pack game.dpm (it holds 1 member), "
     "read from the disk instead; c.pcp: the file cannot be opened, nothing drawn\n"},
    {"pack_encrypted_member_read_from_disk", "~a.pcp = " QV_TR_A "; game.dpm = pack dpm2 encrypt 0 a.pcp",
     "dst 3x1 fill 9", R"(zuvo_PCP2Load dst "a.pcp" 0 "game.dpm")", "0",
     "zuvo_PCP2Load(3x1 8-bit, \"a.pcp\", \"game.dpm\"): a.pcp: encrypted in the pack game.dpm, read from the "
     "disk instead; a.pcp: the file cannot be opened, nothing drawn\n"},
    {"pack_that_cannot_be_opened", "", "", R"(zuvo_dpminit 0 0 0 "none.dpm")", "0",
     "zuvo_dpminit(\"none.dpm\"): no pack could be opened from it, files are read from the disk\n"},

    // QVX containers and the savers.
    {"container_index_outside_the_table", "~a = " QV_TR_A "; box.qvx = qvx a", "dst 3x1 fill 9",
     R"(zuvo_PCP2BLoad dst "box.qvx" 3 ""; zuvo_PCP2BLoad dst "box.qvx" 0 "")", "-1 0",
     "zuvo_PCP2BLoad(3x1 8-bit, \"box.qvx\", 3, \"\"): box.qvx member 3: the index lies outside the container's "
     "table, nothing drawn\n"},
    {"container_of_the_wrong_kind", "x.qvx = hex 00 01 02 03 04 05 06 07", "", R"(zuvo_GetQVXFormat 0 "x.qvx" 0 "")",
     "0",
     "zuvo_GetQVXFormat(\"x.qvx\", 0, \"\"): x.qvx member 0: the file is no QVX container (it does not start with "
     "ZUvo), no format\n"},
    {"saver_area_off_the_screen", "", "dst 3x1 fill 9", R"(zuvo_PCPSaveA dst "out.pcp" 5 1)", "-102",
     "zuvo_PCPSaveA(3x1 8-bit, \"out.pcp\", 5, 1): the area is below 1 pixel, too large or not wholly on the "
     "screen, nothing written\n"},

    // The image bank.
    {"bank_put_of_empty_and_outside_slots", "", "dst 3x1 fill 9", "chibi_Put dst 7; chibi_Put dst 2048", "0 0",
     "chibi_Put(3x1 8-bit, 7): slot 7 is empty, nothing drawn\n"
     "chibi_Put(3x1 8-bit, 2048): slot 2048 is outside 0..2047, nothing drawn\n"},
    {"bank_load_of_a_missing_file", "", "", R"(chibi_LoadQV 4 "none.pcp" -1 "")", "0",
     "chibi_LoadQV(4, \"none.pcp\", -1, \"\"): none.pcp: the file cannot be opened, the slot is left as it was\n"},
    {"bank_load_of_a_run_past_the_picture", "r.pcp = pcp QV00 2 1 19 01 14 00 00 00 00 00", "",
     R"(chibi_LoadQV 4 "r.pcp" -1 "")", "0",
     "chibi_LoadQV(4, \"r.pcp\", -1, \"\"): r.pcp: the run at byte 19 reaches past the picture's last pixel, the "
     "slot is left as it was\n"},
    {"bank_load_outside_the_table", "a.pcp = " QV_TR_A, "", R"(chibi_LoadQV 5000 "a.pcp" -1 "")", "0",
     "chibi_LoadQV(5000, \"a.pcp\", -1, \"\"): slot 5000 is outside 0..2047, nothing loaded\n"},
    {"bank_container_member_outside_the_table", "~a = " QV_TR_A "; box.qvx = qvx a", "",
     R"(chibi_LoadQVX 4 "box.qvx" 9 -1)", "-1",
     "chibi_LoadQVX(4, \"box.qvx\", 9, -1): box.qvx member 9: the index lies outside the container's table, the "
     "slot is left as it was\n"},

    {"bank_load_of_a_tag_of_no_layout", "x.pcp = pcp QV02 2 1 0 0A 0B", "", R"(chibi_LoadQV 4 "x.pcp" -1 "")", "0",
     "chibi_LoadQV(4, \"x.pcp\", -1, \"\"): x.pcp: the tag names none of the four layouts, the slot holds only its "
     "base\n"},
    {"bank_load_over_a_base_it_cannot_use", "d.pcp = pcp QV10 2 1 0 0A 0B", "src 4x1 fill 9",
     R"(chibi_LoadQV 4 "d.pcp" 7 ""; chibi_Get src 8 4 1; chibi_LoadQV 5 "d.pcp" 8 ""; chibi_LoadQV 6 "d.pcp" -1 "";
        chibi_LoadQV 6 "d.pcp" 6 ""; chibi_LoadQV 9 "d.pcp" 6 ""; chibi_LoadQV 10 "d.pcp" 2048 "")",
     "0 0 0 0 0 0 0",
     "chibi_LoadQV(4, \"d.pcp\", 7, \"\"): base slot 7 is empty, not used: the pixels the image skips are 0\n"
     "chibi_LoadQV(5, \"d.pcp\", 8, \"\"): base slot 8 is wider or higher than the image, not used: the pixels the "
     "image skips are 0\n"
     "chibi_LoadQV(6, \"d.pcp\", 6, \"\"): base slot 6 is the slot being loaded, which is released first, not used: "
     "the pixels the image skips are 0\n"},
    {"bank_compress_refusals", "", "src 8x2 pattern; full 8x2 pattern depth 3",
     "chibi_Compress 5; chibi_Compress -1; chibi_Get src 1 8 2; chibi_Compress 1; chibi_Compress 1; "
     "chibi_GetF full 2 8 2; chibi_Compress 2",
     "0 0 0 -20 0 0 0",
     "chibi_Compress(5): the slot is empty, not compressed\n"
     "chibi_Compress(-1): the slot number lies outside 0..2047, not compressed\n"
     "chibi_Compress(1): the slot is compressed already, not compressed\n"
     "chibi_Compress(2): the slot holds a 24-bit image, not compressed\n"},

    // Screen transfers between selected screens.
    {"transfer_without_screens", "", "src 2x1 fill 1; dst 2x1 fill 9",
     "zuvo_gcopy 0 0 2 1; zuvo_fset src; zuvo_gcopy2 0; zuvo_tset dst; zuvo_gcopy2 0", "0 0 0 0 0",
     "zuvo_gcopy(0, 0, 2, 1): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_gcopy2(0): no target screen is selected (zuvo_tset), nothing drawn\n"},

    // Screens that the operations do not work on: the other depth, too small a pixel array.
    {"screens_of_the_other_depth", "a.pcp = " QV_TR_A,
     "full 3x1 fill 9 depth 3; pal 3x1 fill 9; short 3x1 fill 9 bytes 2",
     R"(zuvo_fset full; zuvo_tset pal; zuvo_gcopy 0 0 3 1; zuvo_fset pal; zuvo_tset short; zuvo_gcopy2 0;
        zuvo_PCP2Load full "a.pcp" 0 ""; chibi_AllFree; chibi_GetF full 0 2 1; chibi_Put pal 0)",
     "0 0 0 0 0 0 0 0 0 0",
     "zuvo_gcopy(0, 0, 3, 1): the source screen: the screen is not an 8-bit palette screen, nothing drawn\n"
     "zuvo_gcopy2(0): the target screen: the screen's pixel array is smaller than its size needs, nothing drawn\n"
     "zuvo_PCP2Load(3x1 24-bit, \"a.pcp\", \"\"): a.pcp: the screen is not an 8-bit palette screen, nothing "
     "drawn\n"
     "chibi_Put(3x1 8-bit, 0): slot 0: a 24-bit slot cannot be drawn on an 8-bit screen, nothing drawn\n"},

    // Every transfer tells the selection it found, whatever its sizes; the fills need no
    // source, zuvo_MeshBOX no selection at all, only a screen of its depth.
    {"every_transfer_without_a_source", "", "dst 4x4 fill 9",
     "zuvo_tset dst; zuvo_gcopy2e 0; zuvo_zoomcopy 4 4 0 -1; zuvo_zoomcopy 0 0 0 -1; zuvo_polycopy 4 4 4 0; "
     "zuvo_rotcopy 4 4 0 -1; zuvo_meshcpy 0 0 4 4; zuvo_mozcopy 4 4 2 -1; zuvo_fillcopy 0 0 0 0; zuvo_meshboxs 2 2 1",
     "0 0 0 0 0 0 0 0 0 0",
     "zuvo_gcopy2e(0): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_zoomcopy(4, 4, 0, -1): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_zoomcopy(0, 0, 0, -1): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_polycopy(4, 4, 4, 0): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_rotcopy(4, 4, 0, -1): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_meshcpy(0, 0, 4, 4): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_mozcopy(4, 4, 2, -1): no source screen is selected (zuvo_fset), nothing drawn\n"
     "zuvo_fillcopy(0, 0, 0, 0): no source screen is selected (zuvo_fset), nothing drawn\n"},
    {"fills_without_a_screen_of_their_depth", "", "full 4x4 fill 9 depth 3; pal 4x4 fill 9",
     "zuvo_meshboxs 4 4 1; zuvo_MeshBOX full 4 4 1; zuvo_MeshBOX 0 4 4 1; zuvo_MeshBOX pal 4 4 1; zuvo_tset full; "
     "zuvo_meshboxs 4 4 1; zuvo_fset pal; zuvo_zoomcopy 4 4 0 -1",
     "0 0 0 0 0 0 0 0",
     "zuvo_meshboxs(4, 4, 1): no target screen is selected (zuvo_tset), nothing drawn\n"
     "zuvo_MeshBOX(4x4 24-bit, 4, 4, 1): the screen is not an 8-bit palette screen, nothing drawn\n"
     "zuvo_MeshBOX(no screen, 4, 4, 1): no screen was given, nothing drawn\n"
     "zuvo_meshboxs(4, 4, 1): the target screen: the screen is not an 8-bit palette screen, nothing drawn\n"
     "zuvo_zoomcopy(4, 4, 0, -1): the target screen: the screen is not an 8-bit palette screen, nothing drawn\n"},

    // The row filter leaves the screen as it was for each of its refusals.
    {"row_filter_refusals", "", "pal 4x4 fill 9 cursor 2 2; full 4x4 fill 9 depth 3",
     "zuvo_PCPEncode full 2 2; zuvo_PCPDecode full 2 2; zuvo_PCPEncode pal 4 4; zuvo_PCPDecode pal 0 3; "
     "zuvo_PCPEncode pal 2 -1; zuvo_PCPEncode pal 2 2; zuvo_PCPDecode pal 2 2; zuvo_PCPEncode 0 1 1",
     "0 0 0 0 0 0 0 0",
     "zuvo_PCPEncode(4x4 24-bit, 2, 2): the screen is not an 8-bit palette screen, the screen is left as it was\n"
     "zuvo_PCPDecode(4x4 24-bit, 2, 2): the screen is not an 8-bit palette screen, the screen is left as it was\n"
     "zuvo_PCPEncode(4x4 8-bit, 4, 4): the 4x4 area does not lie wholly on the screen, the screen is left as it "
     "was\n"
     "zuvo_PCPDecode(4x4 8-bit, 0, 3): the size 0x3 is below 1 pixel, the screen is left as it was\n"
     "zuvo_PCPEncode(4x4 8-bit, 2, -1): the size 2x-1 is below 1 pixel, the screen is left as it was\n"
     "zuvo_PCPEncode(no screen, 1, 1): no screen was given, the screen is left as it was\n"},

    // The savers: status 102 on a screen of the other depth blames the depth.
    {"saver_refusals", "", "full 4x4 fill 9 depth 3; pal 4x4 fill 9",
     R"(zuvo_PCPSaveA full "a.pcp" 2 2; zuvo_PCPSaveD full "d.pcp" 2 2; zuvo_PCPSaveA 0 "n.pcp" 2 2;
        zuvo_PCPSaveD pal "d.pcp" 0 2; zuvo_PCPSaveA pal "none/a.pcp" 2 2)",
     "-102 -102 -102 -102 -101",
     "zuvo_PCPSaveA(4x4 24-bit, \"a.pcp\", 2, 2): the screen is not an 8-bit palette screen, nothing written\n"
     "zuvo_PCPSaveD(4x4 24-bit, \"d.pcp\", 2, 2): the screen is not an 8-bit palette screen, nothing written\n"
     "zuvo_PCPSaveA(no screen, \"n.pcp\", 2, 2): no screen was given, nothing written\n"
     "zuvo_PCPSaveD(4x4 8-bit, \"d.pcp\", 0, 2): the area is below 1 pixel, too large or not wholly on the "
     "screen, nothing written\n"
     "zuvo_PCPSaveA(4x4 8-bit, \"none/a.pcp\", 2, 2): the file could not be written, any old file of that name "
     "stays\n"},

    // Captures: a screen of the other depth (or none) gives a slot of zeros; sizes that
    // cannot be held and numbers off the table give no slot.
    {"capture_refusals_and_fallbacks", "", "full 4x4 fill 9 depth 3; pal 4x4 fill 9",
     "chibi_Get full 1 4 4; chibi_GetF pal 2 4 4; chibi_Get 0 3 4 4; chibi_Get pal 2048 4 4; "
     "chibi_GetF full -1 4 4; chibi_Get pal 4 3 4; chibi_GetF full 5 4 -1; chibi_Get pal 6 4 4; "
     "chibi_GetF full 7 4 4; chibi_GetInfo 1 1; chibi_GetInfo 4 1; chibi_Put 0 6",
     "0 0 0 0 0 0 0 0 0 -4 0 0",
     "chibi_Get(4x4 24-bit, 1, 4, 4): the screen is not an 8-bit palette screen, slot 1 holds zeros\n"
     "chibi_GetF(4x4 8-bit, 2, 4, 4): the screen is not a full-colour screen, slot 2 holds zeros\n"
     "chibi_Get(no screen, 3, 4, 4): no screen was given, slot 3 holds zeros\n"
     "chibi_Get(4x4 8-bit, 2048, 4, 4): slot 2048 is outside 0..2047, nothing captured\n"
     "chibi_GetF(4x4 24-bit, -1, 4, 4): slot -1 is outside 0..2047, nothing captured\n"
     "chibi_Get(4x4 8-bit, 4, 3, 4): the size comes to 0x4, below 1 pixel or more than a slot holds, the slot is "
     "left empty\n"
     "chibi_GetF(4x4 24-bit, 5, 4, -1): the size comes to 4x-1, below 1 pixel or more than a slot holds, the slot "
     "is left empty\n"
     "chibi_Put(no screen, 6): no screen was given, nothing drawn\n"},

    // Every sound operation that acts refuses alike with no device open.
    {"every_sound_control_without_a_device", "", "",
     "zuvo_dsexit; zuvo_dsfree 0; zuvo_dsstop 0; zuvo_dsstopall; zuvo_dssetvol 0 -100; zuvo_dssetpan 0 10; "
     "zuvo_dssetfreq 0 8000; zuvo_dsgetfreq 0",
     "-1 -1 -1 -1 -1 -1 -1 0",
     "zuvo_dsexit(): no sound device is open, nothing done\n"
     "zuvo_dsfree(0): no sound device is open, nothing done\n"
     "zuvo_dsstop(0): no sound device is open, nothing done\n"
     "zuvo_dsstopall(): no sound device is open, nothing done\n"
     "zuvo_dssetvol(0, -100): no sound device is open, nothing done\n"
     "zuvo_dssetpan(0, 10): no sound device is open, nothing done\n"
     "zuvo_dssetfreq(0, 8000): no sound device is open, nothing done\n"},

    // Sound with no device open.
    {"sound_without_a_device", "", "",
     R"(zuvo_dsload "tone.wav" 1000 0 ""; zuvo_dsplay 0 0 0; zuvo_dsdup 0 1; zuvo_dsstat 0)", "-1 -1 -1 0",
     "zuvo_dsload(\"tone.wav\", 1000, 0, \"\"): no sound device is open, nothing loaded\n"
     "zuvo_dsplay(0, 0, 0): no sound device is open, nothing done\n"
     "zuvo_dsdup(0, 1): no sound device is open, nothing done\n"},
};

#undef QV_TR_A
#undef QV_TR_B

}  // namespace quorvel::test
