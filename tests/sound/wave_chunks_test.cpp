// wave_chunks_test.cpp -- the chunk walk as zuvo_dsload meets it: hand-made WAVE files of
// every chunk arrangement, and files written by a real audio tool, each loaded plain and
// scrambled, from disk and from a pack. A file that loads gives the buffer description
// and contents it should; one that does not reports status 1 and creates nothing.
#include "sound_fixture.h"

#include <fstream>
#include <map>

#include "sound/wave.h"
#include "sound/wave_scramble.h"
#include "support/pack_writer.h"

namespace quorvel::test {
namespace {

using Results = std::vector<std::int32_t>;

// Channels, samples per second and bits per sample, in that order: kStereo16 has to come out as
// 22050 * 2 channels * 2 bytes = 88200 bytes per second.
const PcmShape kMono8{1, 11025, 8};
const PcmShape kStereo16{2, 22050, 16};

WaveBytes fmt(const PcmShape& s, std::size_t bytes = 16) { return pcm_format(s, bytes); }
// Counts up from 0x40, so samples8(5) equals the first five bytes of samples8(10). Where a case
// holds both, it is the length that tells which chunk was taken.
WaveBytes samples8(std::size_t n) { return counting_bytes(n, 0x40); }

// Works on its own copy and stores v low byte first, as RIFF fields are stored: 0xFFFE becomes FE
// FF. Both at and at + 1 must lie inside b, so writing cbSize at offset 16 needs a format of at
// least 18 bytes.
WaveBytes with_u16(WaveBytes b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
}

// Shortens the delivered bytes but leaves the sizes written in the headers alone, which is how a
// truncated file looks to the walk. drop must not exceed the size, since the subtraction is
// unsigned.
WaveBytes cut(WaveBytes b, std::size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

// One file and what loading it should give. The name is also the key into the table of refused
// cases and part of the test name, so it must be unique and hold nothing but letters, digits and
// underscores.
struct WalkCase {
    std::string name;
    WaveBytes file;
    std::string format;  // the format as the buffer description hands it over; "" when refused
    WaveBytes samples;   // what the buffer holds afterwards
};

// Format tag, channels, samples per second, bytes per second, block size, bits per sample and
// cbSize, as the log prints them.
const std::string kMono8Format = "1,1,11025,11025,1,8,0";

std::vector<WalkCase> walk_cases()
{
    const WaveBytes s10 = samples8(10);
    const WaveBytes s5 = samples8(5);
    const WaveBytes list = {'I', 'N', 'F', 'O', 'a', 'b', 'c', 'd'};
    std::vector<WalkCase> c;
    // The layout the offsets below build on: a 12-byte RIFF header, then 8 + 16 bytes of format,
    // then the 8-byte data header, so the samples start at 44 and the file is 54 bytes long.
    c.push_back({"plain", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}), kMono8Format, s10});
    c.push_back({"stereo_16", riff_wave({{"fmt ", fmt(kStereo16)}, {"data", counting_bytes(64)}}),
                 "1,2,22050,88200,4,16,0", counting_bytes(64)});
    c.push_back({"format_of_18_bytes_in_place", riff_wave({{"fmt ", fmt(kMono8, 18)}, {"data", s10}}), kMono8Format, s10});
    // Fourteen bytes end just after the block size. The bits per sample would sit at offset 14, so
    // they are expected as 0 and not as 8.
    c.push_back({"format_of_14_bytes", riff_wave({{"fmt ", fmt(kMono8, 14)}, {"data", s10}}), "1,1,11025,11025,1,0,0", s10});
    // The 17th byte would be half of cbSize: the copy's cbSize is 0 all the same.
    WaveBytes f17 = fmt(kMono8, 17);
    f17[16] = 8;
    c.push_back({"format_of_17_bytes", riff_wave({{"fmt ", f17}, {"data", s10}}), kMono8Format, s10});
    // One byte less than the shortest accepted format; the block size is cut in half.
    c.push_back({"format_of_13_bytes", riff_wave({{"fmt ", fmt(kMono8, 13)}, {"data", s10}}), "", {}});
    c.push_back({"format_after_data", riff_wave({{"data", s10}, {"fmt ", fmt(kMono8)}}), kMono8Format, s10});
    // The last LIST lies behind the chunk that completes the pair, so the walk has no need to
    // reach it.
    c.push_back({"other_chunks_before_between_after",
                 riff_wave({{"LIST", list}, {"fmt ", fmt(kMono8)}, {"fact", {1, 0, 0, 0}}, {"data", s10}, {"LIST", list}}),
                 kMono8Format, s10});
    // The three bytes take 8 + 3 + 1 = 12 with header and pad, which puts the format at 24.
    c.push_back({"odd_chunk_and_its_pad_byte", riff_wave({{"junk", {1, 2, 3}}, {"fmt ", fmt(kMono8)}, {"data", s10}}),
                 kMono8Format, s10});
    // The format now starts at 23, but the walk still steps to 24. It reads 'm', 't', ' ', 16 as
    // the id and 0, 0, 0, 1 as the size, which is 0x01000000 and leads past the end, so no format
    // is found.
    c.push_back({"odd_chunk_without_its_pad_byte",
                 riff_wave({{"junk", {1, 2, 3}, {}, false}, {"fmt ", fmt(kMono8)}, {"data", s10}}), "", {}});
    // The pad byte is stepped over but is not a sample: the buffer must get 5 bytes, not 6.
    c.push_back({"odd_data_then_pad_then_more", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s5}, {"LIST", list}}),
                 kMono8Format, s5});
    c.push_back({"odd_data_before_format", riff_wave({{"data", s5}, {"fmt ", fmt(kMono8)}}), kMono8Format, s5});
    // The first format decides. The good one behind it does not rescue the file.
    c.push_back({"first_format_of_12_bytes", riff_wave({{"fmt ", fmt(kMono8, 12)}, {"fmt ", fmt(kMono8)}, {"data", s10}}),
                 "", {}});
    // Once a format is taken, a later one is not even checked for size: 4 bytes would be refused
    // if it came first.
    c.push_back({"later_format_ignored_whatever_its_size",
                 riff_wave({{"fmt ", fmt(kMono8)}, {"fmt ", fmt(kStereo16)}, {"fmt ", fmt(kMono8, 4)}, {"data", s10}}),
                 kMono8Format, s10});
    // An empty data chunk does not count as the samples, so the walk must go on to the next one
    // instead of completing the pair here.
    c.push_back({"empty_data_then_another", riff_wave({{"fmt ", fmt(kMono8)}, {"data", {}}, {"data", s5}}), kMono8Format, s5});
    c.push_back({"empty_data_before_format_then_another",
                 riff_wave({{"data", {}}, {"fmt ", fmt(kMono8)}, {"LIST", list}, {"data", s10}}), kMono8Format, s10});
    // The format comes last, so both data chunks are seen before the pair is complete, and the
    // first non-empty one has to win.
    c.push_back({"later_data_never_replaces_taken",
                 riff_wave({{"data", s10}, {"data", s5}, {"fmt ", fmt(kMono8)}}), kMono8Format, s10});
    c.push_back({"only_empty_data", riff_wave({{"fmt ", fmt(kMono8)}, {"data", {}}}), "", {}});
    c.push_back({"no_data", riff_wave({{"fmt ", fmt(kMono8)}, {"LIST", list}}), "", {}});
    c.push_back({"no_format", riff_wave({{"data", s10}, {"LIST", list}}), "", {}});
    // 'X' | ('X' << 8) is 0x5858 and overwrites the first two id bytes, giving "XXFF". The next
    // case does the same to the form type at offset 8.
    c.push_back({"not_riff", with_u16(riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}), 0, 'X' | ('X' << 8)), "", {}});
    c.push_back({"not_wave", with_u16(riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}), 8, 'X' | ('X' << 8)), "", {}});
    // Eleven bytes, one short of the 12-byte header. The RIFF id is whole, so the walk blames the
    // missing form type and not the id.
    c.push_back({"too_short_for_a_header", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, "", {}});
    // The RIFF size counts from offset 8, so 0 puts the end at 8, ahead of the first chunk at 12.
    c.push_back({"riff_size_zero", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}, 0), "", {}});
    // The pair is complete only when the data of the chunk that completes it starts before
    // the RIFF end; the samples themselves may run past it.
    c.push_back({"riff_end_at_the_data", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}, 4 + 24 + 8), "", {}});
    // The end is 8 + 37 = 45, one byte past the start of the samples at 44, and all ten samples
    // are still expected. With 36 in the case above, the end is exactly 44 and the file is
    // refused.
    c.push_back({"riff_end_inside_the_data", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}, 4 + 24 + 9),
                 kMono8Format, s10});
    c.push_back({"riff_size_beyond_the_file", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10}}, 0xFFFFFFF0u),
                 kMono8Format, s10});
    // Sizes that reach past the delivered bytes are cut to them.
    c.push_back({"data_size_beyond_the_file", riff_wave({{"fmt ", fmt(kMono8)}, {"data", s10, 0x7FFFFFF0u}}),
                 kMono8Format, s10});
    // The header claims 100 bytes but the file holds 16 after it. That is enough for a format, so
    // the file loads.
    c.push_back({"format_cut_by_the_file_end", riff_wave({{"data", s10}, {"fmt ", fmt(kMono8), 100u}}), kMono8Format, s10});
    // Dropping 4 of the 16 format bytes leaves 12, below the 14 a format needs.
    c.push_back({"format_cut_below_14_bytes", cut(riff_wave({{"data", s10}, {"fmt ", fmt(kMono8)}}), 4), "", {}});
    // The data chunk takes 8 + 10 = 18 bytes. Dropping 14 leaves its four id bytes without a size,
    // so there is no whole header to read.
    c.push_back({"header_cut_by_the_file_end", cut(riff_wave({{"fmt ", fmt(kMono8)}, {"LIST", list}, {"data", s10}}), 14),
                 "", {}});
    // A chunk size near 2^32 must not move the walk backwards (on 32 bits it would wrap
    // onto the same chunk again and again).
    c.push_back({"chunk_size_near_2_to_32", riff_wave({{"junk", {}, 0xFFFFFFF8u}, {"fmt ", fmt(kMono8)}, {"data", s10}}),
                 "", {}});
    // Format-specific bytes: in place when the chunk holds them; a PCM format's cbSize
    // means nothing and is set to 0 when the chunk does not; any other format is refused.
    c.push_back({"pcm_claiming_bytes_it_lacks", riff_wave({{"fmt ", with_u16(fmt(kMono8, 18), 16, 22)}, {"data", s10}}),
                 kMono8Format, s10});
    // Tag 3 is IEEE float. A cbSize of 22 needs 18 + 22 = 40 bytes and the chunk has 18; for a tag
    // other than PCM the claim is not reset to 0.
    c.push_back({"float_claiming_bytes_it_lacks",
                 riff_wave({{"fmt ", with_u16(with_u16(fmt(kMono8, 18), 0, 3), 16, 22)}, {"data", s10}}), "", {}});
    // Tag 0xFFFE is WAVE_FORMAT_EXTENSIBLE, and 40 bytes are exactly the 18 of the base format
    // plus the 22 that cbSize announces.
    c.push_back({"extensible_in_place",
                 riff_wave({{"fmt ", with_u16(with_u16(fmt(kMono8, 40), 0, 0xFFFE), 16, 22)}, {"data", s10}}),
                 "65534,1,11025,11025,1,8,22+22", s10});
    // The format stands last so that the cut hits its extension: 39 of the 40 bytes remain.
    c.push_back({"extension_cut_by_the_file_end",
                 cut(riff_wave({{"data", s10}, {"fmt ", with_u16(with_u16(fmt(kMono8, 40), 0, 0xFFFE), 16, 22)}}), 1),
                 "", {}});
    return c;
}

