// wave_commands.cpp -- qvtool wave scramble, unscramble and check.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "common/byte_cursor.h"
#include "sound/device.h"
#include "sound/wave.h"
#include "sound/wave_scramble.h"

namespace quorvel::qvtool {
namespace {

// Converts WAVE files to and from their scrambled form and reports, chunk by chunk, how the sound
// loader would take a file. Scramble and unscramble share one_to_one for the command line and the
// reading, then walk the plain stream: a refusal by the walk stops scramble but costs unscramble
// just a warning. Check works on two copies of the bytes, one unscrambled for the walk and its
// offsets, one left as read for the loader's own preparation, which decides the verdict. Offsets
// in messages count from the start of the file, so stream positions get the stream's base added.
// The table at the end hands the three commands out.
bool starts_scrambled(std::span<const std::uint8_t> file)
{
    return file.size() >= sizeof sound::kScrambleMagic &&
           std::memcmp(file.data(), sound::kScrambleMagic, sizeof sound::kScrambleMagic) == 0;
}

// The double quote goes to printable() as the character to escape, so an id that holds one cannot
// end the quoted text early; a zero byte in an id shows as \x00.
std::string chunk_id(const std::uint8_t (&id)[4]) { return "\"" + printable(id, '"') + "\""; }

const char* role_words(sound::ChunkRole r)
{
    switch (r) {
    case sound::ChunkRole::format: return "the format";
    case sound::ChunkRole::samples: return "the sample data";
    case sound::ChunkRole::ignored: return "ignored (one was taken before)";
    case sound::ChunkRole::skipped: return "skipped";
    }
    // Reached just for a value outside the cases above; the switch has no default, so a compiler
    // can point out a role added later without words.
    return "?";
}

// What the loader's walk does with a stream, chunk by chunk.
struct Walk {
    // In the order of the walk, with positions relative to the stream and not to the file;
    // walk_fault relies on the last entry being the chunk that stopped the walk.
    std::vector<sound::ChunkVisit> chunks;
    // Its spans point into the walked stream, so a Walk must not be used after that buffer is
    // gone.
    sound::WaveChunks found;
    sound::WalkStatus status = sound::WalkStatus::not_riff;
};

// Runs the loader's walk with a callback that records its visits. The lambda captures nothing and
// gets the Walk through the context pointer, as a plain callback needs.
Walk walk(std::span<const std::uint8_t> stream)
{
    Walk w;
    w.status = sound::walk_chunks(
        stream, w.found,
        [](void* context, const sound::ChunkVisit& c) noexcept {
            // The callback is noexcept, so an exception from push_back that left it would end the
            // program.
            try {
                static_cast<Walk*>(context)->chunks.push_back(c);
            } catch (...) {
                // Out of memory: the list of chunks only goes into the report.
            }
        },
        &w);
    return w;
}

// The end as the header declares it, whether or not the stream reaches that far: the size field at
// offset 4 leaves out the 8 bytes of "RIFF" and itself, so a size of 36 gives 44. The sum is 32
// bits wide and wraps for sizes within 8 of the top.
std::uint32_t riff_end(std::span<const std::uint8_t> stream)
{
    ByteCursor in(stream);
    in.seek(4);
    return in.u32le() + 8u;
}

// Why the walk refused the stream, as "offset <n>: <what>"; offsets count from
// byte 0 of the file, the stream starting at `base`.
std::string walk_fault(std::span<const std::uint8_t> stream, const Walk& w, std::size_t base)
{
    const auto off = [base](std::uint64_t at) { return "offset " + std::to_string(base + at) + ": "; };
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{riff_end(stream)}, stream.size());
    std::string what;
    switch (w.status) {
    case sound::WalkStatus::found: return "found";
    case sound::WalkStatus::not_riff: what = off(0) + "the stream does not begin with \"RIFF\" and its size"; break;
    case sound::WalkStatus::not_wave: what = off(8) + "no \"WAVE\" behind the RIFF size"; break;
    case sound::WalkStatus::short_format: {
        const sound::ChunkVisit& c = w.chunks.back();
        what = off(c.at) + "the first \"fmt \" chunk holds " + bytes_text(std::min<std::uint64_t>(c.size, c.delivered)) +
               ", fewer than the 14 of a format";
        break;
    }
    case sound::WalkStatus::header_cut: {
        std::uint64_t at = 12;
        if (!w.chunks.empty()) {
            const sound::ChunkVisit& c = w.chunks.back();
            at = c.at + 8 + std::uint64_t{c.size} + (c.size & 1u);
        }
        what = off(at) + "a chunk header is cut by the " +
               (end == stream.size() && riff_end(stream) > stream.size() ? std::string("end of the file")
                                                                        : std::string("RIFF end"));
        break;
    }
    case sound::WalkStatus::data_at_end:
        what = off(w.chunks.back().at) + "the chunk that completes format and sample data has its data at the RIFF end";
        break;
    case sound::WalkStatus::no_format:
        what = off(end) + "the walk reaches the end without a \"fmt \" chunk";
        break;
    case sound::WalkStatus::no_data:
        what = off(end) + "the walk reaches the end without a \"data\" chunk of non-zero size";
        break;
    }
    return what;
}

// The file's RIFF stream: unscrambled in place when the file is scrambled.
struct Stream {
    Bytes bytes;        // the file, unscrambled
    std::size_t base;   // where the stream starts in the file: 0, or 4 after "ZUVO"
    // Made anew at each call and not stored, so moving a Stream leaves no stale span inside it;
    // the result is valid as long as this object and its bytes are.
    std::span<const std::uint8_t> riff() const { return std::span(bytes).subspan(base); }
};

// Takes the file over and lets unscramble() work on it in place. The base comes from the
// difference in length, which holds because the stream runs to the end of the file: 1044 bytes
// with a stream of 1040 give base 4, a plain file gives 0.
Stream open_stream(Bytes file)
{
    Stream s{std::move(file), 0};
    const std::size_t whole = s.bytes.size();
    const auto stream = sound::unscramble(s.bytes);
    s.base = whole - stream.size();
    return s;
}

// ---- scramble / unscramble ---------------------------------------------------------

constexpr Option kOutputOptions[] = {{"output", 'o', "FILE"}, {"force", 'f', nullptr}, {"quiet", 'q', nullptr}};

// The one file a command reads whole, and the file it writes.
struct OneToOne {
    std::string input, output;
    Bytes file;
};

// Requires exactly one input and an explicit -o, as no output name is derived from the input's. An
// empty `extensions` means that the command has no customary ending, and then no kind is named
// either.
OneToOne one_to_one(const Args& a, const char* what, std::initializer_list<const char*> extensions)
{
    const auto output = a.value("output");
    if (!output || a.files().size() != 1)
        usage_error(std::string("give one ") + what + ", and the file to write with -o");
    OneToOne io{a.files()[0], *output, {}};
    // Comes before the input is read, so a refused output name ends the command without consuming
    // standard input.
    check_output(a, io.output, {io.input}, extensions.size() != 0 ? "a plain WAVE file" : "", extensions);
    require_input(io.input);
    io.file = read_input(io.input);
    return io;
}

// Writes nothing unless the walk succeeds, so a file that the loader's walk would refuse is not
// turned into a scrambled one.
int run_scramble(const Args& a)
{
    const auto [input, output, file] = one_to_one(a, "WAVE file", {});
    // Tested before the walk, which would otherwise report such a file as lacking "RIFF" and hide
    // the real reason.
    if (starts_scrambled(file))
        fail(input + ": offset 0: it begins with \"ZUVO\": it is scrambled already");
    const Walk w = walk(file);
    if (w.status != sound::WalkStatus::found)
        fail(input + ": the sound loader would refuse it: " + walk_fault(file, w, 0));
    // Room for the magic in front of the file: 1040 bytes in give 1044 out.
    Bytes out(file.size() + sizeof sound::kScrambleMagic);
    sound::scramble(file, out);
    write_output(output, out);
    report(a, output + ": scrambled, " + bytes_text(out.size()));
    return 0;
}

constexpr const char* kScrambleHelp = R"(usage: qvtool wave scramble -o OUT IN.wav

Writes the scrambled form of a WAVE file, which the sound loader (zuvo_dsload) reads
as it reads the plain file: "ZUVO", then the file with each of its first 64 bytes
combined by exclusive or with the byte 64 further on (there is no key). IN must be a
WAVE file the loader takes ('wave check' says why one would be refused).

Options:
  -o, --output FILE   the file to write (- for standard output)
  -f, --force         replace an existing file
  -q, --quiet         print nothing when done

IN may be - for standard input.
)";

