// formats_test.cpp -- the pack reader over both formats: one table of lookups and reads
// for DPMX and DPM2 packs at two base offsets, every damaged DPM2 field, encrypted
// members, the layouts the real writers produce, and requests in the script's encoding.
#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/byte_cursor.h"
#include "common/memory.h"
#include "pack/pack.h"
#include "pack/pack_fixture.h"
#include "pack/pack_writer.h"
#include "support/pack_writer.h"
#include "support/qvx_writer.h"

namespace quorvel::test {
namespace {

// ---- one table, both formats ----------------------------------------------------------

const std::vector<PackMember> kShared = {
    {"title.pcp", bytes_of("TITLE")},
    {"se/jump.wav", bytes_of("JUMP")},
    {"last.bin", bytes_of("LAST")},
};

struct ReadCase {
    const char* name;
    const char* request;
    std::int32_t count;
    std::int32_t offset;
    const char* dpmx;  // what read_file_at delivers; "-1" when no file opens
    const char* dpm2;
};

// Disk files beside the pack: jump.wav, other.txt.
const ReadCase kReads[] = {
    {"member", "title.pcp", 5, 0, "TITLE", "TITLE"},
    {"capitals_in_the_request", "TITLE.PCP", 5, 0, "TITLE", "TITLE"},
    {"member_in_a_folder", "se/jump.wav", 4, 0, "JUMP", "JUMP"},
    {"folder_and_name_with_capitals", "SE/Jump.WAV", 4, 0, "JUMP", "JUMP"},
    // DPMX compares whole names, so a backslash matches nothing there.
    {"backslash_between_folders", "se\\jump.wav", 4, 0, "-1", "JUMP"},
    {"name_without_its_folder_is_on_disk", "jump.wav", 64, 0, "DISK JUMP", "DISK JUMP"},
    {"name_in_another_folder", "bgm/jump.wav", 4, 0, "-1", "-1"},
    {"folder_alone", "se/", 4, 0, "-1", "-1"},
    {"offset_inside_the_member", "title.pcp", 3, 2, "TLE", "TLE"},
    // A DPMX read runs on past its member; a DPM2 member reads as a file of its size.
    {"read_past_the_members_end", "title.pcp", 64, 0, "TITLEJUMPLAST", "TITLE"},
    {"offset_at_the_members_end", "title.pcp", 64, 5, "JUMPLAST", ""},
    {"negative_offset", "se/jump.wav", 4, -5, "TITL", "JUMP"},
    {"not_in_the_pack", "other.txt", 64, 0, "OTHER", "OTHER"},
    {"nowhere", "none.txt", 4, 0, "-1", "-1"},
};

class BothFormats : public Pack, public testing::WithParamInterface<std::tuple<ReadCase, bool, std::size_t>> {};

TEST_P(BothFormats, ServesMembersAndLeavesOtherNamesToTheDisk)
{
    const auto& [c, dpm2, base] = GetParam();
    PackLayout layout;
    layout.dpm2 = dpm2;
    layout.prefix_bytes = base;
    dir_.write("game.exe", build_pack(kShared, layout));
    dir_.write("jump.wav", bytes_of("DISK JUMP"));
    dir_.write("other.txt", bytes_of("OTHER"));
    ASSERT_EQ(pack::pack_open(("game.exe," + std::to_string(base)).c_str()), 0);
    EXPECT_EQ(pack::state().format, dpm2 ? pack::PackFormat::dpm2 : pack::PackFormat::dpmx);
    EXPECT_EQ(pack::state().entry_count, 3);
    EXPECT_EQ(read(c.request, c.count, c.offset), dpm2 ? c.dpm2 : c.dpmx);
}

INSTANTIATE_TEST_SUITE_P(Pack, BothFormats,
                         testing::Combine(testing::ValuesIn(kReads), testing::Bool(),
                                          testing::Values(std::size_t{0}, std::size_t{1000})),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_dpm2" : "_dpmx") +
                                    "_at_" + std::to_string(std::get<2>(i.param));
                         });

class EitherFormat : public Pack, public testing::WithParamInterface<bool> {
protected:
    PackLayout layout() const
    {
        PackLayout l;
        l.dpm2 = GetParam();
        return l;
    }
};

TEST_P(EitherFormat, APackWithEntriesStaysAndAnEmptyOneIsOpenedAnew)
{
    dir_.write("empty.dpm", build_pack({}, layout()));
    dir_.write("one.dpm", build_pack({{"a.txt", bytes_of("ONE")}}, layout()));
    dir_.write("two.dpm", build_pack({{"a.txt", bytes_of("TWO")}}, layout()));
    ASSERT_EQ(pack::pack_open("empty.dpm"), 0);
    EXPECT_EQ(pack::state().entry_count, 0);
    ASSERT_EQ(pack::pack_open("one.dpm"), 0);
    EXPECT_EQ(zuvo_dpminit(0, 0, 0, reinterpret_cast<QvSlot>("two.dpm")), 0);
    EXPECT_EQ(read("a.txt", 3), "ONE");
}

TEST_P(EitherFormat, APackThatVanishesOrChangesLeavesReadsToTheDisk)
{
    dir_.write("game.dpm", build_pack({{"a.txt", bytes_of("PACK")}, {"b.txt", bytes_of("PACK")}}, layout()));
    dir_.write("a.txt", bytes_of("DISK"));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    EXPECT_EQ(read("a.txt", 4), "PACK");
    std::filesystem::remove(dir_.path() / "game.dpm");
    EXPECT_EQ(pack::pack_lookup("a.txt"), pack::Lookup::pack_unreadable);
    EXPECT_EQ(read("a.txt", 4), "DISK");
    if (GetParam()) {
        // A DPM2 index is checked anew at each lookup: one that no longer agrees with
        // what was opened serves nothing.
        dir_.write("game.dpm", build_pack({{"a.txt", bytes_of("PACK")}}, layout()));
        EXPECT_EQ(pack::pack_lookup("a.txt"), pack::Lookup::pack_unreadable);
        EXPECT_EQ(read("a.txt", 4), "DISK");
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, EitherFormat, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "dpm2" : "dpmx"); });