// Runs the walk alone, without a sound device, and checks the reason it gives for each case.
TEST(WaveWalk, SaysWhatItCameTo)
{
    using sound::WalkStatus;
    // Keyed by case name; a case not listed here is expected to be found. Renaming or adding a
    // refused case therefore means changing this table as well.
    const std::map<std::string, WalkStatus> refused = {
        {"format_of_13_bytes", WalkStatus::short_format},
        {"first_format_of_12_bytes", WalkStatus::short_format},
        {"format_cut_below_14_bytes", WalkStatus::short_format},
        {"odd_chunk_without_its_pad_byte", WalkStatus::no_format},
        {"only_empty_data", WalkStatus::no_data},
        {"no_data", WalkStatus::no_data},
        {"no_format", WalkStatus::no_format},
        {"not_riff", WalkStatus::not_riff},
        {"not_wave", WalkStatus::not_wave},
        {"too_short_for_a_header", WalkStatus::not_wave},
        {"riff_size_zero", WalkStatus::no_format},
        {"riff_end_at_the_data", WalkStatus::data_at_end},
        {"header_cut_by_the_file_end", WalkStatus::header_cut},
        {"chunk_size_near_2_to_32", WalkStatus::no_format},
        // The walk finds these; the buffer description refuses their formats.
        {"float_claiming_bytes_it_lacks", WalkStatus::found},
        {"extension_cut_by_the_file_end", WalkStatus::found},
    };
    for (const WalkCase& c : walk_cases()) {
        sound::WaveChunks chunks;
        const WalkStatus got = sound::walk_chunks(c.file, chunks);
        const auto it = refused.find(c.name);
        const WalkStatus want = it != refused.end() ? it->second : WalkStatus::found;
        // Compares names and not enum values, so that a failure prints the status in words.
        EXPECT_STREQ(sound::walk_status_name(got), sound::walk_status_name(want)) << c.name;
        EXPECT_EQ(sound::dsfindchunks(c.file, chunks), got == WalkStatus::found) << c.name;
        // Keeps the two tables in step: a case with an empty format must be listed above, even if
        // the walk itself finds its chunks.
        if (it == refused.end()) {
            EXPECT_FALSE(c.format.empty()) << c.name << ": a case that loads";
        }
    }
    sound::WaveChunks chunks;
    // Seven bytes do not hold the id and size together, and that counts as not RIFF although the
    // id is there. Compare the 11-byte case, which gives not_wave.
    EXPECT_EQ(sound::walk_chunks(WaveBytes{'R', 'I', 'F', 'F', 4, 0, 0}, chunks), WalkStatus::not_riff);
}

