// bank.cpp -- the slot table, captures from screens and drawing back onto them.
//
// Slot row i (i = 0 the first row of the buffer) is the area's row cursor_y + height - 1 - i,
// so a slot keeps the area's rows in the screen's own bottom-up order and a transfer
// between the two is a copy of rows through Plane views: packed on the slot's side, the
// host's padded stride on the screen's. Every row moves whole (every pixel, every byte of
// a 24-bit pixel); rows that follow each other without gaps on both sides move as one block.
#include "bank/bank.h"

#include <cstring>

#include "bank/compress.h"
#include "common/copy.h"
#include "common/memory.h"
#include "common/wrap.h"

namespace quorvel::bank {
namespace {

BankState g_state;

using screen::Plane;
using screen::Transfer;

// Copies the pixels of transfer t from src to dst, both of the same depth, clipped to
// both planes.
void move_rows(const Plane& src, const Plane& dst, Transfer t) noexcept
{
    if (screen::clip_transfer(src, dst, t))
        screen::copy_rows(src, dst, t);
}

CaptureOutcome capture_into(const HostScreen* record, std::int32_t n, std::int32_t width, std::int32_t height,
                            bool is_24bit) noexcept
{
    std::uint8_t* buffer = remake_slot(n, width, height, is_24bit);
    if (buffer == nullptr) {
        std::int32_t area = 0, bytes = 0;
        const bool holds = checked_area(width, height, area) && checked_area(area, is_24bit ? 3 : 1, bytes);
        return {holds ? CaptureResult::no_memory : CaptureResult::bad_size, screen::ScreenFault::none, width};
    }
    const Plane slot = slot_plane(*slot_at(n));
    const screen::Screen from = screen::host_screen(record, slot.bytes_per_pixel);
    const Transfer t{from.cursor.x, from.cursor.y, 0, 0, width, height};

    // Parts of the area that lie off the screen are kept as 0.
    Transfer on_screen = t;
    if (!screen::clip_transfer(from.plane, slot, on_screen) || on_screen.w != width || on_screen.h != height)
        std::memset(buffer, 0, plain_bytes(*slot_at(n)));
    move_rows(from.plane, slot, t);
    const screen::ScreenFault fault = screen::host_screen_fault(record, slot.bytes_per_pixel);
    if (fault != screen::ScreenFault::none)
        return {CaptureResult::no_screen, fault, width};
    return {CaptureResult::captured, fault, width};
}

}  // namespace

BankState& state() noexcept { return g_state; }

void reset_state() noexcept
{
    free_all_slots();
    g_state.bank_initialised = 0;
}

ChibiSlot* slot_at(std::int32_t n) noexcept
{
    if (n < 0 || n >= kSlotCount)
        return nullptr;
    return &g_state.slots[n];
}

void release_slot(std::int32_t n) noexcept
{
    ChibiSlot* slot = slot_at(n);
    if (slot == nullptr)
        return;
    mem::release(slot->pixels);
    *slot = ChibiSlot{};
}

std::uint8_t* make_slot(std::int32_t n, std::int32_t width, std::int32_t height, bool is_24bit) noexcept
{
    ChibiSlot* slot = slot_at(n);
    if (slot == nullptr)
        return nullptr;
    release_slot(n);
    // Two negative sizes would make a positive product: both must be at least 1.
    std::int32_t area = 0, bytes = 0;
    if (!checked_area(width, height, area) || !checked_area(area, is_24bit ? 3 : 1, bytes))
        return nullptr;
    auto* buffer = static_cast<std::uint8_t*>(mem::allocate(static_cast<std::size_t>(bytes)));
    if (buffer == nullptr)
        return nullptr;
    slot->width = width;
    slot->height = height;
    slot->is_24bit = is_24bit ? 1 : 0;
    slot->is_compressed = 0;
    slot->pixels = buffer;
    return buffer;
}

std::uint8_t* remake_slot(std::int32_t n, std::int32_t width, std::int32_t height, bool is_24bit) noexcept
{
    ChibiSlot* slot = slot_at(n);
    std::int32_t area = 0, bytes = 0;
    if (slot == nullptr || slot->pixels == nullptr || !checked_area(width, height, area) ||
        !checked_area(area, is_24bit ? 3 : 1, bytes))
        return make_slot(n, width, height, is_24bit);
    if (slot->is_compressed != 0 || plain_bytes(*slot) != static_cast<std::size_t>(bytes)) {
        // The old buffer is resized rather than released, so that the allocator can keep
        // its pages: a compressed slot grows back into the room its form left.
        auto* resized = static_cast<std::uint8_t*>(mem::resize(slot->pixels, static_cast<std::size_t>(bytes)));
        if (resized == nullptr) {
            release_slot(n);
            return nullptr;
        }
        slot->pixels = resized;
    }
    slot->width = width;
    slot->height = height;
    slot->is_24bit = is_24bit ? 1 : 0;
    slot->is_compressed = 0;
    return slot->pixels;
}

screen::Plane slot_plane(const ChibiSlot& slot) noexcept
{
    if (slot.pixels == nullptr || slot.is_compressed != 0)
        return {};
    return screen::packed_plane(slot.pixels, slot.width, slot.height, slot.is_24bit != 0 ? 3 : 1);
}

std::size_t plain_bytes(const ChibiSlot& slot) noexcept
{
    if (slot.pixels == nullptr)
        return 0;
    return static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height) *
           (slot.is_24bit != 0 ? std::size_t{3} : std::size_t{1});
}

