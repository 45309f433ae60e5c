// pcp_commands.cpp -- qvtool pcp encode, decode and info.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands.h"
#include "file_names.h"
#include "pcp/codec.h"
#include "pcp/files.h"
#include "pcp_support.h"

namespace quorvel::qvtool {
namespace {

// The layout a --layout value names: a tag or an encoder mode.
std::int32_t parse_layout(const std::string& text)
{
    // A tag's place in this array is its encoder mode, so the order must stay. Tags match in
    // either case, digits only exactly: "qv10" and "2" both give mode 2, while "02" is refused.
    static const char* const kTags[] = {"QV00", "QV01", "QV10", "QV11"};
    std::string upper = text;
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (std::int32_t mode = 0; mode < 4; ++mode)
        if (upper == kTags[mode] || text == std::to_string(mode))
            return mode;
    // No return follows, so usage_error must not come back to the caller.
    usage_error("--layout takes QV00, QV01, QV10 or QV11 (or 0 to 3), not '" + text + "'");
}

// A zero `whole` gives "0.0%" instead of a division by zero. The result may exceed 100: 26 bytes
// for 10 raw pixels gives "260.0%".
std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", whole != 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

std::optional<Picture> read_reference(const Args& a, const Picture& image, const std::string& input,
                                      const Mapping& mapping = {})
{
    // An empty result means that no reference was asked for; one that is given but does not fit
    // ends in fail() instead, so callers need only test for presence.
    const auto file = a.value("reference");
    if (!file)
        return std::nullopt;
    Picture ref = read_picture(*file, mapping);
    // The encoder gets one width and height for both pictures, the image's, so a reference of
    // another size would be read at the wrong pixels or past its end.
    if (!ref.same_size(image))
        fail(*file + ": the reference is " + std::to_string(ref.width) + " x " + std::to_string(ref.height) + ", " +
             input + " is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
             ": a difference image is stored against an area of its own size");
    return ref;
}

// ---- encode --------------------------------------------------------------------------

constexpr Option kEncodeOptions[] = {{"output", 'o', "FILE"},     {"layout", 'l', "LAYOUT"}, {"reference", 'r', "FILE"},
                                     {"palette", 'p', "FILE"},    {"dither", 0, nullptr},    {"key", 'k', "INDEX"},
                                     {"force", 'f', nullptr},     {"quiet", 'q', nullptr},   QVTOOL_PROGRESS_OPTIONS};

// Where each input goes: -o FILE for one input, -o DIR/ (the slash says it is a folder)
// for each input's default name there, else each input's default name beside it.
std::vector<std::string> encode_outputs(const Args& a)
{
    const auto o = a.value("output");
    // Either slash marks a folder, on every platform. The test looks at the text alone, so a
    // folder named without the slash is taken as a file name.
    const bool folder = o && (o->back() == '/' || o->back() == '\\');
    if (o && !folder && a.files().size() > 1)
        usage_error("-o names one file, and " + std::to_string(a.files().size()) +
                    " pictures are given: give -o DIR/ for a folder, or leave -o out");
    std::vector<std::string> out;
    for (const std::string& input : a.files()) {
        if (o && !folder) {
            out.push_back(*o);
        } else if (folder) {
            if (input == "-")
                usage_error("standard input has no name to write under in " + *o + ": give -o FILE");
            // Only the last part of the input's path is kept, so art/title.png goes directly into
            // DIR, not into DIR/art. Pictures from different folders can therefore meet under one
            // name, which the loop below catches.
            out.push_back(files::joined(*o, files::name_of(files::path_of(with_extension(input, ".pcp")).filename())));
        } else {
            out.push_back(output_or_default(a, input, ".pcp"));
        }
    }
    // Without this, a later picture would replace an earlier one in the same run. Names are
    // compared as text; with -o DIR/, a/title.png and b/title.png collide, and the message names
    // the earlier input first.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (out[i] == out[j])
                usage_error(a.files()[j] + " and " + a.files()[i] + " would both be written to " + out[i]);
    return out;
}

// Works in stages: check the options, settle and check all output names, encode everything into
// memory, then write and report. Errors leave through usage_error or fail, so a return is always
// 0.
int run_encode(const Args& a)
{
    if (a.files().empty())
        usage_error("give the pictures to encode");
    if (a.files().size() > 1 && a.has("reference"))
        usage_error("--reference goes with one picture: a difference image is stored against one picture");
    // Stays empty unless --layout is given; the encoding loop takes that as leave to choose the
    // shortest layout itself.
    std::optional<std::int32_t> layout;
    if (const auto l = a.value("layout")) {
        layout = parse_layout(*l);
        // Modes 2 and 3 are the difference layouts. The reverse is allowed: --layout QV00 with
        // --reference still reads the reference and checks its size, then writes mode 0.
        if (*layout >= 2 && !a.has("reference"))
            usage_error("the difference layouts QV10 and QV11 need --reference");
    }
    // One name for each input, in the same order; the loops below pair pictures, streams and names
    // by index alone.
    const std::vector<std::string> outputs = encode_outputs(a);
    // The reference and palette join the pictures here so that check_output is told of every file
    // the run reads, not just those to be encoded.
    std::vector<std::string> inputs = a.files();
    for (const char* extra : {"reference", "palette"})
        if (const auto f = a.value(extra))
            inputs.push_back(*f);
    // All names are checked before any picture is read, so a refused last output costs no
    // encoding.
    for (const std::string& output : outputs)
        check_output(a, output, inputs, "a PCP image", {".pcp"});
    // One mapping serves the pictures and the reference alike. A difference image compares palette
    // indices, so both have to be mapped by the same rules.
    const Mapping mapping = mapping_of(a);

    // Every picture is encoded before the first file is written.
    std::vector<Bytes> streams;
    std::vector<std::string> lines;
    for (const std::string& input : a.files()) {
        Picture image = read_picture(input, mapping);
        // The largest stream an image of this size can need; 0 is taken to mean that it has too
        // many pixels. The buffer below gets this size, as the true length is known only after
        // encoding.
        const std::size_t most = pcp::max_stream_bytes(image.width, image.height);
        if (most == 0)
            fail(input + ": the image is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                 ", more than the " + std::to_string(pcp::kMaxPixels) + " pixels a PCP image holds");
        std::optional<Picture> reference = read_reference(a, image, input, mapping);

        Bytes buffer(most);
        const pcp::AreaView area{image.plane(), {0, 0}};
        // Without a reference the second view is empty. That is enough because only fill layouts
        // can then be reached: the option check above refuses modes 2 and 3, and encode_shortest
        // is given fill_layouts.
        const pcp::AreaView against = reference ? pcp::AreaView{reference->plane(), {0, 0}} : pcp::AreaView{};
        std::size_t length = 0;
        std::int32_t mode = 0;
        // The two branches report differently: pcp_encode returns the length, while
        // encode_shortest returns the mode it chose and sets `length` through its last argument.
        if (layout) {
            mode = *layout;
            length = pcp::pcp_encode(area, against, image.width, image.height, mode, buffer);
        } else {
            // The savers' own choice: the two complete layouts as zuvo_PCPSaveA weighs them,
            // or all four as zuvo_PCPSaveD does.
            mode = pcp::encode_shortest(area, against, image.width, image.height,
                                        reference ? pcp::Candidates::all_layouts : pcp::Candidates::fill_layouts, buffer,
                                        length);
        }
        // One test covers both branches. A mode from --layout is never negative, so there a length
        // of 0 is the sign of refusal; encode_shortest can also signal it by a mode below 0.
        if (mode < 0 || length == 0)
            fail(input + ": the encoder refused the image");
        // Cuts off the unused tail, which would otherwise be written to the file. The buffer is
        // moved away next, so the report takes its size from `length`.
        buffer.resize(length);
        streams.push_back(std::move(buffer));
        // Each factor is widened before the multiplication, so the product is formed in 64 bits.
        const std::uint64_t raw = std::uint64_t(image.width) * std::uint64_t(image.height);
        // The output name is joined on outside this fixed buffer, so a long path is not cut short
        // by snprintf.
        char text[160];
        std::snprintf(text, sizeof text, ": %s %d x %d, %s (%s of the raw %llu)", layout_tag(pcp::layout_of_mode(mode)),
                      image.width, image.height, bytes_text(length).c_str(), percent(length, raw).c_str(),
                      static_cast<unsigned long long>(raw));
        // Each picture adds one line, so the number of lines so far is the current picture's
        // index: 0 for the first, which picks outputs[0].
        lines.push_back(outputs[lines.size()] + text);
    }
    // Counts files written, not pictures encoded; the encoding is over by now.
    Progress progress("pcp encode", outputs.size(), progress_mode(a));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        write_output(outputs[i], streams[i]);
        progress.step(i + 1, outputs[i]);
    }
    progress.done();
    // Reports wait until every file is written and the progress line is finished, so no line
    // claims a file whose write failed.
    for (const std::string& line : lines)
        report(a, line);
    return 0;
}

// The sample at the end mirrors the format in run_encode and should change with it: 320 x 240
// makes 76800 raw bytes, and 5123 of them is 6.67%, shown as 6.7%.
constexpr const char* kEncodeHelp = R"(usage: qvtool pcp encode [-o OUT.pcp | -o DIR/] [-r REF] [-l LAYOUT] [-p PAL [--dither] [-k INDEX]] IN...

Encodes pictures as PCP images: PNG (any colour type), BMP (1, 4, 8, 24 or 32 bits,
RLE4, RLE8), GIF (the first frame) and PCX (8 bits). The palette is not stored: PCP
images hold palette indices, and palettes belong to the host's screens. An indexed
picture keeps its indices exactly; a full-colour or gray one needs --palette, onto
which its colours are mapped: a colour the palette holds takes its index, any other
the nearest colour's.

A PCP image holds no opacity. Transparent pixels of a picture with an alpha channel
(an RGBA or gray-and-alpha PNG: a sprite) take the index --key gives, the colour the
plug-in's keyed copies leave out (zuvo_gcopy2's, say); a pixel counts as transparent
under half opacity, and no other pixel takes the key, not even one of its colour.
Without --key they take the colour nearest their own, with a warning.

By default the layout is the one zuvo_PCPSaveA would write for the same pixels: the
shorter of the two complete layouts, QV00 (row by row) and QV01 (column by column),
and QV01 when both are equally long. With --reference, the shortest of all four
layouts as zuvo_PCPSaveD chooses them: QV00, QV01, QV10, QV11 in that order, a later
one only when strictly shorter. The difference layouts QV10 and QV11 store only the
pixels that differ from REF.png; such an image is right only where the screen holds
REF's picture when it is loaded.

Options:
  -o, --output FILE      the PCP file to write (default: IN with .pcp beside it); with
                         DIR/ each picture's default name in DIR; - standard output
  -r, --reference FILE   a picture of the same size to store the difference against
  -l, --layout LAYOUT    write this layout: QV00, QV01, QV10 or QV11 (or the saver's
                         mode, 0 to 3); QV10 and QV11 need --reference
  -p, --palette FILE     the game's palette for full-colour pictures: an indexed
                         picture, a JASC-PAL file or 768 bytes of red, green, blue
      --dither           spread each pixel's mapping error to its neighbours
  -k, --key INDEX        the palette index transparent pixels take (0 to 255)
  -f, --force            replace existing files, and write names not ending in .pcp
  -q, --quiet            print nothing when done
      --progress         a progress line on stderr also when it is not a terminal
      --no-progress      no progress line, also on a terminal

IN may be - for standard input. Nothing is written unless every picture is encoded.

Prints for each file the layout written and the size against the raw W x H bytes:
  title.pcp: QV01 320 x 240, 5123 bytes (6.7% of the raw 76800)
)";

