// built_game_test.cpp -- the pack behind a built game: the marker's form, the search of an
// executable's sections, the stand-in cipher's checks, and reads through the runtime's
// reader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "common/trace.h"
#include "pack/built_game.h"
#include "pack/host_reader.h"
#include "pack/pack_writer.h"
#include "pack_fixture.h"
#include "support/pack_writer.h"

namespace quorvel::test {
namespace {

void put_u16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put_u16(b, at, v & 0xFFFFu);
    put_u16(b, at + 2, v >> 16);
}

// The runtime's template, as an unbuilt runtime holds it.
Bytes unbuilt_marker()
{
    Bytes m(pack::kMarkerBytes, 0);
    std::memcpy(m.data(), "HSPHED~~", 8);
    std::memcpy(m.data() + 9, "_1_________2_________3______", 28);
    return m;
}

// The marker as the exe builder patches it for a pack at `pack_offset` with key `key`.
Bytes built_marker(std::int64_t pack_offset, std::int32_t key)
{
    Bytes m = unbuilt_marker();
    std::fill(m.begin(), m.begin() + 36, 0);
    char text[24];
    std::snprintf(text, sizeof text, "%5lld", static_cast<long long>(pack_offset - 65536));
    std::memcpy(m.data() + 9, text, std::strlen(text));
    m[19] = 'x', put_u16(m, 20, 640);
    m[22] = 'y', put_u16(m, 23, 480);
    m[25] = 'd';
    m[28] = 's', put_u16(m, 29, 0x2BBB);
    m[31] = 'k', put_u32(m, 32, static_cast<std::uint32_t>(key));
    return m;
}

// ---- the marker's form -----------------------------------------------------------------

struct MarkerCase {
    const char* name;
    void (*change)(Bytes&);
    bool read;
    std::int64_t offset;
};

const MarkerCase kMarkers[] = {
    {"as_built", [](Bytes&) {}, true, 1131453},
    {"unbuilt_template", [](Bytes& m) { m = unbuilt_marker(); }, false, 0},
    {"blanks_before_a_short_text", [](Bytes& m) { std::memcpy(m.data() + 9, "   12\0\0\0", 8); }, true, 65548},
    {"negative_text", [](Bytes& m) { std::memcpy(m.data() + 9, "-65536\0\0", 8); }, true, 0},
    {"text_without_digits", [](Bytes& m) { std::memcpy(m.data() + 9, "    -\0\0\0", 8); }, false, 0},
    {"text_filling_the_field", [](Bytes& m) { std::memcpy(m.data() + 9, "12345678", 8); }, false, 0},
    {"bytes_after_the_text", [](Bytes& m) { std::memcpy(m.data() + 9, "1065917\0", 8), m[15] = 0, m[16] = 'x'; },
     false, 0},
    {"a_letter_inside_the_text", [](Bytes& m) { m[11] = 'a'; }, false, 0},
    {"full_screen_mode", [](Bytes& m) { m[17] = 'f'; }, true, 1131453},
    {"unknown_mode", [](Bytes& m) { m[17] = 'q'; }, false, 0},
    {"a_leading_byte_set", [](Bytes& m) { m[3] = 'H'; }, false, 0},
    {"key_letter_missing", [](Bytes& m) { m[31] = 'K'; }, false, 0},
    {"closing_underscore_missing", [](Bytes& m) { m[36] = 0; }, false, 0},
    {"closing_nul_missing", [](Bytes& m) { m[37] = '_'; }, false, 0},
};

class Marker : public testing::TestWithParam<MarkerCase> {};

TEST_P(Marker, IsReadOnlyInThePatchedForm)
{
    const MarkerCase& c = GetParam();
    Bytes m = built_marker(1131453, 146);
    c.change(m);
    pack::GameMarker got;
    ASSERT_EQ(pack::read_game_marker(std::span<const std::uint8_t, pack::kMarkerBytes>(m.data(), m.size()), got),
              c.read);
    if (c.read) {
        EXPECT_EQ(got.pack_offset, c.offset);
        EXPECT_EQ(got.key, 146);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltGame, Marker, testing::ValuesIn(kMarkers),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- searching an executable -------------------------------------------------------------

// A small PE file: headers, a code section, a writable data section holding `marker` at
// `marker_at`, a stretch that follows the sections (a symbol table in a real runtime),
// then `tail` (the pack) at `pack_at`.
struct Exe {
    std::size_t data_bytes = 4096;
    std::size_t marker_at = 256;
    std::uint32_t data_flags = 0xC0000040u;  // initialized, readable, writable
    std::size_t pack_at = 0x4000 + 4096 + 3000;
};

constexpr std::size_t kPe = 0x80, kSections = kPe + 24 + 0xE0, kCode = 0x400, kCodeBytes = 0x1000;

Bytes build_exe(const Exe& e, const Bytes& marker, const Bytes& tail)
{
    const std::size_t data_start = kCode + kCodeBytes;
    Bytes b(std::max(e.pack_at, data_start + e.data_bytes), 0xCC);
    std::fill(b.begin(), b.begin() + kCode, 0);
    b[0] = 'M', b[1] = 'Z';
    put_u32(b, 0x3C, kPe);
    std::memcpy(b.data() + kPe, "PE\0\0", 4);
    put_u16(b, kPe + 4, 0x14C);
    put_u16(b, kPe + 6, 2);
    put_u16(b, kPe + 20, 0xE0);
    const auto section = [&](std::size_t i, const char* name, std::size_t start, std::size_t bytes, std::uint32_t flags) {
        const std::size_t at = kSections + 40 * i;
        std::memcpy(b.data() + at, name, std::strlen(name));
        put_u32(b, at + 8, static_cast<std::uint32_t>(bytes));
        put_u32(b, at + 16, static_cast<std::uint32_t>(bytes));
        put_u32(b, at + 20, static_cast<std::uint32_t>(start));
        put_u32(b, at + 36, flags);
    };
    section(0, ".text", kCode, kCodeBytes, 0x60000020u);
    section(1, ".data", data_start, e.data_bytes, e.data_flags);
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(data_start),
              b.begin() + static_cast<std::ptrdiff_t>(data_start + e.data_bytes), 0);
    if (!marker.empty())
        std::copy(marker.begin(), marker.end(), b.begin() + static_cast<std::ptrdiff_t>(data_start + e.marker_at));
    b.resize(e.pack_at);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

class MemorySource final : public pack::ByteSource {
public:
    explicit MemorySource(const Bytes& b) : b_(b) {}
    std::int64_t size() noexcept override { return static_cast<std::int64_t>(b_.size()); }
    std::size_t read_at(std::int64_t pos, std::span<std::uint8_t> into) noexcept override
    {
        if (pos < 0 || static_cast<std::size_t>(pos) >= b_.size())
            return 0;
        const std::size_t n = std::min(into.size(), b_.size() - static_cast<std::size_t>(pos));
        std::memcpy(into.data(), b_.data() + pos, n);
        reach_ = std::max(reach_, static_cast<std::size_t>(pos) + n);
        return n;
    }
    const Bytes& b_;
    std::size_t reach_ = 0;
};

const Bytes kPackHead = bytes_of("DPM2 and the rest of a pack");

struct SearchCase {
    const char* name;
    Exe exe;
    // Builds the file from the layout; the marker records `pack_at` unless changed.
    Bytes (*make)(const Exe&);
    pack::GameSearch want;
};

Bytes exe_as_built(const Exe& e) { return build_exe(e, built_marker(static_cast<std::int64_t>(e.pack_at), 146), kPackHead); }

const SearchCase kSearches[] = {
    {"built", {}, exe_as_built, pack::GameSearch::found},
    {"unbuilt_runtime", {}, [](const Exe& e) { return build_exe(e, unbuilt_marker(), {}); }, pack::GameSearch::no_marker},
    {"marker_across_two_chunks", {.data_bytes = 200000, .marker_at = 65536 - 17, .pack_at = 300000}, exe_as_built,
     pack::GameSearch::found},
    {"marker_at_the_sections_last_bytes", {.data_bytes = 4096, .marker_at = 4096 - 38}, exe_as_built,
     pack::GameSearch::found},
    {"marker_in_a_section_that_is_not_writable", {.data_flags = 0x40000040u}, exe_as_built,
     pack::GameSearch::no_marker},
    {"marker_only_behind_the_sections",
     {},
     [](const Exe& e) {
         Bytes tail = kPackHead;
         const Bytes inner = built_marker(static_cast<std::int64_t>(e.pack_at), 146);
         tail.insert(tail.end(), inner.begin(), inner.end());
         return build_exe(e, {}, tail);
     },
     pack::GameSearch::no_marker},
    {"no_magic_where_the_marker_points",
     {},
     [](const Exe& e) { return build_exe(e, built_marker(static_cast<std::int64_t>(e.pack_at), 146), bytes_of("MZ..")); },
     pack::GameSearch::no_pack_there},
    {"position_past_the_end_of_the_file",
     {},
     [](const Exe& e) { return build_exe(e, built_marker(std::int64_t{1} << 23, 146), kPackHead); },
     pack::GameSearch::no_pack_there},
    {"position_before_the_file",
     {},
     [](const Exe& e) {
         Bytes m = built_marker(0, 146);
         std::memcpy(m.data() + 9, "-99999\0", 7);
         return build_exe(e, m, kPackHead);
     },
     pack::GameSearch::no_pack_there},
    {"pack_at_the_end_of_the_sections_is_not_taken",
     {.pack_at = kCode + kCodeBytes + 4096},
     [](const Exe& e) { return build_exe(e, built_marker(static_cast<std::int64_t>(e.pack_at) + 8, 146), kPackHead); },
     pack::GameSearch::no_pack_there},
    {"not_an_executable", {}, [](const Exe&) { return kPackHead; }, pack::GameSearch::not_executable},
    {"pe_header_outside_the_file",
     {},
     [](const Exe& e) {
         Bytes b = exe_as_built(e);
         put_u32(b, 0x3C, 0x7FFFFFF0u);
         return b;
     },
     pack::GameSearch::not_executable},
    {"section_table_outside_the_file",
     {},
     [](const Exe& e) {
         Bytes b = exe_as_built(e);
         put_u16(b, kPe + 20, 0xFFFF);
         b.resize(0x8000);
         return b;
     },
     pack::GameSearch::not_executable},
    {"section_claiming_more_than_the_file",
     {.data_bytes = 4096, .marker_at = 1000, .pack_at = 0x1400 + 4096},
     [](const Exe& e) {
         Bytes b = exe_as_built(e);
         put_u32(b, kSections + 40 + 16, 0x7FFFFFFFu);
         return b;
     },
     pack::GameSearch::found},
    {"section_starting_past_the_end",
     {},
     [](const Exe& e) {
         Bytes b = exe_as_built(e);
         put_u32(b, kSections + 40 + 20, 0x7FFFFFFFu);
         return b;
     },
     pack::GameSearch::no_marker},
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsThePackOnlyWhereABuiltGameRecordsIt)
{
    const SearchCase& c = GetParam();
    const Bytes file = c.make(c.exe);
    MemorySource source(file);
    pack::GameMarker got;
    ASSERT_EQ(pack::find_game_pack(source, got), c.want) << pack::game_search_name(pack::find_game_pack(source, got));
    EXPECT_LE(source.reach_, file.size());
    if (c.want == pack::GameSearch::found) {
        EXPECT_EQ(got.pack_offset, static_cast<std::int64_t>(c.exe.pack_at));
        EXPECT_EQ(got.key, 146);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltGame, Search, testing::ValuesIn(kSearches),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the stand-in cipher ------------------------------------------------------------------

TEST(StandIn, Crc32IsTheStandardOne)
{
    EXPECT_EQ(pack::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(pack::crc32(""), 0u);
    EXPECT_EQ(pack::crc32("sub/secret.bin"), 1587197558u);  // as a built game stores its key
}

struct StandInCase {
    const char* name;
    std::int32_t key;
    std::int32_t salt_minus_seed;
    std::int32_t reader_key;
    bool plain;
};

const StandInCase kStandIn[] = {
    {"crc_of_the_path", 1587197558, 146, 146, true},
    {"no_reader_key_no_salt_check", 1587197558, -1, 0, true},
    {"salt_of_another_key", 1587197558, 147, 146, false},
    {"literal_key", 5, 146, 146, false},
    {"not_encrypted", 0, 146, 146, false},
    {"crc_of_the_name_alone", static_cast<std::int32_t>(0x8C737748u), 146, 146, false},
};

class StandInMember : public testing::TestWithParam<StandInCase> {};

TEST_P(StandInMember, IsPlainOnlyWhereKeyAndSaltShowTheStandIn)
{
    const StandInCase& c = GetParam();
    pack::Dpm2Header h;
    h.seed = 3548351;
    h.salt = h.seed + c.salt_minus_seed;
    pack::Dpm2Entry e;
    e.flags = 3;
    e.key = c.key;
    EXPECT_EQ(pack::stand_in_member(h, c.reader_key, "sub/", "secret.bin", e), c.plain);
}

INSTANTIATE_TEST_SUITE_P(BuiltGame, StandInMember, testing::ValuesIn(kStandIn),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- a built game on disk -------------------------------------------------------------

// A DPM2 pack as the published exe builder leaves it: members, one of them encrypted
// with the stand-in (flag 2, the key the CRC-32 of its path, the salt seed + the key).
Bytes game_pack(std::int32_t reader_key, std::uint32_t secret_key)
{
    static const Bytes title = bytes_of("TITLE-PICTURE-BYTES"), secret = bytes_of("SECRET-0123456789");
    static const Bytes long_name = bytes_of("a member with a name of more than sixteen bytes");
    const pack::PackInput members[] = {{"title.pcp", title},
                                       {"sub/secret.bin", secret},
                                       {"a_long_member_name.bin", long_name}};
    const pack::Dpm2Options options{"game.dpm", true};
    Bytes b(pack::dpm2_pack_bytes(members, options));
    EXPECT_EQ(pack::write_dpm2_pack(members, options, b), pack::WriteStatus::ok);
    put_u32(b, 24, 3548351);
    put_u32(b, 28, static_cast<std::uint32_t>(3548351 + reader_key));
    const std::size_t entry = 32 + 32;  // the second member's entry
    put_u16(b, entry, b[entry] | pack::kDpm2Encrypted);
    put_u32(b, entry + 28, secret_key);
    return b;
}

class GameOnDisk : public Pack {
protected:
    void write_game(const char* name, std::uint32_t secret_key = 1587197558u, std::int32_t salt_key = 146)
    {
        Exe e;
        dir_.write(name, build_exe(e, built_marker(static_cast<std::int64_t>(e.pack_at), 146),
                                   game_pack(salt_key, secret_key)));
    }
};

TEST_F(GameOnDisk, OpensThePackTheExecutableRecordsAndReadsItsStandInMembers)
{
    write_game("renamed game.exe");
    std::filesystem::create_directory("sub");
    dir_.write("sub/secret.bin", bytes_of("DISK"));
    ASSERT_EQ(pack::pack_open("renamed game.exe"), 0);
    EXPECT_TRUE(pack::state().from_game);
    EXPECT_EQ(pack::state().reader_key, 146);
    EXPECT_EQ(read("title.pcp", 100), "TITLE-PICTURE-BYTES");
    EXPECT_EQ(read("SUB\\Secret.BIN", 100), "SECRET-0123456789");
    EXPECT_EQ(read("sub/secret.bin", 5, 7), "01234") << "from inside the member";
    EXPECT_EQ(read("sub/secret.bin", 100, 16), "9") << "ends at the member's last byte";
    EXPECT_EQ(read("a_long_member_name.bin", 100), "a member with a name of more than sixteen bytes");
}

TEST_F(GameOnDisk, AnOffsetWhereNoPackStartsFallsBackToTheRecordedOne)
{
    write_game("game.exe");
    ASSERT_EQ(pack::pack_open("game.exe,100"), 0);
    EXPECT_EQ(read("title.pcp", 5), "TITLE");
}

TEST_F(GameOnDisk, MembersOfAnotherCipherStayWithTheDisk)
{
    for (const auto& [why, key, salt_key] : {std::tuple{"a literal key", 5u, 146}, {"the salt of another key", 1587197558u, 147}}) {
        reset_all_state();
        write_game("game.exe", key, salt_key);
        std::filesystem::create_directories("sub");
        dir_.write("sub/secret.bin", bytes_of("DISK"));
        ASSERT_EQ(pack::pack_open("game.exe"), 0) << why;
        EXPECT_EQ(pack::pack_lookup("sub/secret.bin"), pack::Lookup::encrypted) << why;
        EXPECT_EQ(read("sub/secret.bin"), "DISK") << why;
        EXPECT_EQ(read("title.pcp", 5), "TITLE") << why;
    }
}

TEST_F(GameOnDisk, AnUnbuiltRuntimeOpensNothing)
{
    Exe e;
    dir_.write("hsp3.exe", build_exe(e, unbuilt_marker(), game_pack(146, 1587197558u)));
    const TempDir trace_dir;
    trace::configure((trace_dir.path() / "trace.txt").string().c_str());
    EXPECT_EQ(pack::pack_open("hsp3.exe"), -1);
    EXPECT_EQ(pack::state().is_open, 0);
    EXPECT_EQ(trace::reasons(), "hsp3.exe: not a built game (no pack position recorded in it)");
}

// ---- reading through the runtime ----------------------------------------------------------

// A runtime's reader over named byte strings. Like the real one, its read runs past the
// end of a file into what follows it (here: a run of '#'), so only the plug-in's clamp
// keeps a read inside the file.
std::map<std::string, std::string> g_host_files;
int g_host_reads = 0;

int host_size_fn(char* name)
{
    const auto it = g_host_files.find(name);
    return it == g_host_files.end() ? -1 : static_cast<int>(it->second.size());
}

int host_read_fn(char* name, void* buffer, int count, int offset)
{
    ++g_host_reads;
    const auto it = g_host_files.find(name);
    if (it == g_host_files.end())
        return -1;
    const std::string run_on = it->second + std::string(4096, '#');
    if (offset < 0 || static_cast<std::size_t>(offset) > run_on.size())
        return -1;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), run_on.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, run_on.data() + offset, n);
    return static_cast<int>(n);
}

class HostReader : public Pack {
protected:
    void SetUp() override
    {
        Pack::SetUp();
        g_host_files = {{"title.pcp", "HOST-TITLE"}, {"sub/secret.bin", "HOST-SECRET"}};
        g_host_reads = 0;
        info_.version = 0x3700;
        info_.read = host_read_fn;
        info_.size = host_size_fn;
    }
    std::int32_t install() { return native_op("zuvo_dpmhost")(reinterpret_cast<QvSlot>(&info_), 0, 0, 0); }

    pack::HostInfo info_{};
};

TEST_F(HostReader, ServesWhatTheRuntimeHoldsClampedToItsSize)
{
    dir_.write("title.pcp", bytes_of("DISK"));
    ASSERT_EQ(install(), 0);
    EXPECT_EQ(read("title.pcp", 100), "HOST-TITLE") << "the clamp keeps the runtime's run-on out";
    EXPECT_EQ(read("sub/secret.bin", 3, 5), "SEC");
    EXPECT_EQ(read("sub/secret.bin", 100, 11), "") << "at the end";
    EXPECT_EQ(read("sub/secret.bin", 100, 12), "") << "past the end: the runtime is not asked";
    EXPECT_EQ(read("missing.pcp"), "-1") << "a failed size query is not there";
    EXPECT_EQ(g_host_reads, 2);
}

TEST_F(HostReader, APackTheScriptOpenedServesFirst)
{
    const Bytes p = build_pack({{"title.pcp", bytes_of("PACK-TITLE")}}, {.dpm2 = true});
    dir_.write("data.dpm", p);
    ASSERT_EQ(install(), 0);
    ASSERT_EQ(pack::pack_open("data.dpm"), 0);
    EXPECT_EQ(read("title.pcp"), "PACK-TITLE");
    EXPECT_EQ(read("sub/secret.bin"), "HOST-SECRET") << "what the pack lacks comes through the runtime";
}

TEST_F(HostReader, ARecordItDoesNotKnowLeavesThePluginsReader)
{
    dir_.write("title.pcp", bytes_of("DISK"));
    for (const std::int16_t version : {std::int16_t{0x2600}, std::int16_t{0x4000}, std::int16_t{-1}}) {
        info_.version = version;
        EXPECT_EQ(install(), -1) << version;
        EXPECT_EQ(read("title.pcp"), "DISK") << version;
    }
    info_.version = 0x3700;
    info_.size = nullptr;
    EXPECT_EQ(install(), -1);
    EXPECT_EQ(native_op("zuvo_dpmhost")(0, 0, 0, 0), -1) << "no record at all";
    EXPECT_EQ(read("title.pcp"), "DISK");
    EXPECT_EQ(g_host_reads, 0);
}

TEST_F(HostReader, TheTraceNamesTheReaderThatServedEachLoad)
{
    const TempDir trace_dir;
    trace::configure((trace_dir.path() / "trace.txt").string().c_str());
    dir_.write("data.dpm", build_pack({{"title.pcp", bytes_of("PACK-TITLE")}}, {.dpm2 = true}));
    ASSERT_EQ(install(), 0);
    std::ifstream written(trace_dir.path() / "trace.txt");
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "zuvo_dpmhost(runtime info): files are read through the runtime (its info record has version "
                    "3700.0)");
    ASSERT_EQ(pack::pack_open("data.dpm"), 0);
    const std::pair<const char*, const char*> loads[] = {
        {"title.pcp", "title.pcp: read from the pack data.dpm"},
        {"sub/secret.bin", "sub/secret.bin: not in the pack data.dpm (it holds 1 member), read through the runtime "
                           "instead; sub/secret.bin: read through the runtime (11 bytes)"},
        {"missing.pcp", "missing.pcp: not in the pack data.dpm (it holds 1 member), read through the runtime instead; "
                        "missing.pcp: the runtime has no file of that name (in its packs or on the disk)"},
    };
    for (const auto& [name, reasons] : loads) {
        trace::clear_reasons();
        read(name);
        EXPECT_EQ(trace::reasons(), reasons) << name;
    }
}

}  // namespace
}  // namespace quorvel::test
