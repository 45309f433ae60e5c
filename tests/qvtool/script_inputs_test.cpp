// script_inputs_test.cpp -- the files qvtool made for the call scripts in tests/scripts/
// (qvtool_*), which the substitute host runs through the native library and, in the
// win32 preset, through quorvel.dll under Wine. The PNG files are their sources; this test
// checks that they hold the pictures below and that qvtool still makes exactly the PCP
// image, the QVX animation and the pack kept beside them. With QVTOOL_REGENERATE=1 in the
// environment it writes them all afresh instead.
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace quorvel::test {
namespace {

const std::filesystem::path kScripts = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "scripts";

// A title card: bands of colour with a framed block.
Indexed title()
{
    Indexed p = make_picture(Kind::blobs, 20, 10);
    for (std::int32_t x = 4; x < 16; ++x)
        for (std::int32_t y = 3; y < 7; ++y)
            p.pixels[static_cast<std::size_t>(y * 20 + x)] = (x == 4 || x == 15 || y == 3 || y == 6) ? 15 : 0;
    return p;
}

// Three frames of a block walking right over a busy floor: a difference against the frame
// before is shorter than the whole frame.
Indexed walk(int frame)
{
    Indexed p = make_picture(Kind::noise, 16, 8, 5);
    for (std::int32_t y = 3; y < 7; ++y)
        for (std::int32_t x = 2 + 4 * frame; x < 5 + 4 * frame; ++x)
            p.pixels[static_cast<std::size_t>(y * 16 + x)] = 9;
    return p;
}

// The bytes a pack stands behind, as a program would.
Bytes stub()
{
    Bytes b = {'M', 'Z'};
    for (int i = 2; i < 48; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 7));
    return b;
}

TEST(ScriptInputs, AreWhatQvtoolMakesOfTheirSources)
{
    const bool regenerate = std::getenv("QVTOOL_REGENERATE") != nullptr;
    TempDir work;
    const std::vector<std::pair<std::string, Indexed>> sources = {
        {"qvtool_title.png", title()}, {"qvtool_walk0.png", walk(0)}, {"qvtool_walk1.png", walk(1)},
        {"qvtool_walk2.png", walk(2)}};
    for (const auto& [name, picture] : sources) {
        if (regenerate)
            write_file_bytes(kScripts / name, png_of(picture));
        const Indexed kept = read_png(kScripts / name);
        EXPECT_EQ(kept.pixels, picture.pixels) << name;
        EXPECT_EQ(kept.palette, picture.palette) << name;
        write_file_bytes(work.path() / name, read_file_bytes(kScripts / name));
    }
    write_file_bytes(work.path() / "qvtool_stub.bin", stub());

    const std::vector<std::vector<std::string>> steps = {
        {"pcp", "encode", "-q", "qvtool_title.png"},
        {"qvx", "build", "-q", "--diff", "-o", "qvtool_walk.qvx", "qvtool_walk0.png", "qvtool_walk1.png",
         "qvtool_walk2.png"},
        {"pack", "build", "-o", "qvtool_game.bin", "--behind", "qvtool_stub.bin", "title.pcp=qvtool_title.pcp",
         "walk.qvx=qvtool_walk.qvx"},
    };
    for (const auto& step : steps) {
        const ToolRun r = run_tool(work.path(), step);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(run_tool(work.path(), {"pack", "build", "-o", "x", "--behind", "qvtool_stub.bin", "qvtool_title.pcp"}).out,
              "x,48\n")
        << "qvtool_pack.qvs opens the pack as game.bin,48";
    for (const char* made : {"qvtool_title.pcp", "qvtool_walk.qvx", "qvtool_game.bin"}) {
        const Bytes now = read_file_bytes(work.path() / made);
        if (regenerate)
            write_file_bytes(kScripts / made, now);
        EXPECT_EQ(read_file_bytes(kScripts / made), now)
            << made << " is not what qvtool makes now; QVTOOL_REGENERATE=1 writes it afresh";
    }
}

}  // namespace
}  // namespace quorvel::test