// ---- DPM2 fields checked before use ---------------------------------------------------

// The pack of a.txt ("PACK-A") and se/b.txt ("PACK-B"): 32 header bytes, entries at 32
// and 64, the string table at 96 ("", "a.txt", "se/", "b.txt", "data.dpm", padded to 32
// bytes), the data area at 128, 140 bytes in all.
Bytes two_member_dpm2()
{
    PackLayout l;
    l.dpm2 = true;
    return build_pack({{"a.txt", bytes_of("PACK-A")}, {"se/b.txt", bytes_of("PACK-B")}}, l);
}

void put_u64(Bytes& b, std::size_t at, std::uint64_t v)
{
    store_u32le(&b[at], static_cast<std::uint32_t>(v));
    store_u32le(&b[at + 4], static_cast<std::uint32_t>(v >> 32));
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool opens;
    pack::Lookup lookup;  // of "a.txt", when the pack opens
};

constexpr std::size_t kEntry0 = 32;

const DamageCase kDamage[] = {
    {"intact", [](Bytes&) {}, true, pack::Lookup::found},
    {"header_cut_short", [](Bytes& b) { b.resize(20); }, false, {}},
    {"negative_entry_count", [](Bytes& b) { store_u32le(&b[4], 0xFFFFFFFFu); }, false, {}},
    {"entry_count_the_file_cannot_back", [](Bytes& b) { store_u32le(&b[4], 0x7FFFFFFFu); }, false, {}},
    {"entries_running_into_the_strings", [](Bytes& b) { store_u32le(&b[8], 64); }, false, {}},
    {"strings_running_into_the_data", [](Bytes& b) { store_u32le(&b[12], 90); }, false, {}},
    {"data_area_beyond_the_file", [](Bytes& b) { store_u32le(&b[12], 141); }, false, {}},
    {"negative_string_table", [](Bytes& b) { store_u32le(&b[8], 0x80000000u); }, false, {}},
    {"name_id_negative", [](Bytes& b) { store_u32le(&b[kEntry0 + 4], 0xFFFFFFFFu); }, true,
     pack::Lookup::not_in_pack},
    {"name_id_past_the_table", [](Bytes& b) { store_u32le(&b[kEntry0 + 4], 32); }, true, pack::Lookup::not_in_pack},
    {"name_without_its_nul",
     [](Bytes& b) {
         store_u32le(&b[kEntry0 + 4], 26);
         std::copy_n("a.txtx", 6, &b[96 + 26]);  // the table's last bytes, no NUL after them
     },
     true, pack::Lookup::not_in_pack},
    {"folder_id_past_the_table", [](Bytes& b) { store_u32le(&b[kEntry0 + 24], 1000); }, true,
     pack::Lookup::not_in_pack},
    {"size_above_the_int32_range", [](Bytes& b) { put_u64(b, kEntry0 + 8, 0x80000000u); }, true,
     pack::Lookup::damaged},
    {"size_past_the_end_of_the_file", [](Bytes& b) { put_u64(b, kEntry0 + 8, 13); }, true, pack::Lookup::damaged},
    {"offset_past_the_end_of_the_file", [](Bytes& b) { put_u64(b, kEntry0 + 16, 12); }, true, pack::Lookup::damaged},
    {"offset_that_would_wrap", [](Bytes& b) { put_u64(b, kEntry0 + 16, 0xFFFFFFFFFFFFFFF8u); }, true,
     pack::Lookup::damaged},
    {"encrypted_flag", [](Bytes& b) { b[kEntry0] |= 2; }, true, pack::Lookup::encrypted},
    {"encryption_key", [](Bytes& b) { store_u32le(&b[kEntry0 + 28], 0x1234); }, true, pack::Lookup::encrypted},
    {"compressed_flag", [](Bytes& b) { b[kEntry0] |= 4; }, true, pack::Lookup::compressed},
    {"present_flag_clear", [](Bytes& b) { b[kEntry0] = 0; }, true, pack::Lookup::not_in_pack},
};

