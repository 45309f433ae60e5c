// qvx_commands.cpp -- qvtool qvx build, list and extract.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "commands.h"
#include "file_names.h"
#include "common/byte_cursor.h"
#include "pack/pack.h"
#include "pcp/codec.h"
#include "pcp/container.h"
#include "pcp/container_writer.h"
#include "pcp/files.h"
#include "pcp_support.h"

namespace quorvel::qvtool {
namespace {

// Implements the build, list and extract commands for QVX containers, which the table at the end
// hands to the rest of qvtool. Build collects every member in memory and then writes one
// container. List and extract read the member count first, then look each member up by its index
// and load its stream; list reports a bad member in its row and through the exit status, while
// extract fails on it before writing anything. Difference images tie members to their order: build
// keeps the frame before as the reference, and extract with --png carries one canvas forward from
// member 0.
bool is_difference(pcp::Layout l) { return l == pcp::Layout::rows_skip || l == pcp::Layout::columns_skip; }

std::string size_text(std::int32_t w, std::int32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// ---- build -----------------------------------------------------------------------------

constexpr Option kBuildOptions[] = {{"output", 'o', "FILE"}, {"diff", 'd', nullptr},  {"palette", 'p', "FILE"},
                                    {"dither", 0, nullptr},  {"key", 'k', "INDEX"},   {"force", 'f', nullptr},
                                    {"quiet", 'q', nullptr}, QVTOOL_PROGRESS_OPTIONS};

// Nothing is written until every input has been read, checked or encoded, so an input that fails
// leaves no partial container behind.
int run_build(const Args& a)
{
    const std::string output = required_output(a, "the container");
    if (a.files().empty())
        usage_error("give the PCP images or pictures to put into the container");
    // The palette is a file this run reads too, so check_output gets it along with the images.
    std::vector<std::string> inputs = a.files();
    if (const auto p = a.value("palette"))
        inputs.push_back(*p);
    // Done ahead of the loop, so that a refused output name costs no reading or encoding.
    check_output(a, output, inputs, "a QVX container", {".qvx"});
    const bool diff = a.has("diff");
    const Mapping mapping = mapping_of(a);

    std::vector<Bytes> members;
    std::size_t differences = 0;
    // Empty until a first frame has been encoded under --diff, and throughout without it. It lives
    // outside the loop over files, so the first frame of the second file is stored against the
    // last frame of the first.
    std::optional<Picture> previous;
    // Counts files, not members: a GIF file of 20 frames is one step.
    Progress progress("qvx build", a.files().size(), progress_mode(a));
    for (std::size_t i = 0; i < a.files().size(); ++i) {
        const std::string& input = a.files()[i];
        require_input(input);
        if (!is_picture_file(input)) {
            if (diff)
                fail(input + ": not a picture: with --diff every frame is a picture, each stored against the one "
                             "before it");
            pcp::StreamHeader hd;
            Bytes stream = load_checked_stream(input, 0, input, hd);
            // With an error code, file_size reports failure without throwing, and a size that
            // cannot be had merely drops the warning.
            std::error_code ec;
            const std::uintmax_t whole = std::filesystem::file_size(files::path_of(input), ec);
            // Only the stream is stored: of a 1000-byte file with a 900-byte stream, 100 bytes are
            // warned about and left out. The comparison also keeps the unsigned subtraction from
            // wrapping.
            if (!ec && whole > stream.size())
                warn(input + ": the " + bytes_text(whole - stream.size()) + " behind the stream's length are left out");
            // A PCP input is stored as it is, so it can be a difference image even without --diff;
            // its layout tells.
            differences += is_difference(hd.layout) ? 1 : 0;
            members.push_back(std::move(stream));
        } else {
            // A GIF file gives every frame, each a member of its own.
            for (Picture& frame : read_frames(input, mapping)) {
                // The bound for the encoder's buffer; 0 is taken as an image with too many pixels.
                const std::size_t most = pcp::max_stream_bytes(frame.width, frame.height);
                if (most == 0)
                    fail(input + ": the image is " + size_text(frame.width, frame.height) + ", more than the " +
                         std::to_string(pcp::kMaxPixels) + " pixels a PCP image holds");
                const bool against = diff && previous;
                // A difference is taken pixel against pixel at the same place, so both frames need
                // one size.
                if (against && !frame.same_size(*previous))
                    fail(input + ": the frame is " + size_text(frame.width, frame.height) + ", the one before it " +
                         size_text(previous->width, previous->height) + ": with --diff every frame has one size");
                // Sized for the longest stream possible; once the encoder has set `length`, the
                // rest is cut off.
                Bytes buffer(most);
                std::size_t length = 0;
                const pcp::AreaView area{frame.plane(), {0, 0}};
                // Looks into `previous`, which therefore has to stay unchanged until
                // encode_shortest has returned. Without a frame to compare against, the view is
                // empty.
                const pcp::AreaView reference = against ? pcp::AreaView{previous->plane(), {0, 0}} : pcp::AreaView{};
                // The skip layouts are offered only with a reference, since the pixels they skip
                // must come from a picture already drawn.
                const std::int32_t mode =
                    pcp::encode_shortest(area, reference, frame.width, frame.height,
                                         against ? pcp::Candidates::all_layouts : pcp::Candidates::fill_layouts,
                                         buffer, length);
                if (mode < 0)
                    fail(input + ": the encoder refused the image");
                // The mode numbers the layout chosen: 0 and 1 are the complete ones, 2 and above
                // the difference ones.
                differences += mode >= 2 ? 1 : 0;
                buffer.resize(length);
                members.push_back(std::move(buffer));
                // The last use of `frame`, so it can be moved rather than copied. Moving it any
                // earlier would take the pixels away from the encoder.
                if (diff)
                    previous = std::move(frame);
            }
        }
        progress.step(i + 1, input);
    }

    const std::vector<pcp::MemberBytes> views(members.begin(), members.end());
    // The size is worked out first and the writer must fill exactly that many bytes; an empty
    // buffer or any other count ends in the same failure.
    Bytes container(pcp::container_bytes(views));
    if (container.empty() || pcp::write_container(views, container) != container.size())
        fail(output + ": the container would reach beyond the 2 GiB that the loaders' offsets reach");
    write_output(output, container);
    // Erases the progress line before the report is printed, so that the two do not share a line.
    progress.done();
    report(a, output + ": " + std::to_string(members.size()) + (members.size() == 1 ? " member, " : " members, ") +
                  bytes_text(container.size()) + " (" +
                  std::to_string(differences) + " of them difference images)");
    return 0;
}

// Written by hand, not made from kBuildOptions, so an option added there needs its line here as
// well.
constexpr const char* kBuildHelp = R"(usage: qvtool qvx build -o OUT.qvx [-d] [-p PAL [--dither] [-k INDEX]] FILE...

Builds a QVX container of the files, members numbered from 0 in the order given. Each
FILE is either a PCP image, stored as the loaders read it (after the checks they make),
or a picture (PNG, BMP, GIF, PCX; every frame of a GIF file, each a member), encoded as
'pcp encode' does: the shorter of the two complete layouts, as zuvo_PCPSaveA chooses.
Full-colour pictures need --palette, and their transparent pixels take the index --key
gives, as for 'pcp encode'.

With --diff every FILE is a picture of one size, and each frame after the first is
stored as the shortest of all four layouts as zuvo_PCPSaveD chooses them, the
difference layouts against the frame before it: an animation for a script that draws
the members one after the other at one place (zuvo_PCP2BLoad).

Options:
  -o, --output FILE   the container to write (- for standard output)
  -d, --diff          store frames as differences against the frame before
  -p, --palette FILE  the game's palette for full-colour pictures
      --dither        spread each pixel's mapping error to its neighbours
  -k, --key INDEX     the palette index transparent pixels take (0 to 255)
  -f, --force         replace an existing file, and write a name not ending in .qvx
  -q, --quiet         print nothing when done
      --progress      a progress line on stderr also when it is not a terminal
      --no-progress   no progress line, also on a terminal
)";

// ---- list ------------------------------------------------------------------------------

// Fails for a file the loaders would not take as a container.
std::int32_t container_count(const std::string& file)
{
    // Turns each status but ok into a failure message, so callers get a count only from a file
    // whose header was read and whose magic matched.
    require_input(file);
    std::int32_t count = 0;
    const pcp::ContainerStatus c = pcp::read_container_header(file.c_str(), count);
    if (c == pcp::ContainerStatus::short_header)
        fail(file + ": offset 0: the file ends inside the 8 bytes of magic and member count");
    if (c == pcp::ContainerStatus::wrong_magic) {
        // The status does not carry the wrong bytes, so they are read again for the message. The
        // zeros keep the text defined if that read brings nothing.
        std::uint8_t head[4] = {};
        pack::read_file_at(file.c_str(), head, 4, 0);
        fail(file + ": offset 0: the magic is '" + tag_text(head) + "', not 'ZUvo': no QVX container");
    }
    if (c != pcp::ContainerStatus::ok)
        fail(file + ": cannot read it: the file cannot be opened");
    // A negative count is passed on as it stands: run_list shows it as damage, run_extract fails
    // on it.
    return count;
}

// Gives only the reason; the callers put the file and member, or the row, in front of it.
std::string member_fault(const std::string& file, std::int32_t index, pcp::ContainerStatus c)
{
    // The offset table starts behind the 8 header bytes with 4 bytes a member, so member 3 has its
    // entry at 8 + 4 * 3 = 20. In 32 bits the product would overflow for indexes from 536870912
    // on.
    const std::int64_t entry = 8 + std::int64_t{4} * index;
    if (c == pcp::ContainerStatus::short_table)
        return "offset " + std::to_string(entry) + ": the file ends inside the offset table";
    if (c == pcp::ContainerStatus::bad_offset) {
        std::uint8_t field[4] = {};
        pack::read_file_at(file.c_str(), field, 4, static_cast<std::int32_t>(entry));
        // Shown as signed, the way it was refused: a field of 0xFFFFFFFF prints as -1.
        return "offset " + std::to_string(entry) + ": the member offset " +
               std::to_string(static_cast<std::int32_t>(load_u32le(field))) + " is negative";
    }
    if (c == pcp::ContainerStatus::bad_index)
        return "the container has no member " + std::to_string(index);
    // Any status not handled above is worded as a file that cannot be opened.
    return "the file cannot be opened";
}

// Each member goes through find, read and check, and the first step that fails decides what its
// row says. A failure sets `status` but does not end the command, so one bad member does not hide
// the ones after it.
int run_list(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one container to list");
    const std::string file = a.files()[0];
    const std::int32_t count = container_count(file);
    int status = 0;
    std::printf("%s: QVX container, %d members\n", file.c_str(), count);
    // The loop below would run zero times for a negative count and leave the status at 0, so this
    // case needs its own return.
    if (count < 0) {
        std::printf("  damaged    offset 4: the member count %d is below 0, so the loaders find no member\n", count);
        return 1;
    }
    if (count > 0)
        std::printf("  %6s %10s  %-4s  %-13s %10s\n", "member", "offset", "tag", "size", "bytes");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t offset = 0;
        const pcp::ContainerStatus c = pcp::find_member(file.c_str(), i, offset);
        if (c != pcp::ContainerStatus::ok) {
            std::printf("  %6d  damaged: %s\n", i, member_fault(file, i, c).c_str());
            status = 1;
            if (c == pcp::ContainerStatus::short_table)
                break;  // the rest of the table is not there either
            // Each member is found through its own table entry, so a bad offset here says nothing
            // about the next one.
            continue;
        }
        pcp::StreamBuffer stream;
        const pcp::ReadStatus r = pcp::read_stream(file.c_str(), offset, stream);
        if (r != pcp::ReadStatus::ok) {
            std::printf("  %6d %10d  refused: %s\n", i, offset, read_fault(file, offset, r).c_str());
            status = 1;
            continue;
        }
        pcp::StreamFacts facts;
        const pcp::Status s = pcp::check_stream(stream.bytes(), facts);
        pcp::StreamHeader hd;
        // Read apart from the check, so that a stream with a good header and damaged records still
        // shows its size; otherwise the column holds a question mark.
        const bool header = pcp::read_header(stream.bytes(), hd) == pcp::Status::ok;
        // Ends without a newline: one of the two branches below finishes the row.
        std::printf("  %6d %10d  %-4s  %-13s %10zu", i, offset, tag_text(stream.bytes()).c_str(),
                    header ? size_text(hd.width, hd.height).c_str() : "?", stream.bytes().size());
        if (s != pcp::Status::ok) {
            std::printf("  damaged: %s\n",
                        stream_fault(stream.bytes(), s, facts.at, static_cast<std::size_t>(offset)).c_str());
            status = 1;
        } else {
            // The layout is used only here, where the check has passed and the header is known to
            // hold one of the four.
            std::printf("  %s\n", is_difference(hd.layout) ? "difference" : "complete");
        }
    }
    return status;
}

constexpr const char* kListHelp = R"(usage: qvtool qvx list FILE.qvx

Lists the members of a QVX container as the plug-in's loaders find them: each member's
offset, tag, size and stream length, and whether it is a complete or a difference image
(what zuvo_GetQVXFormat tells a script). A member the loaders would refuse or that is
damaged is shown with the offset and the reason. The exit status is 1 when some member
is refused or damaged.
)";

