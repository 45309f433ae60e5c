// byte_cursor.h -- the only way a parser reads outside bytes (files, streams, containers).
//
// Reads are bounds-checked. A short read returns 0 (or an empty span) and clears ok(),
// so a forgotten need() gives a wrong status, never a read past the delivered bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel {

class ByteCursor {
public:
    ByteCursor() noexcept = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes) noexcept : b_(bytes) {}

    std::size_t size() const noexcept { return b_.size(); }
    std::size_t pos() const noexcept { return at_; }
    std::size_t left() const noexcept { return b_.size() - at_; }
    bool need(std::size_t n) const noexcept { return n <= left(); }
    bool ok() const noexcept { return ok_; }

    // Moves to an absolute position; a position past the end clears ok().
    bool seek(std::size_t pos) noexcept
    {
        if (pos > b_.size()) {
            ok_ = false;
            return false;
        }
        at_ = pos;
        return true;
    }

    bool skip(std::size_t n) noexcept
    {
        if (!need(n)) {
            ok_ = false;
            at_ = b_.size();
            return false;
        }
        at_ += n;
        return true;
    }

    std::uint8_t u8() noexcept
    {
        if (!need(1))
            return fail();
        return b_[at_++];
    }

    std::uint16_t u16le() noexcept
    {
        if (!need(2))
            return fail();
        const std::uint16_t v = static_cast<std::uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }

    std::uint32_t u24le() noexcept
    {
        if (!need(3))
            return fail();
        const std::uint32_t v = static_cast<std::uint32_t>(b_[at_]) |
                                (static_cast<std::uint32_t>(b_[at_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(b_[at_ + 2]) << 16);
        at_ += 3;
        return v;
    }

    std::uint32_t u32le() noexcept
    {
        if (!need(4))
            return fail();
        const std::uint32_t v = static_cast<std::uint32_t>(b_[at_]) |
                                (static_cast<std::uint32_t>(b_[at_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(b_[at_ + 2]) << 16) |
                                (static_cast<std::uint32_t>(b_[at_ + 3]) << 24);
        at_ += 4;
        return v;
    }

    std::int32_t i32le() noexcept { return static_cast<std::int32_t>(u32le()); }

    // The next n bytes, or an empty span (and ok() cleared) when fewer are left.
    std::span<const std::uint8_t> take(std::size_t n) noexcept
    {
        if (!need(n)) {
            ok_ = false;
            at_ = b_.size();
            return {};
        }
        const auto s = b_.subspan(at_, n);
        at_ += n;
        return s;
    }

    std::span<const std::uint8_t> rest() const noexcept { return b_.subspan(at_); }

private:
    std::uint8_t fail() noexcept
    {
        ok_ = false;
        at_ = b_.size();
        return 0;
    }

    std::span<const std::uint8_t> b_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Little-endian reads of a value known to lie inside a buffer (the caller has checked).
inline std::uint32_t load_u32le(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store_u32le(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void store_u24le(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace quorvel
