// pack_test.cpp -- the pack reader: opening, name lookup, reads from the pack and from disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/byte_cursor.h"
#include "pack/pack.h"
#include "pack/pack_fixture.h"
#include "pack/pack_writer.h"
#include "support/native_ops.h"
#include "support/pack_writer.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

// Order matters here: FIRST, SECOND and LAST stand next to each other in the data area, and the
// overlong reads below count on it. The list also holds a name with a slash, one stored with a
// capital and one stored twice.
const std::vector<PackMember> kMembers = {
    {"title.pcp", bytes_of("TITLE")},
    {"se/jump.wav", bytes_of("JUMP")},
    {"Capital.bin", bytes_of("CAPITAL")},
    {"twice.txt", bytes_of("FIRST")},
    {"twice.txt", bytes_of("SECOND")},
    {"last.bin", bytes_of("LAST")},
};

TEST_F(Pack, ReadsMembersOfAPackAtOffsetZero)
{
    dir_.write("game.dpm", build_pack(kMembers));
    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    EXPECT_EQ(pack::state().is_open, 1);
    EXPECT_EQ(pack::state().entry_count, 6);
    EXPECT_EQ(read("title.pcp", 5), "TITLE");
    EXPECT_EQ(read("se/jump.wav", 4), "JUMP");
    // The third argument is an offset into the member: skipping 2 bytes of TITLE and asking for 3
    // gives TLE.
    EXPECT_EQ(read("title.pcp", 3, 2), "TLE");
}

TEST_F(Pack, FindsAPackBehindOtherDataAtItsBaseOffset)
{
    PackLayout layout;
    layout.prefix_bytes = 1000;
    layout.data_gap = 7;
    dir_.write("game.exe", build_pack(kMembers, layout));
    ASSERT_EQ(pack::pack_open("game.exe, +1000"), 0);
    EXPECT_EQ(pack::state().base_offset, 1000);
    EXPECT_EQ(read("last.bin", 4), "LAST");
}

TEST_F(Pack, LookupLowerCasesTheRequestButNotTheStoredName)
{
    dir_.write("game.dpm", build_pack(kMembers));
    dir_.write("Capital.bin", bytes_of("FROM DISK"));
    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    EXPECT_EQ(read("TITLE.PCP", 5), "TITLE");
    // The request becomes capital.bin while the directory still says Capital.bin, so the first
    // bytes differ. The disk read that follows uses the name as the caller typed it, which is why
    // the file with the capital is found.
    EXPECT_EQ(pack::pack_find("Capital.bin"), -1);
    EXPECT_EQ(read("Capital.bin"), "FROM DISK") << "a member stored with capitals is never found";
#if !defined(_WIN32)  // Windows finds disk files whatever their case
    EXPECT_EQ(read("capital.bin"), "-1");
#endif
}

TEST_F(Pack, FirstOfTwoEqualNamesWinsAndReadsRunPastTheMember)
{
    dir_.write("game.dpm", build_pack(kMembers));
    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    EXPECT_EQ(read("twice.txt", 5), "FIRST");
    // The length in the directory is not consulted: what follows the member comes along,
    // up to the end of the pack file.
    EXPECT_EQ(read("twice.txt", 64), "FIRSTSECONDLAST");
    // Two bytes into LAST only ST is left in the file, so a request for 64 comes back short. An
    // offset of 100 lies past the end and gives an empty result, not the failure text -1.
    EXPECT_EQ(read("last.bin", 64, 2), "ST");
    EXPECT_EQ(read("last.bin", 64, 100), "");
}

TEST_F(Pack, AnOpenPackWithEntriesStaysWhateverLaterCallsName)
{
    dir_.write("one.dpm", build_pack({{"a.txt", bytes_of("ONE")}}));
    dir_.write("two.dpm", build_pack({{"a.txt", bytes_of("TWO")}}));
    ASSERT_EQ(pack::pack_open("one.dpm,0"), 0);
    // The native entry point takes the text as a slot value in its fourth argument. It answers 0
    // although two.dpm is not opened: success means that a pack is open, not that it is the one
    // named.
    EXPECT_EQ(zuvo_dpminit(0, 0, 0, reinterpret_cast<QvSlot>("two.dpm,0")), 0);
    EXPECT_EQ(read("a.txt", 3), "ONE");
    EXPECT_EQ(pack::pack_open("missing.dpm,0"), 0);
}

TEST_F(Pack, AnEmptyPackIsOpenedAnewByTheNextCall)
{
    dir_.write("empty.dpm", build_pack({}));
    dir_.write("full.dpm", build_pack({{"a.txt", bytes_of("FULL")}}));
    ASSERT_EQ(pack::pack_open("empty.dpm,0"), 0);
    EXPECT_EQ(pack::state().entry_count, 0);
    // This open takes effect because the pack before it had no entries; with even one entry,
    // empty.dpm would have been kept.
    ASSERT_EQ(pack::pack_open("full.dpm,0"), 0);
    EXPECT_EQ(read("a.txt", 4), "FULL");
}