// ---- extract ---------------------------------------------------------------------------

// An output name pattern with at most one %d (or %0Nd); %% is a percent sign.
class NamePattern {
public:
    // Finds the number's place once, so that name() only has to fill it in. For 'a_%03d.png' it
    // sets at_ to 2, end_ to 6 and width_ to 3. A pattern without a number is accepted here; the
    // caller decides through numbered() whether that will do.
    explicit NamePattern(std::string pattern) : pattern_(std::move(pattern))
    {
        for (std::size_t i = 0; i < pattern_.size(); ++i) {
            if (pattern_[i] != '%')
                continue;
            // Both characters are stepped over together, so '%%d' is a percent sign and a plain d,
            // not a number.
            if (i + 1 < pattern_.size() && pattern_[i + 1] == '%') {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < pattern_.size() && pattern_[j] >= '0' && pattern_[j] <= '9')
                ++j;
            // j - i counts the percent sign and the digits, so a width has at most two digits:
            // %99d passes, %100d does not. That also keeps std::stoi in range. A second number is
            // refused because only one place is remembered.
            if (j >= pattern_.size() || pattern_[j] != 'd' || j - i > 3 || numbered_)
                usage_error("an output pattern holds one %d, %03d or the like, and %% for a percent sign: '" +
                            pattern_ + "'");
            numbered_ = true;
            at_ = i;
            end_ = j + 1;
            // A bare %d has no digits, which std::stoi would throw on, so its width is 0: no
            // padding.
            width_ = j > i + 1 ? std::stoi(pattern_.substr(i + 1, j - i - 1)) : 0;
        }
    }

