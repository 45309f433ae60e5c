// api.cpp -- the module's entry points beside qvtool's own command line (main): what kind
// of file the page was given, the palette of a picture, and the entries of a pack a script
// could never read, for the page to show beside the files. Each is
// marked EMSCRIPTEN_KEEPALIVE, which exports it; buffers pass through the module's memory
// (malloc and free are exported for the page).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack_reading.h"
#include "pcp/codec.h"
#include "sound/wave_scramble.h"
#include "tool.h"

namespace {

// What the page was handed, told apart by the first bytes, as the readers tell them apart.
enum StudioKind : std::int32_t {
    kind_unknown = 0,
    kind_pcp = 1,
    kind_container = 2,
    kind_dpmx = 3,
    kind_dpm2 = 4,
    kind_wave = 5,
    kind_picture = 6,
};

std::uint32_t le32(const std::uint8_t* p) noexcept
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" {

// The kind of the file at `path` in the module's file system.
EMSCRIPTEN_KEEPALIVE std::int32_t studio_file_kind(const char* path)
{
    std::uint8_t head[4] = {};
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return kind_unknown;
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got == sizeof head) {
        using namespace quorvel;
        const std::uint32_t tag = le32(head);
        if (tag == pcp::kTagRowsFill || tag == pcp::kTagColumnsFill || tag == pcp::kTagRowsSkip ||
            tag == pcp::kTagColumnsSkip)
            return kind_pcp;
        if (std::memcmp(head, "ZUvo", 4) == 0)
            return kind_container;
        if (tag == pack::kPackMagic)
            return kind_dpmx;
        if (tag == pack::kDpm2Magic)
            return kind_dpm2;
        // A plain WAVE file, or its scrambled form ("ZUVO"), which the sound loader takes too.
        if (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, sound::kScrambleMagic, 4) == 0)
            return kind_wave;
    }
    return quorvel::qvtool::is_picture_file(path) ? kind_picture : kind_unknown;
}

// The palette of the picture or palette file at `path` as qvtool reads it (--palette):
// red, green, blue for each entry into `out` (room for 256 entries). The entry count, or
// -1 when the file has no palette to take.
EMSCRIPTEN_KEEPALIVE std::int32_t studio_palette(const char* path, std::uint8_t* out)
{
    try {
        const quorvel::qvtool::PaletteFile palette = quorvel::qvtool::read_palette(path);
        std::int32_t n = 0;
        for (const auto& c : palette.colours) {
            if (n == 256)
                break;
            out[3 * n] = c.r;
            out[3 * n + 1] = c.g;
            out[3 * n + 2] = c.b;
            ++n;
        }
        return n;
    } catch (const quorvel::qvtool::Failure&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// The entries of the pack at `base` in the file at `path`, as `pack list` reads them: a line
// "<path>\t<note>\n" for each, the note saying why a script could never read the entry
// (empty when it can). The text is the caller's to free(); nullptr when no pack is there.
EMSCRIPTEN_KEEPALIVE char* studio_pack_notes(const char* path, std::int32_t base)
{
    using namespace quorvel::qvtool;
    try {
        PackFile pack(path, base);
        std::vector<Listed> before;
        std::string out;
        for (const Listed& e : pack.entries()) {
            out += e.path + '\t' + unreachable(e, before, pack.dpm2()) + '\n';
            before.push_back(e);
        }
        char* text = static_cast<char*>(std::malloc(out.size() + 1));
        if (text != nullptr)
            std::memcpy(text, out.c_str(), out.size() + 1);
        return text;
    } catch (const Failure&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // extern "C"