// The bindings are not const because unscramble() changes `file` in place; `stream` is a view into
// it, so `file` must stay untouched until the output is written.
int run_unscramble(const Args& a)
{
    auto [input, output, file] = one_to_one(a, "scrambled WAVE file", {".wav"});
    if (!starts_scrambled(file))
        fail(input + ": offset 0: no \"ZUVO\": it is not a scrambled WAVE file");
    const auto stream = sound::unscramble(file);
    const Walk w = walk(stream);
    // The plain bytes are still worth having when the walk refuses them, so this does not fail and
    // the exit status stays 0. Base 4 makes the offsets fit the scrambled input: stream offset 12
    // is reported as 16.
    if (w.status != sound::WalkStatus::found)
        warn(input + ": the sound loader would refuse it: " + walk_fault(stream, w, 4));
    write_output(output, stream);
    report(a, output + ": plain WAVE file, " + bytes_text(stream.size()));
    return 0;
}

constexpr const char* kUnscrambleHelp = R"(usage: qvtool wave unscramble -o OUT IN

Writes the plain WAVE file a scrambled one holds (the file behind "ZUVO", its first 64
bytes combined once more with the bytes 64 further on).

Options:
  -o, --output FILE   the file to write (- for standard output)
  -f, --force         replace an existing file, and write a name not ending in .wav
  -q, --quiet         print nothing when done

