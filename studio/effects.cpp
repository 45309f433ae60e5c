// effects.cpp -- the studio's effects: host-style screens, their palette, and the transfers.
#include "effects.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "pcp/codec.h"
#include "pcp/files.h"
#include "plugin/op_table.h"
#include "quorvel.h"
#include "screen/plane.h"

namespace {

using quorvel::plugin::SlotKind;
namespace screen = quorvel::screen;
namespace pcp = quorvel::pcp;

// The built-in picture and its palette file (studio/effects_sample.pcp and .pal, made
// by effects_sample.py from effects_sample.qvs), as arrays CMake writes at build time.
#include "effects_sample.inc"

// Larger screens would only make the page slow to redraw as its arguments move.
constexpr std::int32_t kMaxSide = 4096;

// The transfers the page may call: the plug-in's screen transfer family, through its own
// export wrappers. Everything else (files, packs, the bank, sound) needs a host the page
// does not have, and stays out of the module.
struct Transfer {
    std::string_view name;
    quorvel::plugin::OperationFn entry;
};

constexpr Transfer kTransfers[] = {
    {"zuvo_fset", zuvo_fset},         {"zuvo_tset", zuvo_tset},         {"zuvo_copyset", zuvo_copyset},
    {"zuvo_gcopy", zuvo_gcopy},       {"zuvo_gcopy2", zuvo_gcopy2},     {"zuvo_gcopy2e", zuvo_gcopy2e},
    {"zuvo_zoomcopy", zuvo_zoomcopy}, {"zuvo_polycopy", zuvo_polycopy}, {"zuvo_rotset", zuvo_rotset},
    {"zuvo_rotpos", zuvo_rotpos},     {"zuvo_rotclip", zuvo_rotclip},   {"zuvo_rotcopy", zuvo_rotcopy},
    {"zuvo_meshcpy", zuvo_meshcpy},   {"zuvo_meshboxs", zuvo_meshboxs}, {"zuvo_MeshBOX", zuvo_MeshBOX},
    {"zuvo_mozcopy", zuvo_mozcopy},   {"zuvo_fillcopy", zuvo_fillcopy},
};

// A screen as the host keeps one: its record and its bottom-up, padded pixel array.
struct HostScreenStore {
    HostScreen record{};
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> top_down;  // qv_fx_indices' copy
    std::vector<std::uint8_t> rgba;      // qv_fx_rgba's copy