// Records each visited chunk as id@offset:size:role and compares the whole trail. Offsets are
// those of the chunk headers, e.g. junk at 80 takes 8 + 3 + 1 bytes, so the next header is at 92.
// The last LIST must not appear, because the data at 92 completes the pair.
TEST(WaveWalk, ShowsEveryChunkItReadsUpToTheOneThatCompletesThePair)
{
    const WaveBytes list = {'I', 'N', 'F', 'O'};
    const WaveBytes file = riff_wave({{"LIST", list},
                                      {"data", {}},
                                      {"fmt ", pcm_format(kMono8)},
                                      {"fmt ", pcm_format(kStereo16)},
                                      {"junk", {1, 2, 3}},
                                      {"data", samples8(5)},
                                      {"LIST", list}});
    std::string seen;
    sound::WaveChunks chunks;
    const auto status = sound::walk_chunks(
        file, chunks,
        [](void* context, const sound::ChunkVisit& c) noexcept {
            // Indexed by the numeric value of the role, so the order must match the enumerators of
            // ChunkVisit's role.
            static const char* const kRoles[] = {"format", "samples", "ignored", "skipped"};
            *static_cast<std::string*>(context) += std::string(reinterpret_cast<const char*>(c.id), 4) + "@" +
                                                   std::to_string(c.at) + ":" + std::to_string(c.size) + ":" +
                                                   kRoles[static_cast<int>(c.role)] + " ";
        },
        &seen);
    EXPECT_EQ(status, sound::WalkStatus::found);
    EXPECT_EQ(seen, "LIST@12:4:skipped data@24:0:samples fmt @32:16:format fmt @56:16:ignored junk@80:3:skipped "
                    "data@92:5:samples ");
    // Comparing addresses shows that the view points into the file itself and is not a copy:
    // header at 92 plus 8 is 100.
    EXPECT_EQ(chunks.samples.data(), file.data() + 100);
    EXPECT_EQ(chunks.samples.size(), 5u);
}