    bool numbered() const noexcept { return numbered_; }

    // The width is a minimum, never a cut: with %03d, 7 becomes 007 and 1234 stays 1234. `n` is a
    // member index and not negative; zeros would otherwise land in front of the minus sign.
    std::string name(std::int32_t n) const
    {
        std::string number = std::to_string(n);
        if (number.size() < static_cast<std::size_t>(width_))
            number.insert(0, static_cast<std::size_t>(width_) - number.size(), '0');
        std::string out;
        for (std::size_t i = 0; i < pattern_.size(); ++i) {
            if (numbered_ && i == at_) {
                out += number;
                // One short of end_, because the loop's own step adds the last one.
                i = end_ - 1;
            } else if (pattern_[i] == '%' && i + 1 < pattern_.size() && pattern_[i + 1] == '%') {
                // The constructor let a lone percent sign through only as the number's start, so
                // every other one is half of a pair and gives a single character.
                out += '%';
                ++i;
            } else {
                out += pattern_[i];
            }
        }
        return out;
    }

private:
    std::string pattern_;
    // at_, end_ and width_ mean something only while this is true.
    bool numbered_ = false;
    // The number's place in pattern_: from its percent sign up to, but not including, end_.
    std::size_t at_ = 0, end_ = 0;
    int width_ = 0;
};

