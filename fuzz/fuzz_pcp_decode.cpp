// fuzz_pcp_decode.cpp -- the PCP stream decoder over arbitrary bytes, and encoder round trips.
//
// Input: the stream, then four option bytes: destination width and height (1..64), the
// image's position (signed), and a flags byte (bit 0: a packed slot buffer instead of a
// host screen; bit 1: also encode the stream's bytes as an image in mode (flags >> 2) & 3
// and decode that back).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pcp/codec.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"

using namespace quorvel;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void round_trip(const std::vector<std::uint8_t>& bytes, std::int32_t w, std::int32_t mode)
{
    const auto n = static_cast<std::int32_t>(bytes.size() < 4096 ? bytes.size() : 4096);
    if (n < w)
        return;
    const std::int32_t h = n / w;
    // The image at (1, 0); the reference area, the same bytes shifted by one, at (1, h).
    test::GuardedScreen s(w + 2, 2 * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            s.set(1 + x, y, bytes[i]);
            s.set(1 + x, h + y, bytes[(i + 1) % static_cast<std::size_t>(n)]);
        }
    const screen::Plane p = screen::host_plane(s.record(), 1);
    std::vector<std::uint8_t> out(pcp::max_stream_bytes(w, h));
    const std::size_t len = pcp::pcp_encode({p, {1, 0}}, {p, {1, h}}, w, h, mode, out);
    require(len >= pcp::kHeaderBytes + 1 && len <= out.size());
    out.resize(len);

    test::GuardedScreen back(w, h);
    if (mode >= 2)
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                back.set(x, y, s.get(1 + x, h + y));
    require(pcp::pcp_decode(screen::host_plane(back.record(), 1), {0, 0}, out) == pcp::Status::ok);
    require(back.picture() == s.picture(1, 0, w, h));
    require(back.guards_intact() && s.guards_intact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint8_t* opt = data + size - 4;
    // An exact-size copy, so that a read past the stream is a read past the allocation.
    const std::vector<std::uint8_t> stream(data, data + size - 4);
    const std::int32_t w = 1 + opt[0] % 64, h = 1 + opt[1] % 64;
    const screen::Point at{static_cast<std::int8_t>(opt[2]), static_cast<std::int8_t>(opt[3] & 0xF0) / 4};
    const std::uint8_t flags = opt[3] & 0x0F;

    pcp::StreamFacts facts;
    const pcp::Status checked = pcp::check_stream(stream, facts);
    // The place the check names lies within the stream, and a sound stream's items cover
    // its picture exactly.
    require(facts.at <= stream.size());
    if (checked == pcp::Status::ok) {
        pcp::StreamHeader hd;
        require(pcp::read_header(stream, hd) == pcp::Status::ok);
        require(facts.literals + facts.run_pixels == static_cast<std::size_t>(hd.width) * static_cast<std::size_t>(hd.height));
        require(pcp::kHeaderBytes + facts.literals + facts.records * 6 <= facts.at);
    }
    if (flags & 1) {
        std::vector<std::uint8_t> slot(static_cast<std::size_t>(w * h), 0x5A);
        const std::vector<std::uint8_t> before = slot;
        const pcp::Status s = pcp::pcp_decode(screen::packed_plane(slot.data(), w, h, 1), at, stream);
        require(s == checked);
        require(s == pcp::Status::ok || slot == before);
    } else {
        test::GuardedScreen screen(w, h);
        screen.fill_pattern();
        const std::vector<std::uint8_t> before = screen.packed();
        const pcp::Status s = pcp::pcp_decode(screen::host_plane(screen.record(), 1), at, stream);
        require(s == checked);
        require(screen.guards_intact());
        require(s == pcp::Status::ok || screen.packed() == before);
    }
    if (flags & 2)
        round_trip(stream, w, (flags >> 2) & 3);
    return 0;
}