IN may be - for standard input.
)";

// ---- check -----------------------------------------------------------------------------

void line(const char* field, const std::string& text) { std::printf("  %-10s %s\n", field, text.c_str()); }

// Needs at least the 14 bytes that the walk demands of a format, read in file order; bits per
// sample sits behind them, at 14, and is read when the chunk has 16 or more. CD-style samples give
// "PCM, 2 channels, 44100 Hz, 16 bits, block align 4".
std::string format_words(std::span<const std::uint8_t> f)
{
    ByteCursor in(f);
    const std::uint16_t tag = in.u16le();
    const std::uint16_t channels = in.u16le();
    const std::uint32_t rate = in.u32le();
    // Read for the cursor's sake: without it the block align would be taken from offset 8 and not
    // 12.
    in.u32le();  // bytes a second
    const std::uint16_t align = in.u16le();
    const std::uint16_t bits = f.size() >= 16 ? in.u16le() : 0;
    std::string kind;
    switch (tag) {
    case 1: kind = "PCM"; break;
    case 3: kind = "IEEE float"; break;
    case 0xFFFE: kind = "extensible"; break;
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "format tag 0x%04X", tag);
        kind = hex;
    }
    }
    std::string out = kind + ", " + std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
                      std::to_string(rate) + " Hz, ";
    out += f.size() >= 16 ? std::to_string(bits) + " bits, " : "no bits field, ";
    return out + "block align " + std::to_string(align);
}