void init_bank() noexcept
{
    if (g_state.bank_initialised == 1)
        return;
    // Slots filled before the first call are released, not merely forgotten.
    free_all_slots();
    g_state.bank_initialised = 1;
}

CaptureOutcome capture(const HostScreen* screen, std::int32_t n, std::int32_t w, std::int32_t h) noexcept
{
    if (slot_at(n) == nullptr)
        return {CaptureResult::outside_table};
    return capture_into(screen, n, (w / 4) * 4, h, false);
}

CaptureOutcome capture_full_colour(const HostScreen* screen, std::int32_t n, std::int32_t w, std::int32_t h) noexcept
{
    if (slot_at(n) == nullptr)
        return {CaptureResult::outside_table};
    // In 64 bits, so that a huge width cannot wrap round to a small one.
    const std::int64_t words = (3 * std::int64_t{w}) / 4;
    const auto width = static_cast<std::int32_t>((4 * words) / 3);
    return capture_into(screen, n, width, h, true);
}

PutOutcome put(const HostScreen* record, std::int32_t n) noexcept
{
    const ChibiSlot* slot = slot_at(n);
    if (slot == nullptr)
        return {PutResult::outside_table};
    if (slot->pixels == nullptr)
        return {PutResult::empty_slot};
    const int bpp = slot->is_24bit != 0 ? 3 : 1;
    const screen::Screen to = screen::host_screen(record, bpp);
    if (to.plane.empty())
        return {PutResult::no_pixels, screen::host_screen_fault(record, bpp), bpp == 3};
    screen::Point at = to.cursor;
    if (slot->width == to.plane.width && slot->height == to.plane.height)
        at = {0, 0};

    if (slot->is_24bit == 0 && slot->is_compressed != 0) {
        draw_compressed_slot(*slot, to.plane, at.x, at.y);
        return {};
    }
    move_rows(slot_plane(*slot), to.plane, {0, 0, at.x, at.y, slot->width, slot->height});
    return {};
}

void free_slots(std::int32_t a, std::int32_t b) noexcept
{
    const auto clamp = [](std::int32_t v) { return v < 0 ? 0 : (v >= kSlotCount ? kSlotCount - 1 : v); };
    a = clamp(a);
    b = clamp(b);
    if (a >= b) {
        release_slot(a);
        return;
    }
    for (std::int32_t n = a; n <= b; ++n)
        release_slot(n);
}

void free_all_slots() noexcept
{
    for (std::int32_t n = 0; n < kSlotCount; ++n)
        release_slot(n);
}

std::int32_t slot_info(std::int32_t n, std::int32_t code) noexcept
{
    const ChibiSlot* slot = slot_at(n);
    if (slot == nullptr || slot->pixels == nullptr)
        return 0;
    switch (code) {
    case 1: return slot->width;
    case 2: return slot->height;
    case 3: return slot->is_compressed;
    case 4: return slot->is_24bit;
    default: return 1;
    }
}

}  // namespace quorvel::bank