// ---- decode --------------------------------------------------------------------------

constexpr Option kDecodeOptions[] = {{"output", 'o', "FILE"}, {"palette", 'p', "FILE"}, {"reference", 'r', "FILE"},
                                     {"force", 'f', nullptr},  {"quiet", 'q', nullptr}};

// The stream's header sets the canvas size, the reference, if any, fills the canvas, and the
// stream is drawn over it. That order matters, since skip runs leave the pixels under them as they
// were.
int run_decode(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one PCP file to decode");
    const std::string input = a.files()[0];
    if (input == "-")
        usage_error("the PCP file is read through the plug-in's own file reader, which reads files: give its name");
    // The output's name also decides the file format, so it is passed on to palette_for_output and
    // picture_file below.
    const std::string output = output_or_default(a, input, ".png");
    std::vector<std::string> inputs = {input};
    for (const char* extra : {"reference", "palette"})
        if (const auto f = a.value(extra))
            inputs.push_back(*f);
    check_output(a, output, inputs, "an indexed PNG or BMP file", {".png", ".bmp"});
    require_input(input);
    pcp::StreamHeader hd;
    // Fills hd as well as returning the bytes; the size and layout used from here on come from it.
    const Bytes stream = load_checked_stream(input, 0, input, hd);
    // At first the canvas serves only to carry the image's size into read_reference, which
    // compares the two.
    Picture canvas(hd.width, hd.height);
    // No mapping is passed, unlike in run_encode: here --palette colours the output and has no
    // part in reading the reference.
    std::optional<Picture> reference = read_reference(a, canvas, input);
    const bool difference = hd.layout == pcp::Layout::rows_skip || hd.layout == pcp::Layout::columns_skip;
    if (difference && !reference)
        fail(input + ": a difference image (" + layout_tag(hd.layout) +
             ") leaves the pixels its skip runs pass as they are: give --reference with the picture it was stored "
             "against");
    // A copy, because palette_for_output still needs the reference itself. For a complete image
    // the reference is optional, but it can still supply the palette.
    if (reference)
        canvas = *reference;
    draw_stream(canvas, stream);
    const PaletteFile palette = palette_for_output(a.value("palette"), reference ? &*reference : nullptr, output);
    write_output(output, picture_file(output, canvas, palette));
    report(a, output + ": " + std::to_string(hd.width) + " x " + std::to_string(hd.height) + ", " +
                  layout_tag(hd.layout) + ", a palette of " + std::to_string(palette.colours.size()) + " entries" +
                  (palette.alpha.empty() ? "" : " with opacity"));
    return 0;
}