class Dpm2Damage : public Pack, public testing::WithParamInterface<DamageCase> {};

TEST_P(Dpm2Damage, IsRefusedAndTheDiskServesTheName)
{
    const DamageCase& c = GetParam();
    Bytes pack = two_member_dpm2();
    ASSERT_EQ(pack.size(), 140u);
    c.damage(pack);
    dir_.write("game.dpm", pack);
    dir_.write("a.txt", bytes_of("DISK-A"));
    EXPECT_EQ(pack::pack_open("game.dpm"), c.opens ? 0 : -1);
    EXPECT_EQ(pack::state().is_open, c.opens ? 1 : 0);
    const pack::Lookup want = c.opens ? c.lookup : pack::Lookup::no_pack;
    EXPECT_EQ(pack::pack_lookup("a.txt"), want) << pack::lookup_name(pack::pack_lookup("a.txt"));
    EXPECT_EQ(read("a.txt", 64), want == pack::Lookup::found ? "PACK-A" : "DISK-A");
    if (c.opens) {
        EXPECT_EQ(read("se/b.txt", 64), "PACK-B") << "the other member still serves";
    }
}

INSTANTIATE_TEST_SUITE_P(Pack, Dpm2Damage, testing::ValuesIn(kDamage),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Pack, TheFirstPresentDpm2EntryOfANameWins)
{
    Bytes pack = two_member_dpm2();
    // Entry 1 becomes a second a.txt, without a folder.
    store_u32le(&pack[64 + 4], 1);
    store_u32le(&pack[64 + 24], 0);
    dir_.write("game.dpm", pack);
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    EXPECT_EQ(read("a.txt"), "PACK-A");
    pack[kEntry0] = 0;  // entry 0 no longer present: entry 1 serves the name
    dir_.write("game.dpm", pack);
    EXPECT_EQ(read("a.txt"), "PACK-B");
    pack[kEntry0] = 3;  // present and encrypted: the first entry decides, so the disk serves
    dir_.write("game.dpm", pack);
    EXPECT_EQ(pack::pack_lookup("a.txt"), pack::Lookup::encrypted);
}