TEST_F(Pack, TheCallersSpecificationTextIsLeftAsItWas)
{
    dir_.write("game.dpm", build_pack({{"a.txt", bytes_of("A")}}));
    // A writable array, so that a cut made in place at the comma would show. The state keeps the
    // part before the comma.
    char spec[] = "game.dpm,0";
    ASSERT_EQ(pack::pack_open(spec), 0);
    EXPECT_STREQ(spec, "game.dpm,0");
    EXPECT_STREQ(pack::state().path, "game.dpm");
}

struct OpenCase {
    const char* name;
    const char* spec;
    std::int32_t want;
    // The base offset after the call, checked for refused opens too, since a refusal does not have
    // to leave 0 behind.
    std::int32_t base_after;
};

class PackOpen : public Pack, public testing::WithParamInterface<OpenCase> {};

TEST_P(PackOpen, OpensOrRefusesAsTheSpecificationSays)
{
    PackLayout behind;
    behind.prefix_bytes = 20;
    dir_.write("game.dpm", build_pack(kMembers));
    dir_.write("behind.bin", build_pack(kMembers, behind));
    PackLayout wrong;
    wrong.magic = "DPMY";
    dir_.write("nomagic.dpm", build_pack(kMembers, wrong));
    // Five bytes with the correct magic, so what is missing is the rest of the 16-byte header.
    dir_.write("short.dpm", bytes_of("DPMX\x10"));
    const OpenCase& c = GetParam();
    EXPECT_EQ(pack::pack_open(c.spec), c.want);
    EXPECT_EQ(pack::state().is_open, c.want == 0 ? 1 : 0);
    EXPECT_EQ(pack::state().base_offset, c.base_after);
}

// The offset is read as blanks, an optional sign, then digits up to the first other character:
// 20xyz gives 20 and abc gives 0. 99999999999 does not fit an int32 and is held at 2147483647;
// that lies past the end of game.dpm, so the open fails with this base still recorded.
const OpenCase kOpenCases[] = {
    {"no_comma_is_the_path_at_offset_0", "game.dpm", 0, 0},
    {"blanks_and_plus_before_the_offset", "behind.bin,  +20", 0, 20},
    {"digits_end_at_the_first_non_digit", "behind.bin,20xyz", 0, 20},
    {"no_digits_give_0", "game.dpm,abc", 0, 0},
    {"wrong_offset_misses_the_magic", "behind.bin,0", -1, 0},
    {"negative_offset_is_refused", "game.dpm,-16", -1, 0},
    {"missing_file", "nothing.dpm,0", -1, 0},
    {"no_magic", "nomagic.dpm,0", -1, 0},
    {"shorter_than_the_header", "short.dpm,0", -1, 0},
    {"offset_past_the_end", "game.dpm,99999999999", -1, 2147483647},
    {"empty_text", "", -1, 0},
};

// The case names become part of the googletest names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pack, PackOpen, testing::ValuesIn(kOpenCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Pack, LongPathsAndNamesAreTurnedAway)
{
    dir_.write("game.dpm", build_pack(kMembers));
    // Paths of 511 and 512 characters that both name game.dpm.
    std::string path511;
    // 251 times two characters is 502, and the nine of /game.dpm make 511. The doubled slash where
    // they meet counts as one separator.
    for (int i = 0; i < 251; ++i)
        path511 += "./";
    path511 += "/game.dpm";
    ASSERT_EQ(path511.size(), 511u);
    EXPECT_EQ(pack::pack_open(("/" + path511 + ",0").c_str()), -1);
#if !defined(_WIN32)  // Windows file names end at 260 characters
    EXPECT_EQ(pack::pack_open((path511 + ",0").c_str()), 0);
    // An open pack with entries is kept by later calls, so it is dropped here and the null call
    // below meets a reader without a pack.
    pack::reset_state();
#endif
    EXPECT_EQ(pack::pack_open(nullptr), -1);

    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    const std::string long_name(64, 'n');
    dir_.write(long_name, bytes_of("DISK"));
    EXPECT_EQ(pack::pack_find(long_name.c_str()), -1);
    EXPECT_EQ(read(long_name.c_str(), 4), "DISK") << "a name longer than 63 characters comes from disk";
    EXPECT_EQ(pack::pack_find(nullptr), -1);
    EXPECT_EQ(read(nullptr), "-1");
}

