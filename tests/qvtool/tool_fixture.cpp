// tool_fixture.cpp -- running qvtool, and the pictures its tests feed it.
#include "tool_fixture.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "image_files.h"
#include "png_codec.h"
#include "support/native_ops.h"

namespace quorvel::test {
namespace {

// Makes one read of at most 4096 bytes. End of file and a read error both leave `into` as it was,
// and run_once takes that unchanged length as the sign that the stream is over.
void drain(int fd, std::string& into)
{
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

// An empty variable counts as unset. The program is the last word of the result, so callers append
// the tool's arguments straight behind it.
std::vector<std::string> tool_command()
{
    // The Windows build's tests run this program against qvtool.exe under its emulator.
    const char* under_test = std::getenv("QVTOOL_UNDER_TEST");
    const char* emulator = std::getenv("QVTOOL_EMULATOR");
    if (under_test != nullptr && *under_test != '\0')
        return emulator != nullptr && *emulator != '\0' ? std::vector<std::string>{emulator, under_test}
                                                       : std::vector<std::string>{under_test};
    return {QVTOOL_BINARY};
}

bool tool_is_emulated()
{
    const char* emulator = std::getenv("QVTOOL_EMULATOR");
    return emulator != nullptr && *emulator != '\0';
}

// Replaces each '/' in the path, so "out/a.png" is expected as "out\a.png" under the emulator and
// stays as it is natively.
std::string shown_path(std::string path)
{
    if (tool_is_emulated())
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

namespace {

// A Wine server ends soon after its last program, and starting one (and Wine's own
// programs with it) costs a second or more. So that every run of the tool meets a server
// that runs, one qvtool.exe stays alive beside them for the whole test program: it waits
// for standard input from a pipe that is closed only at exit, with no pipes of the runs.
class WineKeeper {
public:
    // If the pipe can't be made, pid_ and fd_ keep their -1 and the destructor has nothing to do.
    WineKeeper()
    {
        int in[2];
        if (::pipe(in) != 0)
            return;
        std::vector<std::string> words = tool_command();
        words.insert(words.end(), {"wave", "check", "-"});
        std::vector<char*> argv;
        // argv points into the strings of `words`, so `words` must not change or go away before
        // the fork.
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            // The keeper's output is dropped, so it doesn't hold the test program's own stdout or
            // stderr open for as long as it lives.
            const int none = ::open("/dev/null", O_WRONLY);
            ::dup2(none, STDOUT_FILENO);
            ::dup2(none, STDERR_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        // Runs of the tool must not inherit the pipe, or the keeper would never see its end.
        ::fcntl(in[1], F_SETFD, FD_CLOEXEC);
        // While this end stays open the keeper's read of standard input can't finish, which is
        // what keeps it running.
        fd_ = in[1];
        // One run with no pipes of ours, so that the server (which a run's pipes would
        // otherwise keep for as long as it lives) is up before the tests' first run.
        std::string first;
        // Single quotes let the shell take a path with spaces in it as one word.
        for (const std::string& w : tool_command())
            first += "'" + w + "' ";
        // std::system returns only once this first run has ended. A failure is just reported here,
        // and the tests that follow go on.
        if (std::system((first + "--version </dev/null >/dev/null 2>&1").c_str()) != 0)
            std::fprintf(stderr, "qvtool_tests: the tool does not start under the emulator\n");
    }
    // The pipe has to be closed first: the keeper ends when its input does, and waiting before
    // that would never return.
    ~WineKeeper()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    WineKeeper(const WineKeeper&) = delete;
    WineKeeper& operator=(const WineKeeper&) = delete;

private:
    // Stays at -1 when there is no child, which also covers a failed fork; the destructor waits
    // only for a positive id.
    pid_t pid_ = -1;
    int fd_ = -1;
};

// One run of the tool in `dir`, its streams read whole.
ToolRun run_once(const std::filesystem::path& dir, const std::vector<std::string>& args, bool terminal,
                 const Bytes* input)
{
    // In each pair the child writes to or reads from one end and the parent holds the other.
    // openpty fills err[0] with the master and err[1] with the terminal side, so the code below
    // treats a pty and a pipe alike.
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe(out) != 0 || (terminal ? ::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) : ::pipe(err)) != 0 ||
        (input != nullptr && ::pipe(in) != 0))
        throw std::runtime_error("pipe");
    std::vector<std::string> words = tool_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The child must close its own copy of in[1]. As long as any process holds a write end, a
        // tool that reads standard input to the end would wait forever.
        if (input != nullptr) {
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[0]);
            ::close(in[1]);
        } else {
            const int none = ::open("/dev/null", O_RDONLY);
            ::dup2(none, STDIN_FILENO);
            ::close(none);
        }
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The folder changes before execv, which does no PATH search, so a relative program path
        // would be looked up from `dir`. The exit codes 126 (no such folder) and 127 (program not
        // started) reach the caller as the status.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (input != nullptr) {
        // Standard input is small in these tests: it fits the pipe, so it goes in before any output is read.
        ::close(in[0]);
        // A write may take only part of the bytes, so `at` moves on by what was taken. A failed
        // write ends the feeding, and the run is then judged by its status and output.
        std::size_t at = 0;
        while (at < input->size()) {
            const ssize_t n = ::write(in[1], input->data() + at, input->size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::close(in[1]);
    }
    ToolRun r;
    // Both streams are read side by side. Reading stdout to its end first could hang: the tool
    // would block on a full stderr while the parent waited for stdout.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    // The parent closed its write ends after the fork, so a stream ends as soon as the tool, and
    // whatever inherited the stream from it, has closed it. The -1 timeout means that a tool that
    // never ends holds the test up too.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error count as readable: bytes may still be waiting behind a hang-up,
            // and a pty whose terminal side is closed reports its end this way instead of by an
            // empty read.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            std::string& into = i == 0 ? r.out : r.err;
            const std::size_t before = into.size();
            drain(fds[i].fd, into);
            // The stream is closed only after a read that brought nothing, so output longer than
            // one buffer is collected over several rounds.
            if (into.size() == before) {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the finished stream no longer
                // wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool killed by a signal gets the shell's convention: signal 11 gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace

ToolRun run_tool(const std::filesystem::path& dir, const std::vector<std::string>& args, bool terminal,
                 const Bytes* input)
{
    if (!tool_is_emulated())
        return run_once(dir, args, terminal, input);
    // Being static, the keeper starts at the first emulated run and is destroyed when the test
    // program exits. Native runs return above and never create it.
    static const WineKeeper keeper;
    ToolRun r = run_once(dir, args, terminal, input);
    // qvtool says something on every failure, so a failure with no word on either stream
    // is a start of the emulator that never reached the program (seen now and then under
    // a loaded Wine). Such a run is made once more, and the log says so; a program that
    // truly fails in silence fails again.
    if (r.status != 0 && r.out.empty() && r.err.empty()) {
        std::fprintf(stderr, "qvtool_tests: the tool ended with status %d and no output under the emulator: run again\n",
                     r.status);
        r = run_once(dir, args, terminal, input);
    }
    return r;
}

// Entry 1 is (17, 242, 71) and entry 15 is (255, 60, 41). Values wrap at 256, yet since 17 is odd
// the red part alone stays distinct for up to 256 entries.
std::vector<qvhost::Rgb> test_palette(std::size_t entries)
{
    std::vector<qvhost::Rgb> p;
    for (std::size_t i = 0; i < entries; ++i)
        p.push_back({static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(255 - 13 * i),
                     static_cast<std::uint8_t>((i * 71) & 0xFF)});
    return p;
}

// Values stay in 0 to 15, so they index the default 16-entry palette. Only noise draws from the
// generator; the other kinds ignore the seed.
Indexed make_picture(Kind kind, std::int32_t w, std::int32_t h, std::uint32_t seed)
{
    Indexed p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)), test_palette()};
    // The standard fixes the sequence of mt19937, and the plain `% 16` below avoids the library
    // distributions, whose results may differ. The same seed therefore gives the same picture
    // everywhere, as comparisons with kept files need.
    std::mt19937 rng(seed);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t v = 0;
            switch (kind) {
            case Kind::rows: v = static_cast<std::uint8_t>(y % 16); break;     // each row one value
            case Kind::columns: v = static_cast<std::uint8_t>(x % 16); break;  // each column one value
            case Kind::uniform: v = 5; break;
            case Kind::noise: v = static_cast<std::uint8_t>(rng() % 16); break;
            // Blocks of 5 by 4 pixels share a value: (7, 5) lies in block (1, 1) and gets 3 + 5 =
            // 8, while (19, 9) lies in block (3, 2) and gets 19 % 16 = 3.
            case Kind::blobs: v = static_cast<std::uint8_t>(((x / 5) * 3 + (y / 4) * 5) % 16); break;
            }
            p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = v;
        }
    return p;
}

std::vector<std::uint8_t> png_of(const Indexed& picture)
{
    qvhost::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.indexed = true;
    image.pixels = picture.pixels;
    image.palette = picture.palette;
    return qvhost::encode_png(image);
}

namespace {

// libpng hands over the file piece by piece; the io pointer is the vector that was given to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// A vector needs no flushing, but passing null instead would make libpng use its default, which
// expects a FILE.
void no_flush(png_structp) {}

}  // namespace

// The picture's values must fit the depth. Nothing masks them, so a larger one would spill into
// the bits of the pixel to its left.
std::vector<std::uint8_t> png_of_depth(const Indexed& picture, int bit_depth)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    // Rows packed to the bit depth, high bits first.
    const int per_byte = 8 / bit_depth;
    // Rounds up to whole bytes: 5 pixels of 2 bits, four to a byte, take (5 + 3) / 4 = 2 bytes.
    const std::size_t row_bytes = (static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(per_byte) - 1) /
                                  static_cast<std::size_t>(per_byte);
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(picture.height),
                                                std::vector<std::uint8_t>(row_bytes, 0));
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // With 2 bits a pixel, x = 5 is the second pixel of byte 1 and is shifted by 8 - 2 * 2
            // = 4. With 8 bits the shift is 0.
            const int shift = 8 - bit_depth * (x % per_byte + 1);
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / per_byte)] |=
                static_cast<std::uint8_t>(picture.at(x, y) << shift);
        }
    // libpng wants an array of row pointers; they point into `rows`, which must stay unchanged
    // until the image is written.
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    std::vector<png_color> plte;
    for (const qvhost::Rgb& c : picture.palette)
        plte.push_back({c.r, c.g, c.b});
    // libpng reports an error by jumping back to this point, where it becomes an exception. The
    // vectors are all built before it, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng");
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), bit_depth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `opacity` needs one entry for each pixel; a shorter one, or an index outside the palette, makes
// at() throw.
std::vector<std::uint8_t> rgba_png_of(const Indexed& picture, const std::vector<std::uint8_t>& opacity)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(picture.height));
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const qvhost::Rgb c = picture.palette.at(picture.at(x, y));
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(x);
            rows[static_cast<std::size_t>(y)].insert(rows[static_cast<std::size_t>(y)].end(),
                                                     {c.r, c.g, c.b, opacity.at(i)});
        }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng");
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Goes through the platform's own PNG writer, with three bytes a pixel and no palette, where
// rgba_png_of uses libpng directly.
std::vector<std::uint8_t> rgb_png_of(const Indexed& picture)
{
    qvhost::Image image;
    image.width = picture.width;
    image.height = picture.height;
    for (const std::uint8_t v : picture.pixels) {
        const qvhost::Rgb c = picture.palette.at(v);
        image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!qvhost::platform::png_bytes(image, bytes, error))
        throw std::runtime_error(error);
    return bytes;
}