// The sample line is what run_decode reports for a 320 x 240 image in QV01; " with opacity"
// follows when the palette carries alpha values.
constexpr const char* kDecodeHelp = R"(usage: qvtool pcp decode [-o OUT.png | -o OUT.bmp] [-p PAL] [-r REF] IN.pcp

Draws a PCP image into an indexed PNG file, or an 8-bit BMP file when the output's name
ends in .bmp (what the interpreter's own picture loader reads). The file is read and checked as the
plug-in's loaders read and check it (the tag, a length field the file backs, the whole
stream before anything is drawn); a file they would refuse is refused, with the offset
and the reason.

Options:
  -o, --output FILE      the file to write (default: IN with .png); - standard output
  -p, --palette FILE     the palette, and its opacity (a PNG file's tRNS), of this
                         indexed picture or palette file (default: the reference's,
                         else the 256-colour palette qvhost gives a new screen, with a
                         warning: 16 basic colours, a 6 x 6 x 6 cube, a gray ramp)
  -r, --reference FILE   the picture to draw onto, an indexed picture of the image's
                         size; a difference image (QV10, QV11) needs it, since it keeps
                         the pixels its skip runs pass
  -f, --force            replace an existing file, and write names not ending in .png
                         or .bmp (as PNG)
  -q, --quiet            print nothing when done

Prints what was written:
  title.png: 320 x 240, QV01, a palette of 256 entries
)";

