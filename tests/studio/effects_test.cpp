// effects_test.cpp -- the studio's effects module: its screens, its calls and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "blit/state.h"
#include "effects.h"
#include "plugin/op_table.h"
#include "support/guarded_screen.h"

namespace {

using quorvel::test::GuardedScreen;

// Selected screens, positions and copy settings live in process-wide blit state, so it is cleared
// on both sides of each test. The module's own screens are not cleared here, which is why a test
// makes the screens it relies on.
class StudioEffects : public testing::Test {
protected:
    void SetUp() override { quorvel::blit::reset_state(); }
    void TearDown() override { quorvel::blit::reset_state(); }
};

// Takes a copy, so that a picture can be kept and compared after later calls have drawn on the
// screen. The pixels are read as width times height bytes without row padding, and a screen that
// has none gives an empty vector.
std::vector<std::uint8_t> indices_of(int which)
{
    const std::uint8_t* p = qv_fx_indices(which);
    const std::size_t n = static_cast<std::size_t>(qv_fx_width(which)) * static_cast<std::size_t>(qv_fx_height(which));
    return p != nullptr ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

// A file that cannot be opened gives an empty vector and no error, so a test that depends on the
// contents should check the size first.
std::vector<std::uint8_t> file_bytes(const std::string& name)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/studio/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pattern the worked examples use (10y + x + 1), as a picture the page hands over.
std::vector<std::uint8_t> pattern_indices(int w, int h)
{
    // The value at x = 2, y = 1 is 10 + 2 + 1 = 13, and 0 never occurs in the sizes used here. It
    // has to agree with GuardedScreen::pattern, which supplies the same picture on the host side.
    std::vector<std::uint8_t> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(10 * y + x + 1);
    return v;
}

struct Call {
    const char* name;
    // The four raw slots of the operation. For an operation that takes a screen in its first slot,
    // a is the module's screen number, and the host run puts the guarded screen there instead.
    std::int32_t a, b, c, d;
};

// A transfer's calls, with a target position, once through the page's module and once
// on guarded host screens through the operation list itself: the module's screens must be
// laid out as the host's, whatever the widths (these are not multiples of 4, so every row
// is padded), and its slots must reach the operations as the host's do.
struct CallCase {
    const char* what;
    std::int32_t source_w, source_h, target_w, target_h;
    std::int32_t target_x, target_y, source_x, source_y;
    std::vector<Call> calls;
};

// At one byte a pixel, a source row of 13 is padded to 16 bytes and a target row of 11 to 12. The
// negative target positions start the drawing outside the target, so clipping is compared as well.
const CallCase kCallCases[] = {
    {"unit copy", 13, 7, 11, 9, 1, 2, 0, 0, {{"zuvo_gcopy", 2, 1, 9, 5}}},
    {"keyed copy clipped", 13, 7, 11, 9, -3, 5, 0, 0, {{"zuvo_copyset", 1, 1, 12, 6}, {"zuvo_gcopy2e", 23, 0, 0, 0}}},
    {"zoom with fill and key", 13, 7, 11, 9, -2, 1, 0, 0, {{"zuvo_copyset", -3, 2, 9, 4}, {"zuvo_zoomcopy", 15, 10, 200, 34}}},
    {"trapezoid", 13, 7, 11, 9, 0, 1, 0, 0, {{"zuvo_copyset", 2, 0, 8, 7}, {"zuvo_polycopy", 11, 7, 3, 77}}},
    {"rotation", 13, 7, 11, 9, 2, 0, 0, 0,
     {{"zuvo_rotset", -1, -1, 37, 0}, {"zuvo_rotpos", 1, 1, 9, 5}, {"zuvo_rotclip", -1, 0, 0, 0},
      {"zuvo_rotcopy", 12, 8, 5, -1}}},
    {"checkerboard copy and fill", 13, 7, 11, 9, 1, 1, 0, 0, {{"zuvo_meshcpy", 1, 0, 9, 6}, {"zuvo_meshboxs", 5, 4, 99, 0}}},
    {"checkerboard on a screen", 13, 7, 11, 9, -1, -2, 0, 0, {{"zuvo_MeshBOX", 1, 9, 9, 42}}},
    {"mosaic from the source's position", 13, 7, 11, 9, 1, 1, 3, 2, {{"zuvo_mozcopy", 9, 5, 3, 270}}},
    {"wrap-around fill", 13, 7, 11, 9, 0, 0, 0, 0, {{"zuvo_fillcopy", 5, 3, 2, 1}}},
};

// Both runs go through the same blit state, so they follow one another: the module draws first,
// its result is copied out, the state is reset, and the host run repeats the same steps.
TEST_F(StudioEffects, CallsDrawWhatTheOperationsDrawOnHostScreens)
{
    for (const CallCase& c : kCallCases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> picture = pattern_indices(c.source_w, c.source_h);
        ASSERT_EQ(qv_fx_load_indices(0, c.source_w, c.source_h, picture.data()), QV_FX_OK);
        ASSERT_EQ(qv_fx_screen(1, c.target_w, c.target_h, 5), QV_FX_OK);
        // The positions are set before the screens are selected, here and in the host run, so that
        // a selection finds the same position on both sides.
        qv_fx_pos(0, c.source_x, c.source_y);
        qv_fx_pos(1, c.target_x, c.target_y);
        EXPECT_EQ(qv_fx_call("zuvo_fset", 0, 0, 0, 0), 0);
        EXPECT_EQ(qv_fx_call("zuvo_tset", 1, 0, 0, 0), 0);
        for (const Call& call : c.calls)
            EXPECT_EQ(qv_fx_call(call.name, call.a, call.b, call.c, call.d), 0) << call.name;
        const std::vector<std::uint8_t> drawn = indices_of(1);

        // Without this reset the host run would inherit the settings of the module's run, and a
        // setting that the host run failed to make could go unnoticed.
        quorvel::blit::reset_state();
        GuardedScreen source = GuardedScreen::pattern(c.source_w, c.source_h);
        // The fill value 5 has to match the one given to qv_fx_screen, since pixels that the calls
        // leave alone are compared too.
        GuardedScreen target(c.target_w, c.target_h, 1, 5);
        source.set_cursor(c.source_x, c.source_y);
        target.set_cursor(c.target_x, c.target_y);
        using quorvel::plugin::find_operation;
        find_operation("zuvo_fset")->entry(source.slot(), 0, 0, 0);
        find_operation("zuvo_tset")->entry(target.slot(), 0, 0, 0);
        for (const Call& call : c.calls) {
            const auto* op = find_operation(call.name);
            ASSERT_NE(op, nullptr);
            // The table of slot kinds decides whether the first slot is a screen. For zuvo_MeshBOX
            // the 1 in the row is a screen number only the module understands, so the host's slot
            // takes its place.
            const bool on_screen = op->slots[0] == quorvel::plugin::SlotKind::Screen;
            op->entry(on_screen ? target.slot() : call.a, call.b, call.c, call.d);
        }
        // packed() leaves the row padding out of the comparison; a write outside the pixels is
        // left to the guards to show.
        EXPECT_TRUE(target.guards_intact());
        EXPECT_EQ(drawn, target.packed());
        // The call must have drawn something, or the comparison shows nothing.
        EXPECT_NE(drawn, std::vector<std::uint8_t>(drawn.size(), 5));
    }
}

TEST_F(StudioEffects, RefusesEverythingButTheTransfersAndChangesNothing)
{
    ASSERT_EQ(qv_fx_screen(1, 8, 4, 3), QV_FX_OK);
    qv_fx_call("zuvo_tset", 1, 0, 0, 0);
    const std::vector<std::uint8_t> before = indices_of(1);
    // Names must match exactly: another case, a trailing space and an empty name are refused in
    // the same way as real operations that are not transfers.
    for (const char* name : {"zuvo_PCPSaveA", "zuvo_dpminit", "chibi_Init", "chibi_Put", "zuvo_dsinit",
                             "zuvo_GCOPY", "zuvo_gcopy ", "", "nothing"})
        EXPECT_EQ(qv_fx_call(name, 1, 0, 0, 0), QV_FX_NOT_A_TRANSFER) << name;
    EXPECT_EQ(qv_fx_call(nullptr, 0, 0, 0, 0), QV_FX_NOT_A_TRANSFER);
    EXPECT_EQ(indices_of(1), before);
}

TEST_F(StudioEffects, TakesEveryScreenTransferOfTheOperationListAndNothingElse)
{
    // The list opens with the screen transfers, zuvo_fset to zuvo_fillcopy.
    ASSERT_EQ(qv_fx_screen(0, 8, 4, 9), QV_FX_OK);
    ASSERT_EQ(qv_fx_screen(1, 8, 4, 3), QV_FX_OK);
    // Turns false only after zuvo_fillcopy itself has been checked, so that operation still counts
    // as a transfer. A transfer added to the list behind it would fail this test.
    bool transfers = true;
    for (const quorvel::plugin::OperationSpec& op : quorvel::plugin::kOperationSpecs) {
        // The first slot is 1, a screen that exists, so operations that expect a screen there
        // receive a valid number.
        const std::int32_t status = qv_fx_call(op.name, 1, 0, 0, 0);
        EXPECT_EQ(status, transfers ? 0 : QV_FX_NOT_A_TRANSFER) << op.name;
        if (std::string(op.name) == "zuvo_fillcopy")
            transfers = false;
    }
    EXPECT_FALSE(transfers) << "zuvo_fillcopy is not in the list";
}

// Selecting an unknown number is not an error: the call returns 0, and so does the copy that
// follows, but nothing is drawn. The pixels therefore have to be checked as well as the results.
TEST_F(StudioEffects, AScreenNumberOtherThanTheTwoSelectsNoScreen)
{
    ASSERT_EQ(qv_fx_screen(0, 8, 4, 9), QV_FX_OK);
    ASSERT_EQ(qv_fx_screen(1, 8, 4, 3), QV_FX_OK);
    qv_fx_call("zuvo_tset", 1, 0, 0, 0);
    for (std::int32_t which : {2, -1, 0x7fffffff}) {
        EXPECT_EQ(qv_fx_call("zuvo_fset", which, 0, 0, 0), 0);
        EXPECT_EQ(qv_fx_call("zuvo_gcopy", 0, 0, 8, 4), 0);
        EXPECT_EQ(indices_of(1), std::vector<std::uint8_t>(32, 3)) << which;
        // Here the number goes straight into the operation's own screen slot, not through a
        // selection made beforehand.
        EXPECT_EQ(qv_fx_call("zuvo_MeshBOX", which, 8, 4, 1), 0);
        EXPECT_EQ(indices_of(1), std::vector<std::uint8_t>(32, 3)) << which;
    }
    // The same copy with the source selected draws, so the cases above show the refusal.
    qv_fx_call("zuvo_fset", 0, 0, 0, 0);
    qv_fx_call("zuvo_gcopy", 0, 0, 8, 4);
    EXPECT_EQ(indices_of(1), std::vector<std::uint8_t>(32, 9));
}

TEST_F(StudioEffects, ScreensOfRefusedSizesAreNotMade)
{
    ASSERT_EQ(qv_fx_screen(1, 6, 2, 4), QV_FX_OK);
    struct Bad {
        std::int32_t which, w, h, status;
    };
    // The limit is 4096 on either side: 4097 is refused for the width and for the height, and 4096
    // is accepted further down.
    for (const Bad& b : {Bad{1, 0, 5, QV_FX_BAD_SIZE}, Bad{1, 5, -1, QV_FX_BAD_SIZE}, Bad{1, 4097, 1, QV_FX_BAD_SIZE},
                         Bad{1, 1, 4097, QV_FX_BAD_SIZE}, Bad{2, 5, 5, QV_FX_BAD_SCREEN},
                         Bad{-1, 5, 5, QV_FX_BAD_SCREEN}})
        EXPECT_EQ(qv_fx_screen(b.which, b.w, b.h, 0), b.status) << b.w << " x " << b.h;
    EXPECT_EQ(qv_fx_width(1), 6);
    EXPECT_EQ(indices_of(1), std::vector<std::uint8_t>(12, 4));
    // This replaces screen 1, so it has to come after the checks that the refused calls left the 6
    // x 2 screen as it was.
    EXPECT_EQ(qv_fx_screen(1, 4096, 1, 0), QV_FX_OK);
    EXPECT_EQ(qv_fx_load_indices(0, 3, 3, nullptr), QV_FX_BAD_SIZE);
    EXPECT_EQ(qv_fx_pos(2, 0, 0), QV_FX_BAD_SCREEN);
    EXPECT_EQ(qv_fx_indices(3), nullptr);
}

TEST_F(StudioEffects, TheSampleIsItsFilesAndEncodesBackToTheSameBytes)
{
    const std::vector<std::uint8_t> pcp = file_bytes("effects_sample.pcp");
    const std::vector<std::uint8_t> pal = file_bytes("effects_sample.pal");
    ASSERT_EQ(pal.size(), 768u);
    ASSERT_EQ(qv_fx_sample(0), QV_FX_OK);
    // These comparisons have to come before anything changes the palette, because qv_fx_palette
    // gives out the module's own writable bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(qv_fx_sample_pcp(), qv_fx_sample_pcp() + qv_fx_sample_pcp_size()), pcp);
    EXPECT_EQ(std::vector<std::uint8_t>(qv_fx_palette(), qv_fx_palette() + 768), pal);
    EXPECT_EQ(qv_fx_width(0), 256);
    EXPECT_EQ(qv_fx_height(0), 192);
    // The file was written by qvtool in the layout the saver chooses; the module's own
    // encoder must choose the same and write the same bytes.
    const std::uint8_t* again = qv_fx_encode_pcp(0);
    ASSERT_NE(again, nullptr);
    // qv_fx_pcp_size takes no screen number, so it is read right after the encoding it belongs to.
    EXPECT_EQ(std::vector<std::uint8_t>(again, again + qv_fx_pcp_size()), pcp);
    // Colour 0 (the transparent colour of the keyed copies) is there to key.
    const std::vector<std::uint8_t> px = indices_of(0);
    EXPECT_NE(std::find(px.begin(), px.end(), 0), px.end());
}

TEST_F(StudioEffects, APictureEncodedByTheModuleLoadsBackPixelForPixel)
{
    // 37 x 5 is padded on every row; random bytes give runs and literals alike.
    std::vector<std::uint8_t> picture(37 * 5);
    // A fixed seed makes every run use the same picture. It must not be 0, since the shifts and
    // exclusive-ors below would then yield nothing but 0.
    std::uint32_t x = 12345;
    for (std::uint8_t& b : picture) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // About one pixel in five becomes 200, which makes equal neighbours likely; the others
        // take the top byte of x.
        b = static_cast<std::uint8_t>(x % 5 == 0 ? 200 : x >> 24);
    }
    ASSERT_EQ(qv_fx_load_indices(1, 37, 5, picture.data()), QV_FX_OK);
    const std::uint8_t* stream = qv_fx_encode_pcp(1);
    ASSERT_NE(stream, nullptr);
    // The stream lies in the module's memory, so it is copied before being handed back: loading
    // must not depend on a buffer that the module may reuse.
    const std::vector<std::uint8_t> copy(stream, stream + qv_fx_pcp_size());
    ASSERT_EQ(qv_fx_load_pcp(0, copy.data(), static_cast<std::uint32_t>(copy.size())), QV_FX_OK);
    EXPECT_STREQ(qv_fx_pcp_reason(), "");
    EXPECT_EQ(indices_of(0), picture);
}

TEST_F(StudioEffects, ADamagedPictureIsRefusedWithItsReasonAndTheScreenKept)
{
    const std::vector<std::uint8_t> pcp = file_bytes("effects_sample.pcp");
    ASSERT_GT(pcp.size(), 100u);
    // The size check above guarantees that bytes 12 to 15 exist. Clearing them leaves the file at
    // its full length, so it is the height that has to be noticed and not missing data.
    std::vector<std::uint8_t> no_height = pcp;
    for (std::size_t at = 12; at < 16; ++at)  // the height field
        no_height.at(at) = 0;
    struct Damaged {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Damaged cases[] = {
        {"cut short", std::vector<std::uint8_t>(pcp.begin(), pcp.begin() + static_cast<long>(pcp.size() / 2))},
        {"header only", std::vector<std::uint8_t>(pcp.begin(), pcp.begin() + 12)},
        {"height 0", no_height},
        {"nothing", {}},
    };
    // A small screen of 7s stands in screen 0 throughout. Each refused picture must leave its 9
    // pixels alone, so a loader that cleared or resized the screen before it had checked the data
    // would fail here.
    ASSERT_EQ(qv_fx_screen(0, 3, 3, 7), QV_FX_OK);
    for (const Damaged& d : cases) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(qv_fx_load_pcp(0, d.bytes.data(), static_cast<std::uint32_t>(d.bytes.size())), QV_FX_BAD_PICTURE);
        EXPECT_STRNE(qv_fx_pcp_reason(), "");
        EXPECT_EQ(indices_of(0), std::vector<std::uint8_t>(9, 7));
    }
}

TEST_F(StudioEffects, ColoursComeThroughThePaletteTopRowFirst)
{
    const std::uint8_t rows[] = {0, 1, 2, 255, 1, 0};
    ASSERT_EQ(qv_fx_load_indices(0, 3, 2, rows), QV_FX_OK);
    // Entries are three bytes each, red, green, blue, at index times 3; index 255 sits at byte 765
    // and fills the last three of the 768.
    std::uint8_t* pal = qv_fx_palette();
    std::memset(pal, 0, 768);
    const std::uint8_t colours[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {250, 251, 252}};
    const int index[4] = {0, 1, 2, 255};
    for (int i = 0; i < 4; ++i)
        std::memcpy(pal + index[i] * 3, colours[i], 3);
    const std::uint8_t* rgba = qv_fx_rgba(0);
    ASSERT_NE(rgba, nullptr);
    for (int i = 0; i < 6; ++i) {
        // Index 255 has its colour in the fourth row of the table. Pixel 3, the first of the
        // bottom row, is therefore expected as 250, 251, 252, and every pixel is opaque.
        const int c = rows[i] == 255 ? 3 : rows[i];
        EXPECT_EQ(rgba[i * 4], colours[c][0]) << i;
        EXPECT_EQ(rgba[i * 4 + 1], colours[c][1]) << i;
        EXPECT_EQ(rgba[i * 4 + 2], colours[c][2]) << i;
        EXPECT_EQ(rgba[i * 4 + 3], 255) << i;
    }
}

}  // namespace