constexpr Option kExtractOptions[] = {{"output", 'o', "PATTERN"},  {"member", 'm', "N"},
                                          {"png", 0, nullptr},        {"palette", 'p', "FILE"},
                                          {"reference", 'r', "FILE"}, {"force", 'f', nullptr},
                                          {"quiet", 'q', nullptr},    QVTOOL_PROGRESS_OPTIONS};

// Runs in three stages: settle the arguments and members, build every output in memory, then check
// all the names and write. A failure in the first two leaves the disk untouched.
int run_extract(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one container to extract from");
    const std::string file = a.files()[0];
    const bool png = a.has("png");
    if (!png && (a.has("palette") || a.has("reference")))
        usage_error("--palette and --reference go with --png");
    // A set, so repeated numbers count once and the members come in ascending order: -m 5 -m 2 -m
    // 5 gives 2 and 5. The first and last elements bound the walk below.
    std::set<std::int32_t> chosen;
    // The range given to parse_number makes the cast lossless and rules out negative members.
    for (const std::string& m : a.values("member"))
        chosen.insert(static_cast<std::int32_t>(parse_number("--member", m, 0, INT32_MAX)));
    const NamePattern pattern(a.value("output").value_or(with_extension(file, "") + "_%03d" + (png ? ".png" : ".pcp")));
    // Decided before the container is opened, so a pattern without a number needs exactly one -m,
    // even for a container of one member.
    if (!pattern.numbered() && chosen.size() != 1)
        usage_error("an output pattern for more than one member needs %d (or %03d) for the member number");
    const std::int32_t count = container_count(file);
    if (count < 0)
        fail(file + ": offset 4: the member count " + std::to_string(count) + " is below 0");
    // Checked for all chosen members first, so a number out of range fails before any stream is
    // read.
    for (const std::int32_t m : chosen)
        if (m >= count)
            fail(file + ": there is no member " + std::to_string(m) + ": the container holds " + std::to_string(count) +
                 " (numbered from 0)");
    // Without -m, every member; a table the file does not hold whole stops the walk at
    // its first missing entry.
    const auto wanted = [&](std::int32_t i) { return chosen.empty() || chosen.count(i) != 0; };
    // The members to be written, for the progress line; with --png the walk may read more than
    // these.
    const std::size_t total = chosen.empty() ? static_cast<std::size_t>(count) : chosen.size();

    const std::int32_t first_wanted = chosen.empty() ? 0 : *chosen.begin();
    std::optional<Picture> reference;
    if (const auto r = a.value("reference"))
        reference = read_picture(*r, Mapping{});
    // One palette for all frames, settled before any is drawn. The reference is handed over as a
    // pointer, null when there is none.
    const PaletteFile palette =
        png ? palette_for_output(a.value("palette"), reference ? &*reference : nullptr, pattern.name(first_wanted))
            : PaletteFile{};

    // PNG frames are drawn in order from member 0, each difference image onto the
    // picture before it, as a script drawing them one after another at one place sees them.
    const std::int32_t last = chosen.empty() ? count - 1 : *chosen.rbegin();
    // With --png and -m 5, members 0 to 5 are drawn and only 5 is kept; without --png the walk
    // starts at 5. An empty container gives last = -1, so the loop does not run.
    const std::int32_t first = png || chosen.empty() ? 0 : *chosen.begin();
    // Every member is read and checked, and every file made, before the first is written:
    // a damaged member leaves no partial set behind.
    std::optional<Picture> canvas;
    // File names with their whole contents, in member order; the memory needed grows with all the
    // members written.
    std::vector<std::pair<std::string, Bytes>> outputs;
    for (std::int32_t i = first; i <= last; ++i) {
        // Without --png the members in between are not even read, so damage in one that was not
        // asked for does no harm. With --png every member up to the last one wanted has to be
        // good.
        if (!png && !wanted(i))
            continue;
        std::int32_t offset = 0;
        const pcp::ContainerStatus c = pcp::find_member(file.c_str(), i, offset);
        const std::string what = file + ": member " + std::to_string(i);
        if (c != pcp::ContainerStatus::ok)
            fail(what + ": " + member_fault(file, i, c));
        pcp::StreamHeader hd;
        const Bytes stream = load_checked_stream(file, offset, what, hd);
        const std::string out = pattern.name(i);
        if (!png) {
            outputs.emplace_back(out, stream);
        } else {
            // A complete image starts a fresh canvas of its own size, so the size may change from
            // one complete image to the next.
            if (!is_difference(hd.layout)) {
                canvas = Picture(hd.width, hd.height);
            } else if (!canvas) {
                // The PNG walk starts at 0 and each round leaves a canvas behind, so only member 0
                // can get here.
                if (!reference)
                    fail(what + ": a difference image comes first: give --reference with the picture it was stored "
                                "against");
                canvas = *reference;
            }
            // A fresh canvas matches by construction, so this catches only difference images,
            // including a member 0 whose reference has another size. draw_stream needs the sizes
            // to agree.
            if (canvas->width != hd.width || canvas->height != hd.height)
                fail(what + ": a difference image of " + size_text(hd.width, hd.height) + " drawn onto a picture of " +
                     size_text(canvas->width, canvas->height));
            // Drawn even when the member is not wanted, because a later difference image builds on
            // the result.
            draw_stream(*canvas, stream);
            // The file is made now, since the next difference image draws over this canvas.
            if (wanted(i))
                outputs.emplace_back(out, picture_file(out, *canvas, palette));
        }
    }
    // Every file this run reads, for check_output to hold against each output name.
    std::vector<std::string> inputs = {file};
    for (const char* extra : {"reference", "palette"})
        if (const auto f = a.value(extra))
            inputs.push_back(*f);
    // A loop of its own ahead of the writing, so that a name refused for the last member stops the
    // run before the first file is made.
    for (const auto& [out, bytes] : outputs)
        check_output(a, out, inputs, png ? "an indexed PNG or BMP file" : "a PCP image",
                     png ? std::initializer_list<const char*>{".png", ".bmp"} : std::initializer_list<const char*>{".pcp"});
    Progress progress("qvx extract", total, progress_mode(a));
    std::size_t done = 0;
    for (const auto& [out, bytes] : outputs) {
        write_output(out, bytes);
        progress.step(++done, out);
    }
    // Ends the progress line before the report; the destructor would do so only after it.
    progress.done();
    // An empty container gives no outputs, and front() and back() must not be called on an empty
    // vector.
    if (!outputs.empty())
        report(a, outputs.size() == 1 ? outputs.front().first + ": member written"
                                      : std::to_string(outputs.size()) + " members written: " + outputs.front().first +
                                            " to " + outputs.back().first);
    return 0;
}