enum class Source { Disk, DiskScrambled, Pack, PackScrambled };

std::string source_name(Source s)
{
    switch (s) {
    case Source::Disk: return "disk";
    case Source::DiskScrambled: return "disk_scrambled";
    case Source::Pack: return "pack";
    case Source::PackScrambled: return "pack_scrambled";
    }
    return "";
}

// Crosses the walk cases with the four sources, so that the outcome of a file cannot depend on how
// it was delivered.
class WalkChunks : public SoundTest, public testing::WithParamInterface<std::tuple<WalkCase, Source>> {
protected:
    // Writes the file where the source says and returns the call that loads it into slot 0.
    std::string place(const WaveBytes& plain, Source where)
    {
        // The expected result is the same either way; scrambling changes nothing but the stored
        // bytes.
        const bool scrambled = where == Source::DiskScrambled || where == Source::PackScrambled;
        const WaveBytes bytes = scrambled ? scramble(plain) : plain;
        if (where == Source::Pack || where == Source::PackScrambled) {
            // Another entry stands first, so the load has to find the wave by its name and not by
            // being the first in the pack.
            dir().write("all.dpm", build_pack({{"other.bin", {1, 2, 3}}, {"snd/walk.wav", bytes}}));
            // The size argument is a fixed 1000 here, whatever the entry's length, and the
            // expected buffer size still comes from the data chunk.
            return "zuvo_dsload \"snd/walk.wav\" 1000 0 \"all.dpm,0\"";
        }
        dir().write("walk.wav", bytes);
        // The size is that of the bytes as written, so a scrambled file counts its four leading
        // mark bytes too.
        return "zuvo_dsload \"walk.wav\" " + std::to_string(bytes.size()) + " 0 \"\"";
    }
};