TEST_F(Pack, ADirectoryThatClaimsMoreEntriesThanTheFileHoldsEndsWithTheFile)
{
    PackLayout layout;
    // The header claims a million entries while a single 32-byte entry is there. A hit in that
    // entry is served as usual; the search for zzz has to stop where the file does.
    layout.entry_count = 1000000;
    dir_.write("game.dpm", build_pack({{"a.txt", bytes_of("A")}}, layout));
    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    EXPECT_EQ(read("a.txt", 1), "A");
    EXPECT_EQ(pack::pack_find("zzz"), -1);
}

TEST_F(Pack, AStoredNameThatFillsItsFieldNeverMatches)
{
    // 24 characters fill the name field and leave no room for a terminating zero. Neither the
    // whole name nor its first 23 characters finds the entry.
    const std::string name24(24, 'x');
    dir_.write("game.dpm", build_pack({{name24, bytes_of("FULL")}}));
    ASSERT_EQ(pack::pack_open("game.dpm,0"), 0);
    EXPECT_EQ(pack::pack_find(name24.c_str()), -1);
    EXPECT_EQ(pack::pack_find(std::string(23, 'x').c_str()), -1);
}

TEST_F(Pack, WithoutAPackEveryReadComesFromDisk)
{
    dir_.write("plain.txt", bytes_of("0123456789"));
    EXPECT_EQ(read("plain.txt", 4), "0123");
    EXPECT_EQ(read("plain.txt", 4, 6), "6789");
    EXPECT_EQ(read("plain.txt", 4, -5), "0123") << "an offset of 0 or less reads from the start";
    EXPECT_EQ(read("plain.txt", 64, 20), "");
    EXPECT_EQ(read("plain.txt", 0), "");
    EXPECT_EQ(read("missing.txt"), "-1");
    // 24 bytes are more than the header needs, so it is the magic that refuses this file. The
    // failed open must not disturb reads from disk.
    dir_.write("nomagic.dpm", bytes_of("XXXXXXXXXXXXXXXXXXXXXXXX"));
    EXPECT_EQ(pack::pack_open("nomagic.dpm"), -1);
    EXPECT_EQ(read("plain.txt", 2), "01");
}

TEST_F(Pack, APackThatVanishesAfterOpeningLeavesReadsToTheDisk)
{
    dir_.write("game.dpm", build_pack({{"a.txt", bytes_of("PACK")}}));
    // Same name, other content, so the answer shows its source. DISK after the removal means the
    // pack file is not held open between reads: on POSIX systems an open handle would still
    // deliver PACK.
    dir_.write("a.txt", bytes_of("DISK"));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    EXPECT_EQ(read("a.txt", 4), "PACK");
    std::filesystem::remove(dir_.path() / "game.dpm");
    EXPECT_EQ(read("a.txt", 4), "DISK");
}

TEST_F(Pack, AMemberOffsetBeforeTheFileStartDeliversNothing)
{
    // Bytes 4 to 7 of the header hold the data area's offset, low byte first: 60 79 FE FF is
    // 0xFFFE7960, or -100000 as a signed 32-bit number.
    Bytes pack = build_pack({{"a.txt", bytes_of("A")}});
    // Data area offset of -100000: every member then lies before the file's first byte.
    pack[4] = 0x60;
    pack[5] = 0x79;
    pack[6] = 0xFE;
    pack[7] = 0xFF;
    dir_.write("game.dpm", pack);
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    // If the reader turned to the disk, where there is no a.txt, the answer would be -1 instead of
    // empty.
    EXPECT_EQ(read("a.txt", 4), "");
}

// ---- the pack writer ---------------------------------------------------------------

TEST_F(Pack, AWrittenPackServesEveryMemberAtAnyBaseOffset)
{
    const Bytes title = bytes_of("TITLE"), jump = bytes_of("JUMP"), none;
    const pack::PackInput members[] = {{"title.pcp", title}, {"se/jump.wav", jump}, {"empty.bin", none}};
    for (const std::size_t base : {std::size_t{0}, std::size_t{1000}}) {
        // The pack of the first pass has entries and would stay open, so without this the open at
        // base 1000 would be ignored.
        reset_all_state();
        Bytes file(base, 0x5A);
        const std::size_t size = pack::pack_bytes(members, static_cast<std::int64_t>(base));
        // A 16-byte header, three 32-byte entries and 5 + 4 + 0 bytes of data.
        ASSERT_EQ(size, 16u + 3 * 32 + 9);
        file.resize(base + size, 0xEE);
        ASSERT_EQ(pack::write_pack(members, std::span(file).subspan(base)), pack::WriteStatus::ok);
        dir_.write("game.bin", file);
        ASSERT_EQ(pack::pack_open(("game.bin," + std::to_string(base)).c_str()), 0);
        EXPECT_EQ(read("TITLE.PCP", 5), "TITLE");
        EXPECT_EQ(read("se/jump.wav", 4), "JUMP");
        // Lengths are written, though the reader never limits a read by them.
        const std::uint8_t* entry = file.data() + base + 16 + 32;
        // The second entry's data begins 5 bytes into the data area, right behind TITLE.
        EXPECT_EQ(load_u32le(entry + 24), 5u);
        EXPECT_EQ(load_u32le(entry + 28), 4u);
    }
}

