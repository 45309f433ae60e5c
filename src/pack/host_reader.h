// host_reader.h -- reading files through the runtime: its own size and read functions,
// taken from the plug-in info record it passes to an operation declared with pexinfo.
//
// The record (the interpreter's public structure; little-endian, natural alignment):
//   +0 int16 version   +2 int16 minor version   then 15 pointers the plug-in does not use,
//   then read(name, buffer, count, offset) and size(name), both in the C calling
//   convention. 32-bit runtime: read at +64, size at +68; 64-bit runtime: +128 and +136.
// size() answers the byte count of the file the runtime's bload would read (a member of
// one of its packs, else the disk file), or a negative value when it has none. read()
// reads `count` bytes from `offset` of it and does not stop at the member's end: every
// read is clamped to size() here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::pack {

using HostReadFn = int (*)(char* name, void* buffer, int count, int offset);
using HostSizeFn = int (*)(char* name);

struct HostInfo {
    std::int16_t version;
    std::int16_t minor;
    void* unused[15];
    HostReadFn read;
    HostSizeFn size;
};

static_assert(offsetof(HostInfo, read) == (sizeof(void*) == 4 ? 64 : 128));
static_assert(offsetof(HostInfo, size) == (sizeof(void*) == 4 ? 68 : 136));

// The versions whose records have this layout: the interpreter's 3.x runtimes.
constexpr std::int16_t kHostVersionFirst = 0x3000;
constexpr std::int16_t kHostVersionLast = 0x3FFF;

enum class HostInstall {
    installed,
    no_record,        // a null record: there is no runtime to ask
    unknown_version,  // a version outside the known range: its layout is not known
    no_functions,     // a known version without the two functions
};

// Takes the runtime's size and read functions from its record; any outcome but
// `installed` leaves the reader as it was.
HostInstall install_host_reader(const HostInfo* info) noexcept;

// Notes for the trace which reader serves the loads after that outcome, when it is on.
void note_host_install(HostInstall got, const HostInfo* info) noexcept;

// Forgets the runtime's functions (also a part of reset_state()).
void remove_host_reader() noexcept;

bool host_reader_installed() noexcept;

// The size the runtime reports for `name`, or -1 when it has none (or no reader is
// installed, or the name is too long to hand over).
std::int64_t host_size(const char* name) noexcept;

// Reads up to `count` bytes from `offset` of the runtime's file `name`, which is `size`
// bytes long (as host_size() said): never more than size - offset. Returns the bytes
// read (0 to count).
std::int32_t host_read(const char* name, std::int64_t size, void* buffer, std::int32_t count,
                       std::int32_t offset) noexcept;

}  // namespace quorvel::pack