// ---- info ------------------------------------------------------------------------------

void line(const char* field, const std::string& text) { std::printf("  %-10s %s\n", field, text.c_str()); }

// Prints what the file holds; false when the loaders would refuse it or it is damaged.
bool info_one(const std::string& file)
{
    require_input(file);
    // The file is read twice: whole here, for its true size and for judging a file the loaders
    // refuse, and then through read_stream, to learn what the loaders make of it.
    const Bytes bytes = read_input(file);
    pcp::StreamBuffer loaded;
    const pcp::ReadStatus r = pcp::read_stream(file.c_str(), 0, loaded);
    // The stream the loaders would read, or, when they would refuse the file, all of it.
    const std::span<const std::uint8_t> stream = r == pcp::ReadStatus::ok ? loaded.bytes() : std::span<const std::uint8_t>(bytes);

    // Printed after the reads, so a Failure thrown by one of them leaves no heading without
    // content.
    std::printf("%s\n", file.c_str());
    pcp::StreamHeader hd;
    std::size_t at = 0;
    const pcp::Status header = pcp::read_header(stream, hd, &at);
    // The layout words are added only for these three statuses; with any other, the tag is shown
    // alone and hd.layout is not consulted.
    if (stream.size() >= 4)
        line("tag", tag_text(stream) + (header == pcp::Status::ok || header == pcp::Status::bad_size ||
                                                 header == pcp::Status::too_large
                                             ? std::string(": ") + layout_words(hd.layout)
                                             : std::string()));
    if (header == pcp::Status::ok) {
        const std::uint64_t raw = std::uint64_t(hd.width) * std::uint64_t(hd.height);
        line("size", std::to_string(hd.width) + " x " + std::to_string(hd.height) + ", " + std::to_string(raw) +
                         " pixels");
        // Sets the field beside the size of the whole file, not of the loaded stream, so bytes
        // missing or left over show as a difference.
        line("length", bytes_text(static_cast<std::uint32_t>(hd.length)) + " in the length field, the file holds " +
                           bytes_text(bytes.size()));
    }
    pcp::StreamFacts facts;
    // Runs even when the loaders refused the file, so the output can give both the fault in the
    // stream and the reason for the refusal.
    const pcp::Status checked = pcp::check_stream(stream, facts);
    if (checked == pcp::Status::ok) {
        const bool fill = hd.layout == pcp::Layout::rows_fill || hd.layout == pcp::Layout::columns_fill;
        const std::uint64_t raw = std::uint64_t(hd.width) * std::uint64_t(hd.height);
        // One record covering 40 pixels in a row-by-row complete image reads "1 fill record for 40
        // pixels".
        line("records", std::to_string(facts.records) + (fill ? " fill" : " skip") +
                            (facts.records == 1 ? " record for " : " records for ") +
                            std::to_string(facts.run_pixels) + " pixels");
        line("literals", std::to_string(facts.literals));
        // After a good check facts.at is the number of bytes the picture used. With 30 bytes in
        // the stream and facts.at 26, the line ends in "; 4 bytes behind it unused"; such a tail
        // does not count as damage.
        std::string used = bytes_text(facts.at) + ", " + percent(facts.at, raw) + " of the raw " + std::to_string(raw);
        if (facts.at < stream.size())
            used += "; " + bytes_text(stream.size() - facts.at) + " behind it unused";
        line("stream", used);
    } else {
        line("damaged", stream_fault(stream, checked, facts.at, 0));
    }
    // Three outcomes: the file is refused, with the reader's reason; it is read and drawn; or it
    // is read but fails the stream check, so nothing is drawn.
    if (r != pcp::ReadStatus::ok)
        line("loaders", "refuse it: " + read_fault(file, 0, r));
    else
        line("loaders", checked == pcp::Status::ok ? "draw it" : "read it and draw nothing");
    // Both must hold: a stream that checks well in a file the loaders refuse still counts as a
    // failure.
    return r == pcp::ReadStatus::ok && checked == pcp::Status::ok;
}