// Why a device would make no buffer for the format and size the loader hands over.
std::string buffer_refusal(sound::BufferCheck c, std::span<const std::uint8_t> format, std::size_t format_at,
                           std::size_t samples_at, std::uint32_t bytes)
{
    ByteCursor in(format);
    const std::uint16_t tag = in.u16le();
    in.u16le();  // channels
    const std::uint32_t rate = in.u32le();
    const auto at = [](std::size_t o) { return "offset " + std::to_string(o) + ": "; };
    std::string what;
    switch (c) {
    case sound::BufferCheck::ok: return "";
    case sound::BufferCheck::unreadable:
        what = at(format_at) + "the format chunk ends before its bits-per-sample field";
        break;
    case sound::BufferCheck::format_tag: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", tag);
        what = at(format_at) + "the format tag " + hex +
               " is a compressed format: a sound buffer takes PCM (1), IEEE float (3) or extensible (0xFFFE) samples";
        break;
    }
    case sound::BufferCheck::no_channels: what = at(format_at + 2) + "the format has 0 channels"; break;
    case sound::BufferCheck::block_align: what = at(format_at + 12) + "the format's block align is 0"; break;
    case sound::BufferCheck::rate:
        what = at(format_at + 4) + "the sample rate " + std::to_string(rate) + " Hz lies outside " +
               std::to_string(sound::kMinFrequency) + " to " + std::to_string(sound::kMaxFrequency);
        break;
    case sound::BufferCheck::size:
        what = at(samples_at) + "a buffer of " + bytes_text(bytes) + ", and a device buffer holds " +
               std::to_string(sound::kMinBufferBytes) + " to " + std::to_string(sound::kMaxBufferBytes) + " bytes";
        break;
    }
    return what;
}

constexpr Option kCheckOptions[] = {{"size", 0, "N"}};

// Prints the report for one file and returns whether the loader would take it; a negative
// `size_limit` means the whole file. A Failure from opening or reading passes through to
// run_check.
bool check_one(const std::string& file, std::int64_t size_limit)
{
    require_input(file);
    Bytes bytes = read_input(file);
    const std::size_t whole = bytes.size();
    // Cut before anything looks at the content, so all later steps see what a short read would
    // give: with a limit of 3, even a scrambled file no longer shows its whole magic and is
    // treated as plain.
    if (size_limit >= 0 && static_cast<std::uint64_t>(size_limit) < bytes.size())
        bytes.resize(static_cast<std::size_t>(size_limit));
    const bool scrambled = starts_scrambled(bytes);
    // Copied before open_stream takes `bytes` and unscrambles them, because prepare_load is to
    // start from the bytes as they are in the file.
    Bytes loader_bytes = bytes;
    const Stream s = open_stream(std::move(bytes));
    const auto stream = s.riff();
    std::printf("%s: %s\n", file.c_str(),
                scrambled ? "scrambled WAVE file, the RIFF stream from offset 4" : "WAVE file");
    // Said only when the limit really cut something; a limit at or above the file's size changes
    // nothing.
    if (size_limit >= 0 && static_cast<std::uint64_t>(size_limit) < whole)
        line("read", "the first " + bytes_text(static_cast<std::uint64_t>(size_limit)) + " of the file's " +
                         std::to_string(whole));
    const Walk w = walk(stream);
    // Without a RIFF header there is no size field to report on.
    if (w.status != sound::WalkStatus::not_riff) {
        const std::uint64_t end = riff_end(stream);
        line("riff", "the RIFF ends at offset " + std::to_string(s.base + end) +
                         (end > stream.size() ? ", beyond the " + bytes_text(s.base + stream.size()) + " read"
                                              : std::string()));
    }
    for (const sound::ChunkVisit& c : w.chunks) {
        std::string text = chunk_id(c.id) + " at offset " + std::to_string(s.base + c.at) + ", " + bytes_text(c.size);
        if (c.delivered < c.size)
            text += " (" + std::to_string(c.delivered) + " of them read)";
        line("chunk", text + ": " + role_words(c.role));
    }

    // The loader's own steps, over the bytes as it reads them.
    sound::LoadRequest request;
    // Decides the verdict; the walk above supplies positions and wording. The request may refer to
    // `loader_bytes` and to its own scratch space, so both stay alive to the end of the function.
    const sound::LoadStep step = sound::prepare_load(loader_bytes, request);
    std::string refused;
    if (step == sound::LoadStep::no_chunks) {
        refused = walk_fault(stream, w, s.base);
    } else {
        const std::span<const std::uint8_t> format = request.chunks.format;
        // Taken from the walk's span and not from the request's: subtracting pointers needs both
        // in one buffer, and the request was built over the other copy.
        const std::size_t format_at = s.base + static_cast<std::size_t>(w.found.format.data() - stream.data());
        line("format", format_words(format));
        if (step == sound::LoadStep::unsafe_format) {
            // cbSize follows the 16 bytes of the basic fields, so with the format data at offset
            // 20 the message names 36.
            refused = "offset " + std::to_string(format_at + 16) +
                      ": the format's cbSize counts more bytes than its chunk holds, and it is no PCM format";
        } else {
            // Comparing the addresses tells whether the format was rebuilt in the scratch space or
            // is used where it lies.
            line("handed", request.desc.format.data() == request.scratch.data()
                               ? "to the device as an 18-byte copy with cbSize 0"
                               : "to the device in place, " + bytes_text(request.desc.format.size()));
        }
        // An empty span need not point into the stream, so its address is not used and the end of
        // the stream stands in as the position.
        const std::size_t at = w.found.samples.empty()
                                   ? static_cast<std::size_t>(stream.size())
                                   : static_cast<std::size_t>(w.found.samples.data() - stream.data());
        const std::uint32_t buffer_bytes = request.desc.buffer_bytes;
        line("samples", bytes_text(buffer_bytes) + " at offset " + std::to_string(s.base + at) +
                            ", one buffer of that size");
        // A cut sample chunk is no refusal: the warning goes to stderr and leaves the result
        // alone.
        for (const sound::ChunkVisit& c : w.chunks)
            if (c.role == sound::ChunkRole::samples && c.size != 0 && c.delivered < c.size)
                warn(file + ": offset " + std::to_string(s.base + c.at) + ": the \"data\" chunk declares " +
                     bytes_text(c.size) + " and the file holds " + std::to_string(c.delivered) +
                     " of them: the loader plays only those");
        // Skipped when a reason is already known, so the earlier one is reported. The check gets
        // the format as the device would, while the wording uses the one in the file, where the
        // offsets apply.
        if (refused.empty())
            refused = buffer_refusal(sound::check_buffer(request.desc.format, buffer_bytes), format, format_at,
                                     s.base + at, buffer_bytes);
    }
    line("loader", refused.empty() ? "loads it" : "refuses it: " + refused);
    return refused.empty();
}