// A good file gives 0 and one create, lock and unlock. For ten mono samples the log reads
// create_buffer with size 10, lock 0 10 0, unlock 10 0. A refused file gives -1.
TEST_P(WalkChunks, LoadsTheSamplesWithTheirFormatOrNothing)
{
    const auto& [c, where] = GetParam();
    open_with({});
    const bool loads = !c.format.empty();
    EXPECT_EQ(run(place(c.file, where)), Results{loads ? 0 : -1});
    if (loads) {
        EXPECT_EQ(script().log(), "d1.create_buffer 20 0x181e0 " + std::to_string(c.samples.size()) + " 0 " + c.format +
                                      " -> b1; b1.lock 0 " + std::to_string(c.samples.size()) + " 0; b1.unlock " +
                                      std::to_string(c.samples.size()) + " 0");
        EXPECT_EQ(script().contents(1), c.samples);
    } else {
        // An empty log means that the file was refused before any buffer was created, so there is
        // none to release.
        EXPECT_EQ(script().log(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sound, WalkChunks,
                         testing::Combine(testing::ValuesIn(walk_cases()),
                                          testing::Values(Source::Disk, Source::DiskScrambled, Source::Pack,
                                                          Source::PackScrambled)),
                         [](const auto& i) {
                             return std::get<0>(i.param).name + "_" + source_name(std::get<1>(i.param));
                         });

// The walk's views never leave the stream it is given, whatever its bytes (an exact-size
// copy, so that the sanitizers see any read past it).
TEST(WaveChunks, ViewsLieWithinTheStream)
{
    for (const WalkCase& c : walk_cases()) {
        const WaveBytes stream = c.file;
        sound::WaveChunks found;
        const bool ok = sound::dsfindchunks(stream, found);
        // These two have an empty format because the buffer description refuses them later; the
        // walk alone still succeeds.
        EXPECT_EQ(ok, !c.format.empty() || c.name == "float_claiming_bytes_it_lacks" ||
                          c.name == "extension_cut_by_the_file_end")
            << c.name;
        // Checked even when the walk failed, since it may have filled one view before giving up. A
        // view may end exactly at the end of the stream, hence the LE below.
        for (const auto view : {found.format, found.samples})
            if (!view.empty()) {
                EXPECT_GE(view.data(), stream.data()) << c.name;
                EXPECT_LE(view.data() + view.size(), stream.data() + stream.size()) << c.name;
            }
    }
}

TEST(WaveChunks, ScrambledFormsOfShortAndLongStreamsReadAsTheirPlainForms)
{
    // The lengths sit on both sides of 64 and 128, because a byte is paired with the one 64 places
    // further on.
    for (const std::size_t n : {0u, 3u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u}) {
        const WaveBytes plain = counting_bytes(n, 7);
        WaveBytes file = scramble(plain);
        // Up to 64 bytes there is no partner 64 places on, so the scrambled bytes equal the plain
        // ones. At 65 there is one pair. The first four bytes are the mark and are left out of the
        // comparison.
        if (n > 64) {
            EXPECT_NE(WaveBytes(file.begin() + 4, file.end()), plain) << n;
        }
        const auto stream = sound::unscramble(file);
        EXPECT_EQ(WaveBytes(stream.begin(), stream.end()), plain) << n;
    }
    // One byte short of the four-byte mark, so it has to come back at its full length as plain
    // data.
    WaveBytes not_scrambled = {'Z', 'U', 'V'};
    EXPECT_EQ(sound::unscramble(not_scrambled).size(), 3u);
    // The bytes themselves: a stream of 70 bytes has six pairs (2 XOR 66 is 64, and so on);
    // the bytes without a partner stay as they are.
    const WaveBytes file = scramble(counting_bytes(70, 2));
    EXPECT_EQ(WaveBytes(file.begin(), file.begin() + 12), (WaveBytes{'Z', 'U', 'V', 'O', 64, 64, 64, 64, 64, 64, 8, 9}));
    // File offset 68 is stream offset 64. The second byte of a pair is stored unchanged, which is
    // what lets the first be recovered: 64 XOR 66 is 2 again.
    EXPECT_EQ(WaveBytes(file.begin() + 68, file.end()), counting_bytes(6, 66));
    // The 70 bytes need 74 with the mark, and this has room for 73.
    WaveBytes small(4 + 69);
    EXPECT_EQ(sound::scramble(counting_bytes(70), small), 0u) << "an output too small for it";
}

// Files written by a real audio tool (sox, at build time), each with the raw samples it
// wrote beside it.
struct RealFile {
    const char* name;
    const char* format;
};

// The derived fields follow from the name: 48000 samples of 2 * 3 bytes are 288000 bytes per
// second. The 24-bit file is expected in the extensible form, with tag 65534.
const RealFile kRealFiles[] = {
    {"u8_mono_22050", "1,1,22050,22050,1,8,0"},
    {"u8_stereo_8000", "1,2,8000,16000,2,8,0"},
    {"s16_mono_11025", "1,1,11025,22050,2,16,0"},
    {"s16_stereo_44100", "1,2,44100,176400,4,16,0"},
    {"f32_mono_32000", "3,1,32000,128000,4,32,0"},
    {"s24_stereo_48000", "65534,2,48000,288000,6,24,22+22"},
};

class RealWaveFiles : public SoundTest, public testing::WithParamInterface<std::tuple<RealFile, bool>> {};

// Loads the same bytes from disk into slot 0 and from a pack into slot 1, and compares both
// buffers with the raw samples, which are not taken from the wave file by the code under test.
TEST_P(RealWaveFiles, LoadTheirSamplesPlainAndScrambledFromDiskAndPack)
{
#ifndef QV_WAVE_DIR
    GTEST_SKIP() << "no sample files: sox was not found when the build was configured";
#else
    const auto& [file, scrambled] = GetParam();
    const std::string base = std::string(QV_WAVE_DIR) + "/" + file.name;
    WaveBytes wav = read_file_bytes(base + ".wav");
    const WaveBytes raw = read_file_bytes(base + ".raw");
    if (scrambled)
        wav = scramble(wav);
    dir().write("real.wav", wav);
    dir().write("real.dpm", build_pack({{"real.wav", wav}}));
    open_with({});
    // Taken after scrambling, so that it matches the bytes actually written.
    const std::string size = std::to_string(wav.size());
    EXPECT_EQ(run("zuvo_dsload \"real.wav\" " + size + " 0 \"\"; zuvo_dsload \"real.wav\" " + size + " 1 \"real.dpm,0\""),
              (Results{0, 0}));
    // Both loads must describe their buffer identically; the log differs just in the buffer name,
    // b1 and then b2.
    const std::string desc = "d1.create_buffer 20 0x181e0 " + std::to_string(raw.size()) + " 0 " + file.format;
    EXPECT_EQ(script().log(), desc + " -> b1; b1.lock 0 " + std::to_string(raw.size()) + " 0; b1.unlock " +
                                  std::to_string(raw.size()) + " 0; " + desc + " -> b2; b2.lock 0 " +
                                  std::to_string(raw.size()) + " 0; b2.unlock " + std::to_string(raw.size()) + " 0");
    EXPECT_EQ(script().contents(1), raw);
    EXPECT_EQ(script().contents(2), raw);
#endif
}

INSTANTIATE_TEST_SUITE_P(Sound, RealWaveFiles, testing::Combine(testing::ValuesIn(kRealFiles), testing::Bool()),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_scrambled" : "");
                         });

}  // namespace
}  // namespace quorvel::test