int run_info(const Args& a)
{
    if (a.files().empty())
        usage_error("give the PCP files to look at");
    // Once set to 1 it stays so, whatever the later files give.
    int status = 0;
    for (const std::string& f : a.files()) {
        // A Failure is caught for each file, so the rest are still shown: with the second of three
        // unreadable, the first and third are printed and the status is 1.
        try {
            if (!info_one(f))
                status = 1;
        } catch (const Failure& e) {
            std::fprintf(stderr, "qvtool: %s\n", e.message.c_str());
            status = 1;
        }
    }
    return status;
}

// In the sample the header is sound but a run of 90 pixels meets an image of 10, so the loaders
// read the file and draw nothing.
constexpr const char* kInfoHelp = R"(usage: qvtool pcp info FILE.pcp...

Prints for each PCP file: the tag and its layout, the image size, the length field
against the file's size, the run records and literal bytes the picture uses, the
stream's size against the raw W x H bytes, and what the plug-in's loaders do with it.
For a damaged stream, the offset and the reason where it goes wrong, as the loaders'
check finds it:

  broken.pcp
    tag        QV00: row by row, fill runs (a complete image)
    size       10 x 1, 10 pixels
    length     26 bytes in the length field, the file holds 26 bytes
    damaged    offset 19: the fill run of 90 pixels in the record here reaches beyond the last pixel (run_overrun)
    loaders    read it and draw nothing

The exit status is 1 when some file is damaged or would be refused.
)";

// Ties each command to its help, options and function. info takes no options, hence the empty
// braces.
constexpr Command kCommands[] = {
    {"pcp", "encode", "pictures (PNG, BMP, GIF, PCX) to PCP images, in the layout the savers choose", kEncodeHelp,
     kEncodeOptions, run_encode},
    {"pcp", "decode", "a PCP image to an indexed PNG or BMP file", kDecodeHelp, kDecodeOptions, run_decode},
    {"pcp", "info", "what a PCP file holds, and where a damaged one goes wrong", kInfoHelp, {}, run_info},
};

}  // namespace

// The span points into the static table above, so it stays valid for the whole run.
std::span<const Command> pcp_commands() { return kCommands; }

}  // namespace quorvel::qvtool
