// tool_fixture.h -- what the qvtool tests share: running the program in a scratch folder
// (exit status, standard output and error), indexed pictures and their PNG files, and
// host screens holding them for the plug-in's own operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"
#include "quorvel.h"
#include "support/guarded_screen.h"
#include "support/temp_dir.h"

namespace quorvel::test {

using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The program the tests run: the native qvtool, or the one QVTOOL_UNDER_TEST names (run
// through QVTOOL_EMULATOR when that is set: the Windows build under Wine).
std::vector<std::string> tool_command();
bool tool_is_emulated();

// A path that the tool puts together from a folder and a name (written here with '/'), as
// its messages show it: with '\' between the parts in the Windows build.
std::string shown_path(std::string path);

// Runs qvtool with `args` in `dir`; with `terminal`, its stderr is a terminal (a pty);
// standard input holds `input` (at most a pipe's buffer), else nothing.
ToolRun run_tool(const std::filesystem::path& dir, const std::vector<std::string>& args, bool terminal = false,
                 const std::vector<std::uint8_t>* input = nullptr);

// W × H palette indices, rows top first.
struct Indexed {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<qvhost::Rgb> palette;

    std::uint8_t at(std::int32_t x, std::int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Pictures whose layouts the savers weigh differently.
enum class Kind { rows, columns, uniform, noise, blobs };
Indexed make_picture(Kind kind, std::int32_t w, std::int32_t h, std::uint32_t seed = 1);

// A 16-entry palette of distinct colours.
std::vector<qvhost::Rgb> test_palette(std::size_t entries = 16);

// The PNG file qvtool itself would write for the picture (the codec over zlib, 8 bits a pixel).
std::vector<std::uint8_t> png_of(const Indexed& picture);
// A palette PNG file of 1, 2, 4 or 8 bits a pixel, written with libpng directly.
std::vector<std::uint8_t> png_of_depth(const Indexed& picture, int bit_depth);
// An RGB PNG file of the picture's colours.
std::vector<std::uint8_t> rgb_png_of(const Indexed& picture);
// An RGBA PNG file of the picture's colours, each pixel with its opacity (rows top first).
std::vector<std::uint8_t> rgba_png_of(const Indexed& picture, const std::vector<std::uint8_t>& opacity);
// Reads a PNG file (indexed files keep their indices and palette).
Indexed read_png(const std::filesystem::path& file);

// A screen of `w` × `h` holding the picture with its top-left pixel at (x, y), the rest 0.
void put_picture(GuardedScreen& screen, const Indexed& picture, std::int32_t x, std::int32_t y);
// The w × h area at (x, y) of the screen, as a picture (no palette).
Indexed area_of(const GuardedScreen& screen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

// The files of a folder, names sorted, for checking that nothing else was left behind.
std::vector<std::string> listing(const std::filesystem::path& dir);

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A text argument for an operation.
inline QvSlot text(const char* s) { return reinterpret_cast<QvSlot>(s); }

// A command line and the start of the message it must give on stderr.
struct Refusal {
    std::vector<std::string> args;
    std::string message;
};

// Runs each test in a fresh scratch folder with the plug-in's state as at load, the
// folder also the current one (so that names given to the operations reach its files).
class ToolTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ToolRun run(const std::vector<std::string>& args, bool terminal = false)
    {
        return run_tool(dir_.path(), args, terminal);
    }
    ToolRun run_with_input(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input)
    {
        return run_tool(dir_.path(), args, false, &input);
    }
    // Runs each command line (after `prefix`) and expects `status` and its message.
    void expect_refusals(const std::vector<Refusal>& cases, int status, const std::vector<std::string>& prefix = {});
    std::string file(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) { dir_.write(name, bytes); }
    std::vector<std::uint8_t> read(const std::string& name) const { return dir_.read(name); }
    bool exists(const std::string& name) const { return dir_.exists(name); }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace quorvel::test