int run_check(const Args& a)
{
    if (a.files().empty())
        usage_error("give the WAVE files to check");
    const auto size = a.value("size");
    // -1 stands for no limit, which cannot clash with a given value because parse_number accepts
    // nothing below 0; a size of 0 is a real limit that leaves no bytes.
    const std::int64_t limit = size ? parse_number("--size", *size, 0, INT32_MAX) : -1;
    int status = 0;
    for (const std::string& f : a.files()) {
        // Inside the loop, so that a file that cannot be read is reported and the remaining ones
        // are still checked; the status stays 1 once set, whatever later files give.
        try {
            if (!check_one(f, limit))
                status = 1;
        } catch (const Failure& e) {
            std::fprintf(stderr, "qvtool: %s\n", e.message.c_str());
            status = 1;
        }
    }
    return status;
}

constexpr const char* kCheckHelp = R"(usage: qvtool wave check [--size N] FILE...

Walks each WAVE file, plain or scrambled, the way the sound loader (zuvo_dsload) walks
it, and says what it finds: the RIFF end, every chunk it reads and what it does with
it (the format, the sample data, skipped, ignored), the format and how it is handed to
the device, the size and position of the sample data (the size of the buffer), or the
offset and the reason the loader would refuse the file. Whether the device plays a
format is the device's affair (DirectSound's in the DLL). The exit status is 1 when
some file would be refused.

Options:
      --size N   read only the first N bytes, as zuvo_dsload does with a size of N
                 (default: the whole file)
)";

// Scramble and unscramble share one option table, so an option added there shows up in both and
// needs a line in both help texts.
constexpr Command kCommands[] = {
    {"wave", "scramble", "the scrambled form of a WAVE file", kScrambleHelp, kOutputOptions, run_scramble},
    {"wave", "unscramble", "the plain WAVE file a scrambled one holds", kUnscrambleHelp, kOutputOptions,
     run_unscramble},
    {"wave", "check", "what the sound loader finds in WAVE files, or why it refuses them", kCheckHelp, kCheckOptions,
     run_check},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Command> wave_commands() { return kCommands; }

}  // namespace quorvel::qvtool