constexpr const char* kExtractHelp = R"(usage: qvtool qvx extract [-o PATTERN] [-m N]... [--png [-p PAL.png] [-r REF.png]] FILE.qvx

Writes the members of a QVX container, each read and checked as the plug-in's loaders
read and check it: as PCP files (the member's stream), or with --png as indexed PNG
frames (8-bit BMP files for a pattern ending in .bmp), drawn in order from member 0 as a script drawing them one after the other at
one place sees them (a difference image onto the picture before it). Every member is
checked, and every file made, before the first is written.

Options:
  -o, --output PATTERN   the files to write, %d (or %03d and the like) standing for the
                         member number (default: FILE without .qvx, then _%03d.pcp or
                         _%03d.png)
  -m, --member N         only member N (counted from 0); may be given again
      --png              PNG frames rather than PCP files
  -p, --palette FILE     the frames' palette: that of this indexed PNG file (default:
                         the reference's, else the default palette of a new screen)
  -r, --reference FILE   the picture a first member that is a difference image is
                         drawn onto
  -f, --force            replace existing files, and write names not ending in .pcp
                         (.png or .bmp with --png)
  -q, --quiet            print nothing when done
      --progress         a progress line on stderr also when it is not a terminal
      --no-progress      no progress line, also on a terminal
)";

// Each row ties a command's help, options and function together; list takes no options, hence the
// empty braces.
constexpr Command kCommands[] = {
    {"qvx", "build", "a QVX container from PCP images or pictures", kBuildHelp, kBuildOptions, run_build},
    {"qvx", "list", "the members of a QVX container, their layouts and sizes", kListHelp, {}, run_list},
    {"qvx", "extract", "members of a QVX container as PCP images or PNG frames", kExtractHelp, kExtractOptions,
     run_extract},
};

}  // namespace

// The span looks into an array with static storage, so it stays valid for the whole run.
std::span<const Command> qvx_commands() { return kCommands; }

}  // namespace quorvel::qvtool
