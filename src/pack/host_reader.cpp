// host_reader.cpp -- the runtime's size and read functions, clamped to the size it reports.
#include "pack/host_reader.h"

#include <cstring>

#include "common/trace.h"
#include "pack/pack.h"

namespace quorvel::pack {
namespace {

HostReadFn g_read = nullptr;
HostSizeFn g_size = nullptr;

// The runtime takes a writable text; it gets a private copy, so the caller's stays as it was.
struct NameCopy {
    char text[kMaxPathLength + 1];
    bool fits = false;

    explicit NameCopy(const char* name) noexcept
    {
        const std::size_t n = std::strlen(name);
        if (n > static_cast<std::size_t>(kMaxPathLength))
            return;
        std::memcpy(text, name, n + 1);
        fits = true;
    }
};

}  // namespace

void note_host_install(HostInstall got, const HostInfo* info) noexcept
{
    if (!trace::on())
        return;
    switch (got) {
    case HostInstall::no_record:
        trace::note("no runtime info record was passed (declare the operation with pexinfo), files are read by the "
                    "plug-in itself");
        break;
    case HostInstall::unknown_version:
        trace::note("the runtime's info record has version %04X.%d, which the plug-in does not know; files are read "
                    "by the plug-in itself",
                    static_cast<unsigned>(static_cast<std::uint16_t>(info->version)), static_cast<int>(info->minor));
        break;
    case HostInstall::no_functions:
        trace::note("the runtime's info record has no file functions, files are read by the plug-in itself");
        break;
    case HostInstall::installed:
        trace::note("files are read through the runtime (its info record has version %04X.%d)",
                    static_cast<unsigned>(static_cast<std::uint16_t>(info->version)), static_cast<int>(info->minor));
        break;
    }
}

HostInstall install_host_reader(const HostInfo* info) noexcept
{
    if (info == nullptr)
        return HostInstall::no_record;
    if (info->version < kHostVersionFirst || info->version > kHostVersionLast)
        return HostInstall::unknown_version;
    if (info->read == nullptr || info->size == nullptr)
        return HostInstall::no_functions;
    g_read = info->read;
    g_size = info->size;
    return HostInstall::installed;
}

void remove_host_reader() noexcept
{
    g_read = nullptr;
    g_size = nullptr;
}

bool host_reader_installed() noexcept { return g_read != nullptr && g_size != nullptr; }

std::int64_t host_size(const char* name) noexcept
{
    if (!host_reader_installed() || name == nullptr)
        return -1;
    NameCopy copy(name);
    if (!copy.fits)
        return -1;
    const int size = g_size(copy.text);
    return size < 0 ? -1 : size;
}

std::int32_t host_read(const char* name, std::int64_t size, void* buffer, std::int32_t count,
                       std::int32_t offset) noexcept
{
    if (!host_reader_installed() || name == nullptr || buffer == nullptr || count <= 0)
        return 0;
    const std::int64_t at = offset > 0 ? offset : 0;
    if (at >= size)
        return 0;
    const std::int64_t left = size - at;
    const auto wanted = static_cast<int>(left < count ? left : count);
    NameCopy copy(name);
    if (!copy.fits)
        return 0;
    const int got = g_read(copy.text, buffer, wanted, static_cast<int>(at));
    // The runtime answers the bytes it read, or a negative value when it read none.
    if (got <= 0)
        return 0;
    return got < wanted ? got : wanted;
}

}  // namespace quorvel::pack
