// files.h -- PCP images in files: reading streams, the loaders, the savers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pack/pack.h"
#include "pcp/codec.h"
#include "pcp/statuses.h"
#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::pcp {

// A loader takes a stream whose tag, as a signed little-endian int32, lies between the
// values of "QV00" and "QV99" (so every fourth byte from '1' to '8' passes, whatever the
// first three bytes).
bool tag_accepted(std::uint32_t tag) noexcept;

// A stream in memory from the plug-in's allocator (read whole, or being saved), given up
// with the object.
//
// One block of up to kKeptStreamBytes is kept for the next stream rather than freed: the
// Windows heap hands out blocks of a picture's size fresh from the system every time, and
// filling their new pages costs as much as reading the file.
constexpr std::size_t kKeptStreamBytes = std::size_t{1} << 20;

class StreamBuffer {
public:
    StreamBuffer() noexcept = default;
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
    std::uint8_t* data() noexcept { return data_; }
    // Memory for `size` bytes (the kept block when it is large enough), whose content is
    // not set; false for 0 bytes or when the memory cannot be had.
    bool allocate(std::size_t size) noexcept;
    // Gives up what is held (to the kept block where it fits).
    void clear() noexcept;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Frees the kept stream block (for tests, which count allocations from a state at load).
void release_kept_stream() noexcept;

enum class ReadStatus : std::int32_t {
    ok = 0,
    cannot_open,    // the file cannot be opened
    short_field,    // the tag or the length field is not in the file whole
    tag_refused,    // the tag lies outside the accepted range
    no_memory,      // the length's memory cannot be allocated
    no_length,      // the length field is 0 or less: memory for it is never handed out
    beyond_file,    // the file holds fewer bytes than the length field claims
    out_of_reach,   // offset + length lies beyond what the reader's int32 offsets reach
};

const char* read_status_name(ReadStatus s) noexcept;

// The loaders answer both as an allocation that failed (status 100).
constexpr bool is_memory_failure(ReadStatus s) noexcept
{
    return s == ReadStatus::no_memory || s == ReadStatus::no_length;
}

// Reads the stream that begins at `offset` of the named file through the pack reader:
// the tag (which must be accepted), the length field L, then from `offset` the L bytes,
// or fewer when L claims more than decoding can need (decode_bound: at most 19 + W × H ×
// the record size, more only for streams whose records of length 0 need it). The file
// must hold all L bytes before any memory is allocated.
ReadStatus read_stream(const char* name, std::int32_t offset, StreamBuffer& out) noexcept;
// The same through a file already open, which serves every read.
ReadStatus read_stream(pack::NamedFile& file, std::int32_t offset, StreamBuffer& out) noexcept;

// The operations, as status values (0 or more); the exports negate them.
std::int32_t load_pcp(const HostScreen* screen, const char* name, const char* pack_spec) noexcept;
std::int32_t load_container_member(const HostScreen* screen, const char* name, std::int32_t index,
                                   const char* pack_spec) noexcept;
std::int32_t container_member_format(const char* name, std::int32_t index, const char* pack_spec) noexcept;

enum class Candidates {
    fill_layouts,  // modes 0 and 1; a tie goes to mode 1
    all_layouts,   // modes 0 to 3; a tie keeps the lower mode
};

// Encodes the w × h area in every candidate layout into `buffer` (max_stream_bytes(w, h)
// bytes at least) and leaves the shortest stream there; returns its mode and stores its
// length. The skip layouts are candidates only when the reference area lies wholly on its
// plane. Returns -1 when the area cannot be encoded (pcp_encode refuses it).
std::int32_t encode_shortest(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             Candidates candidates, std::span<std::uint8_t> buffer, std::size_t& length) noexcept;

// What a save came to, one value per reason (worded in pcp/reasons.cpp).
enum class SaveResult : std::int32_t {
    saved = 0,
    no_screen,     // the screen has no 8-bit pixels: status 102
    area_refused,  // size below 1, too large, or the area not wholly on the screen: status 102
    no_memory,     // status 100
    write_failed,  // status 101
};

struct SaveOutcome {
    std::int32_t status = 0;  // the mode written, or the failure's status (pcp/statuses.h)
    SaveResult result = SaveResult::saved;
    screen::ScreenFault fault = screen::ScreenFault::none;  // for no_screen
};

// Saves the w × h area at the screen's current position to the named file in the
// shortest candidate layout. A failure leaves any existing file of that name as it was.
SaveOutcome save_pcp(const HostScreen* screen, const char* name, std::int32_t w, std::int32_t h,
                     Candidates candidates) noexcept;

}  // namespace quorvel::pcp