// A lookup reads only the names it compares: a header that claims a string table of
// 1.5 GB (a sparse file of that size) costs no memory and no read of the whole table,
// and an allocation that would fail changes nothing.
TEST_F(Pack, ADpm2LookupReadsOnlyTheNamesItCompares)
{
    Bytes pack = two_member_dpm2();
    constexpr std::uint32_t kDataArea = 1500000000u;
    store_u32le(&pack[12], kDataArea);  // the table runs from 96 to 1.5 GB
    const Bytes data(pack.begin() + 128, pack.end());
    pack.resize(128);
    dir_.write("game.dpm", pack);
    {
        std::fstream f(dir_.path() / "game.dpm", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(kDataArea);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        ASSERT_TRUE(f.good());
    }
    dir_.write("a.txt", bytes_of("DISK-A"));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    mem::limit_allocations(64 * 1024);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read("a.txt"), "PACK-A");
        EXPECT_EQ(read("se/b.txt"), "PACK-B");
        EXPECT_EQ(pack::pack_lookup("se/a.txt"), pack::Lookup::not_in_pack);
    }
    mem::fail_allocation_after(1);
    EXPECT_EQ(pack::pack_lookup("a.txt"), pack::Lookup::found);
    mem::fail_allocation_after(0);
    mem::limit_allocations(0);
}

TEST_F(Pack, Dpm2RequestsLongerThanDpmxNamesReachMembersInFolders)
{
    const std::string deep = "music/" + std::string(70, 'x') + "/" + std::string(100, 'y') + ".wav";
    PackLayout l;
    l.dpm2 = true;
    dir_.write("game.dpm", build_pack({{deep, bytes_of("DEEP")}}, l));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    EXPECT_EQ(read(deep.c_str(), 4), "DEEP");
    const std::string too_long(static_cast<std::size_t>(pack::kMaxDpm2NameLength) + 1, 'z');
    EXPECT_EQ(pack::pack_lookup(too_long.c_str()), pack::Lookup::name_too_long);
}

// ---- the layouts the real writers produce ---------------------------------------------