    screen::Plane plane() noexcept
    {
        screen::Plane p;
        p.pixels = pixels.data();
        p.width = record.width;
        p.height = record.height;
        p.stride = screen::host_stride(record.width, 1);
        p.bytes_per_pixel = 1;
        return p;
    }
};

struct Studio {
    std::array<HostScreenStore, 2> screens;
    std::array<std::uint8_t, 768> palette{};
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> encoded;
    std::size_t encoded_size = 0;
    char name[64] = {};
    const char* pcp_reason = "";
};

Studio& studio()
{
    static Studio s;
    return s;
}

HostScreenStore* screen_of(std::int32_t which)
{
    if (which != 0 && which != 1)
        return nullptr;
    return &studio().screens[static_cast<std::size_t>(which)];
}

// Fills the record as the interpreter fills one for an 8-bit palette screen.
std::int32_t make_screen(std::int32_t which, std::int32_t w, std::int32_t h, std::uint8_t colour)
{
    HostScreenStore* s = screen_of(which);
    if (s == nullptr)
        return QV_FX_BAD_SCREEN;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return QV_FX_BAD_SIZE;
    const std::size_t bytes = screen::host_stride(w, 1) * static_cast<std::size_t>(h);
    s->pixels.assign(bytes, colour);
    s->record = HostScreen{};
    s->record.in_use = 1;
    s->record.width = w;
    s->record.height = h;
    s->record.palette_mode = 1;
    s->record.pixels = s->pixels.data();
    s->record.pixel_bytes = static_cast<std::int32_t>(bytes);
    // The page has no window; a token stands in for one, as qvhost's native build does.
    s->record.window = s;
    return QV_FX_OK;
}

void set_row_major(HostScreenStore& s, const std::uint8_t* indices)
{
    const screen::Plane p = s.plane();
    const std::size_t w = static_cast<std::size_t>(p.width);
    for (std::int32_t y = 0; y < p.height; ++y)
        std::memcpy(p.row(y), indices + static_cast<std::size_t>(y) * w, w);
}

// The palette file's 768 bytes, or as much of them as there are.
void set_palette(std::span<const std::uint8_t> pal)
{
    std::array<std::uint8_t, 768>& to = studio().palette;
    to.fill(0);
    std::memcpy(to.data(), pal.data(), pal.size() < to.size() ? pal.size() : to.size());
}

std::int32_t load_pcp(std::int32_t which, std::span<const std::uint8_t> stream)
{
    Studio& st = studio();
    st.pcp_reason = "";
    std::int32_t w = 0, h = 0;
    pcp::Status status = pcp::header_size(stream, w, h);
    if (status == pcp::Status::ok)
        status = pcp::check_stream(stream);
    if (status != pcp::Status::ok) {
        st.pcp_reason = pcp::status_name(status);
        return QV_FX_BAD_PICTURE;
    }
    const std::int32_t made = make_screen(which, w, h, 0);
    if (made != QV_FX_OK)
        return made;
    const pcp::Status drawn = pcp::pcp_decode(screen_of(which)->plane(), screen::Point{}, stream);
    if (drawn != pcp::Status::ok) {
        st.pcp_reason = pcp::status_name(drawn);
        return QV_FX_BAD_PICTURE;
    }
    return QV_FX_OK;
}

// A transfer and the kinds of its slots, from the one operation list.
struct Found {
    const Transfer* transfer = nullptr;
    const quorvel::plugin::OperationSpec* spec = nullptr;
};

Found find_transfer(const char* name)
{
    if (name == nullptr)
        return {};
    const std::string_view wanted(name);
    for (const Transfer& t : kTransfers)
        if (t.name == wanted)
            return {&t, quorvel::plugin::find_operation_spec(wanted)};
    return {};
}

QvSlot slot_value(SlotKind kind, std::int32_t value)
{
    if (kind == SlotKind::Screen) {
        HostScreenStore* s = screen_of(value);
        return s != nullptr && !s->pixels.empty() ? reinterpret_cast<QvSlot>(&s->record) : 0;
    }
    // The host hands integers over sign-extended to the slot's width.
    return static_cast<QvSlot>(value);
}

}  // namespace