// A file that can't be read throws with its path in front, so the failing test shows which one it
// was.
Indexed read_png(const std::filesystem::path& file)
{
    qvhost::Image image;
    std::string error;
    if (!qvhost::platform::read_image(file.string(), image, error))
        throw std::runtime_error(file.string() + ": " + error);
    return {image.width, image.height, image.pixels, image.palette};
}

// Sets only the pixels under the picture; whatever the screen held elsewhere stays.
void put_picture(GuardedScreen& screen, const Indexed& picture, std::int32_t x, std::int32_t y)
{
    for (std::int32_t j = 0; j < picture.height; ++j)
        for (std::int32_t i = 0; i < picture.width; ++i)
            screen.set(x + i, y + j, picture.at(i, j));
}

// Pixels are pushed row by row, the order Indexed::at reads them in. With the palette left empty,
// compare the pixels and not the palettes.
Indexed area_of(const GuardedScreen& screen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    Indexed p{w, h, {}, {}};
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            p.pixels.push_back(screen.get(x + i, y + j));
    return p;
}

// Goes into subfolders and lists the folders themselves too: a folder "a" with one file gives "a"
// and "a/b.png". Sorting is needed because the iterator promises no order.
std::vector<std::string> listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The old current folder is noted before the change, for TearDown to go back to.
void ToolTest::SetUp()
{
    reset_all_state();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
}

// Runs before dir_ is destroyed, so the process no longer stands in the scratch folder when that
// happens.
void ToolTest::TearDown() { std::filesystem::current_path(previous_); }

// The message has to be the start of stderr, and text after it is free. With status 2 the tool
// must also have printed nothing on stdout; for other statuses stdout isn't looked at.
void ToolTest::expect_refusals(const std::vector<Refusal>& cases, int status, const std::vector<std::string>& prefix)
{
    for (const Refusal& c : cases) {
        std::vector<std::string> args = prefix;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, status) << c.message;
        EXPECT_TRUE(starts_with(r.err, c.message)) << r.err;
        if (status == 2) {
            EXPECT_EQ(r.out, "") << c.message;
        }
    }
}

}  // namespace quorvel::test