// A DPM2 pack of four members as the interpreter's current writer lays it out: its
// header (seed and salt included) and first entry byte for byte, the other entries and
// the strings written the same way, one of them encrypted.
Bytes real_dpm2_pack()
{
    Bytes b = from_hex(
        "44504d32 04000000 a0000000 e0000000 35000000 00000000 c6061c00 c5061c00"
        // title.pcp: flags 0x11, name 1, 797 bytes at 0
        "1100 0000 01000000 1d03000000000000 0000000000000000 00000000 00000000"
        // se/tone.wav: flags 1, name 11, folder 20, 44 bytes at 797
        "0100 0100 0b000000 2c00000000000000 1d03000000000000 14000000 00000000"
        // data/walk.qvx: name 24, folder 33, 30 bytes at 841
        "0100 0200 18000000 1e00000000000000 4903000000000000 21000000 00000000"
        // bgm/jump.wav: encrypted (flag 2 and a key), name 39, folder 48, 16 bytes at 871
        "0300 0300 27000000 1000000000000000 6703000000000000 30000000 5c3a0100"
        // strings at 0xa0: "", title.pcp, tone.wav, se/, walk.qvx, data/, jump.wav, bgm/, data.dpm
        "00 7469746c652e70637000 746f6e652e77617600 73652f00 77616c6b2e71767800 646174612f00"
        "6a756d702e77617600 62676d2f00 646174612e64706d00 0000");
    for (int i = 0; i < 797 + 44 + 30 + 16; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return b;
}

TEST_F(Pack, ReadsTheLayoutOfTheCurrentWriter)
{
    const Bytes file = real_dpm2_pack();
    ASSERT_EQ(file.size(), 0xe0u + 887u);
    pack::Dpm2Header h;
    ASSERT_TRUE(pack::read_dpm2_header(std::span<const std::uint8_t, 32>(file.data(), 32), h));
    EXPECT_EQ(pack::check_dpm2_header(h, static_cast<std::int64_t>(file.size())), pack::Dpm2HeaderCheck::ok);
    EXPECT_EQ(h.seed, 0x1c06c6);
    std::string_view own;
    ASSERT_TRUE(pack::dpm2_string(std::span(file).subspan(0xa0, 0x40), h.own_name, own));
    EXPECT_EQ(own, "data.dpm");

    // Behind a stub, as inside an executable.
    Bytes exe(4096 + file.size(), 0x90);
    std::copy(file.begin(), file.end(), exe.begin() + 4096);
    dir_.write("game.exe", exe);
    dir_.write("jump.wav", bytes_of("DISK"));
    ASSERT_EQ(pack::pack_open("game.exe,4096"), 0);
    const auto member = [&](std::size_t at, std::size_t n) {
        return std::string(file.begin() + 0xe0 + static_cast<std::ptrdiff_t>(at),
                           file.begin() + 0xe0 + static_cast<std::ptrdiff_t>(at + n));
    };
    EXPECT_EQ(read("title.pcp", 1000), member(0, 797));
    EXPECT_EQ(read("SE\\TONE.WAV", 100), member(797, 44));
    EXPECT_EQ(read("data/walk.qvx", 10, 25), member(841 + 25, 5));
    EXPECT_EQ(pack::pack_lookup("bgm/jump.wav"), pack::Lookup::encrypted);
    EXPECT_EQ(read("bgm/jump.wav", 4), "-1") << "an encrypted member is left to the disk, which has none";
}

// A DPMX pack as the older writer lays it out: FF FF FF FF at bytes 16 to 19 of every
// entry, over the name's bytes 16 to 23, so a name of 16 bytes or more is cut and marked.
TEST_F(Pack, ReadsTheLayoutOfTheOlderWriter)
{
    Bytes b = from_hex(
        "44504d58 70000000 03000000 00000000"
        "7469746c652e706370000000 00000000 ffffffff 00000000 00000000 05000000"  // title.pcp
        "73652f746f6e652e77617600 00000000 ffffffff 00000000 05000000 04000000"  // se/tone.wav
        "615f6c6f6e675f6e616d65 5f68657265 ffffffff 00000000 09000000 04000000"  // a_long_name_here.wav, cut
        "5449544c45 544f4e45 4c4f4e47");
    ASSERT_EQ(b.size(), 0x70u + 13u);
    dir_.write("game.dpm", b);
    dir_.write("a_long_name_here.wav", bytes_of("DISK"));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
    EXPECT_EQ(pack::state().format, pack::PackFormat::dpmx);
    EXPECT_EQ(read("Title.pcp", 5), "TITLE");
    EXPECT_EQ(read("se/tone.wav", 4), "TONE");
    EXPECT_EQ(read("a_long_name_here.wav", 4), "DISK") << "neither runtime finds a cut name";
}

// ---- requests in the script's encoding ------------------------------------------------

TEST_F(Pack, ANonAsciiRequestFindsTheMemberStoredInUtf8)
{
    const std::string utf8 = "\xc3\xa9t\xc3\xa9/caf\xc3\xa9.pcp";  // "été/café.pcp"
    PackLayout l;
    l.dpm2 = true;
    dir_.write("game.dpm", build_pack({{utf8, bytes_of("CAFE")}}, l));
    ASSERT_EQ(pack::pack_open("game.dpm"), 0);
#if defined(_WIN32)
    // What a script hands over: the name in the process's ANSI code page.
    const wchar_t* wide = L"\u00e9t\u00e9/CAF\u00e9.pcp";
    char request[64] = {};
    BOOL lossy = FALSE;
    const UINT acp = GetACP();
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, wide, -1, request, sizeof request, nullptr, acp == CP_UTF8 ? nullptr : &lossy),
              0);
    if (lossy)
        GTEST_SKIP() << "code page " << acp << " has no e with an acute accent";
    EXPECT_NE(std::string(request), "\xc3\xa9t\xc3\xa9/CAF\xc3\xa9.pcp") << "code page " << acp << " is UTF-8 here";
#else
    const char* request = "\xc3\xa9t\xc3\xa9/CAF\xc3\xa9.pcp";
#endif
    char converted[64] = {};
    ASSERT_GT(pack::request_to_utf8(request, converted), 0);
    EXPECT_EQ(std::string(converted), "\xc3\xa9t\xc3\xa9/CAF\xc3\xa9.pcp");
    EXPECT_EQ(read(request, 4), "CAFE");
    // An ASCII request needs no conversion; one that does not fit is refused.
    char small[4];
    EXPECT_EQ(pack::request_to_utf8("abc", small), 3);
    EXPECT_EQ(pack::request_to_utf8("abcd", small), -1);
}

}  // namespace
}  // namespace quorvel::test