extern "C" {

int32_t qv_fx_screen(int32_t which, int32_t w, int32_t h, int32_t colour)
{
    return make_screen(which, w, h, static_cast<std::uint8_t>(colour));
}

int32_t qv_fx_width(int32_t which)
{
    const HostScreenStore* s = screen_of(which);
    return s != nullptr ? s->record.width : 0;
}

int32_t qv_fx_height(int32_t which)
{
    const HostScreenStore* s = screen_of(which);
    return s != nullptr ? s->record.height : 0;
}

int32_t qv_fx_pos(int32_t which, int32_t x, int32_t y)
{
    HostScreenStore* s = screen_of(which);
    if (s == nullptr)
        return QV_FX_BAD_SCREEN;
    s->record.cursor_x = x;
    s->record.cursor_y = y;
    return QV_FX_OK;
}

int32_t qv_fx_clear(int32_t which, int32_t colour)
{
    HostScreenStore* s = screen_of(which);
    if (s == nullptr)
        return QV_FX_BAD_SCREEN;
    std::memset(s->pixels.data(), static_cast<std::uint8_t>(colour), s->pixels.size());
    return QV_FX_OK;
}

uint8_t* qv_fx_palette(void)
{
    return studio().palette.data();
}

uint8_t* qv_fx_scratch(uint32_t n)
{
    // A file the page hands over is never larger than this; the codec's own cap is near it.
    constexpr std::uint32_t kMaxScratch = 64u << 20;
    if (n == 0 || n > kMaxScratch)
        return nullptr;
    std::vector<std::uint8_t>& scratch = studio().scratch;
    scratch.assign(n, 0);
    return scratch.data();
}

int32_t qv_fx_sample(int32_t which)
{
    const std::int32_t status = load_pcp(which, std::span<const std::uint8_t>(kSamplePcp, sizeof kSamplePcp));
    if (status == QV_FX_OK)
        set_palette(std::span<const std::uint8_t>(kSamplePal, sizeof kSamplePal));
    return status;
}

const uint8_t* qv_fx_sample_pcp(void)
{
    return kSamplePcp;
}

uint32_t qv_fx_sample_pcp_size(void)
{
    return static_cast<uint32_t>(sizeof kSamplePcp);
}

int32_t qv_fx_load_pcp(int32_t which, const uint8_t* bytes, uint32_t n)
{
    if (bytes == nullptr)
        n = 0;
    return load_pcp(which, std::span<const std::uint8_t>(bytes, n));
}

const char* qv_fx_pcp_reason(void)
{
    return studio().pcp_reason;
}

int32_t qv_fx_load_indices(int32_t which, int32_t w, int32_t h, const uint8_t* indices)
{
    if (indices == nullptr)
        return QV_FX_BAD_SIZE;
    const std::int32_t made = make_screen(which, w, h, 0);
    if (made == QV_FX_OK)
        set_row_major(*screen_of(which), indices);
    return made;
}

const uint8_t* qv_fx_encode_pcp(int32_t which)
{
    Studio& st = studio();
    st.encoded_size = 0;
    HostScreenStore* s = screen_of(which);
    if (s == nullptr || s->pixels.empty())
        return nullptr;
    const std::int32_t w = s->record.width, h = s->record.height;
    st.encoded.assign(pcp::max_stream_bytes(w, h), 0);
    const pcp::AreaView area{s->plane(), screen::Point{}};
    std::size_t length = 0;
    if (pcp::encode_shortest(area, area, w, h, pcp::Candidates::fill_layouts, st.encoded, length) < 0)
        return nullptr;
    st.encoded_size = length;
    return st.encoded.data();
}

uint32_t qv_fx_pcp_size(void)
{
    return static_cast<uint32_t>(studio().encoded_size);
}

char* qv_fx_name(void)
{
    return studio().name;
}

int32_t qv_fx_call(const char* name, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // The page writes names into qv_fx_name's block; its last byte stays the end of a text.
    studio().name[sizeof studio().name - 1] = '\0';
    const Found op = find_transfer(name);
    if (op.transfer == nullptr || op.spec == nullptr)
        return QV_FX_NOT_A_TRANSFER;
    const std::int32_t args[4] = {a, b, c, d};
    QvSlot slots[4];
    for (int i = 0; i < 4; ++i)
        slots[i] = slot_value(op.spec->slots[i], args[i]);
    const std::int32_t result = op.transfer->entry(slots[0], slots[1], slots[2], slots[3]);
    // An operation returns -v for status v; the script sees v.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(result));
}

const uint8_t* qv_fx_indices(int32_t which)
{
    HostScreenStore* s = screen_of(which);
    if (s == nullptr || s->pixels.empty())
        return nullptr;
    const screen::Plane p = s->plane();
    const std::size_t w = static_cast<std::size_t>(p.width);
    s->top_down.resize(w * static_cast<std::size_t>(p.height));
    for (std::int32_t y = 0; y < p.height; ++y)
        std::memcpy(s->top_down.data() + static_cast<std::size_t>(y) * w, p.row(y), w);
    return s->top_down.data();
}

const uint8_t* qv_fx_rgba(int32_t which)
{
    HostScreenStore* s = screen_of(which);
    if (s == nullptr || s->pixels.empty())
        return nullptr;
    // One 32-bit word per index, made once per call, so that each pixel is one look-up.
    std::uint32_t colours[256];
    const std::array<std::uint8_t, 768>& pal = studio().palette;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t rgba[4] = {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2], 255};
        std::memcpy(&colours[i], rgba, 4);
    }
    const screen::Plane p = s->plane();
    const std::size_t w = static_cast<std::size_t>(p.width);
    s->rgba.resize(w * static_cast<std::size_t>(p.height) * 4);
    std::uint8_t* out = s->rgba.data();
    for (std::int32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* row = p.row(y);
        for (std::size_t x = 0; x < w; ++x, out += 4)
            std::memcpy(out, &colours[row[x]], 4);
    }
    return s->rgba.data();
}

}  // extern "C"