TEST_F(Pack, TheWriterFillsOnlyTheFieldsTheReaderKnows)
{
    const Bytes data = bytes_of("xyz");
    const pack::PackInput members[] = {{"a", data}};
    // The 0xEE filling shows up in the comparison wherever the writer leaves a byte untouched, so
    // the zeros below must really be written.
    Bytes file(pack::pack_bytes(members), 0xEE);
    ASSERT_EQ(pack::write_pack(members, file), pack::WriteStatus::ok);
    // The data area offset is 48, the header plus one entry. The entry's own offset is counted
    // from there and is 0.
    const Bytes want = {'D', 'P', 'M', 'X', 48, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // header
                        'a', 0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name field
                        0,   0,   0,   0,   0,  0, 0, 0,                          //
                        0,   0,   0,   0,   3,  0, 0, 0,                          // offset, length
                        'x', 'y', 'z'};
    EXPECT_EQ(file, want);
}

TEST_F(Pack, TheWriterRefusesWhatTheReaderCouldNeverServe)
{
    const Bytes data = bytes_of("A");
    struct Case {
        std::vector<std::string> names;
        pack::WriteStatus want;
        std::size_t member;
    };
    // The last column is the index of the refused name; for a duplicate it is the later of the
    // pair, here 2. The explicit length in the fourth case keeps the zero byte inside the name.
    const Case cases[] = {
        {{"ok.bin", "Capital.bin"}, pack::WriteStatus::bad_name, 1},
        {{std::string(23, 'x'), std::string(24, 'x')}, pack::WriteStatus::bad_name, 1},
        {{""}, pack::WriteStatus::bad_name, 0},
        {{std::string("a\0b", 3)}, pack::WriteStatus::bad_name, 0},
        {{"one", "two", "one"}, pack::WriteStatus::duplicate_name, 2},
    };
    for (const Case& c : cases) {
        std::vector<pack::PackInput> members;
        for (const std::string& n : c.names)
            members.push_back({n, data});
        // Ten bytes to spare rule out a short buffer as the cause of the refusal.
        Bytes out(pack::pack_bytes(members) + 10, 0xEE);
        const Bytes before = out;
        std::size_t member = 99;
        EXPECT_EQ(pack::write_pack(members, out, &member), c.want) << c.names.back();
        EXPECT_EQ(member, c.member) << c.names.back();
        EXPECT_EQ(out, before) << "nothing is written";
    }
    const pack::PackInput one[] = {{"a", data}};
    Bytes small(pack::pack_bytes(one) - 1);
    EXPECT_EQ(pack::write_pack(one, small), pack::WriteStatus::short_buffer);
    // Every byte must lie at an int32 position of the file the pack stands in.
    EXPECT_EQ(pack::pack_bytes(one, INT32_MAX - 49), 49u);
    // From a base of INT32_MAX - 49 the 49 bytes end at INT32_MAX exactly. One further on, the end
    // passes that limit and the size comes back as 0.
    EXPECT_EQ(pack::pack_bytes(one, INT32_MAX - 48), 0u);
    EXPECT_EQ(pack::pack_bytes(one, -1), 0u);
}

// A name is findable if lower-casing leaves it unchanged and it fits the 24-byte field with its
// terminating zero. Lower-casing goes byte by byte, so 0x41 is refused even as the second half of
// a double-byte character, while 0x61 passes.
TEST(PackNames, AStoredNameIsFindableOnlyAsTheLookupComparesIt)
{
    EXPECT_EQ(pack::check_stored_name("se/jump.wav"), pack::StoredName::findable);
    EXPECT_EQ(pack::check_stored_name("\x83\x61.bin"), pack::StoredName::findable) << "bytes of 128 and above";
    EXPECT_EQ(pack::check_stored_name("\x83\x41.bin"), pack::StoredName::capital_letter)
        << "the second byte of a double-byte character is lower-cased too";
    EXPECT_EQ(pack::check_stored_name(std::string(23, 'a')), pack::StoredName::findable);
    EXPECT_EQ(pack::check_stored_name(std::string(24, 'a')), pack::StoredName::too_long);
    EXPECT_EQ(pack::check_stored_name(""), pack::StoredName::empty);
}

}  // namespace
}  // namespace quorvel::test
