// file_fixtures.cpp -- files for case tables.
#include "support/file_fixtures.h"

#include <optional>
#include <stdexcept>

#include "support/call_script.h"
#include "support/pack_writer.h"
#include "support/qvx_writer.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

// Turns a fixture description into named byte buffers and, for write_fixtures, into files on disk.
// Items are handled from left to right and each finished buffer goes into one map, from which
// later items take their members, so an item can use only names built before it. Malformed items
// detected here all end in the same exception type. Writing reads the description a second time,
// because the map no longer shows which names carried a '~'.
[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Turns a failed parse into the exception, so the branches below can use the value directly inside
// an expression.
std::int64_t number(const std::string& word)
{
    std::int64_t v = 0;
    if (!parse_int(word, v))
        bad("not a number: " + word);
    return v;
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> build_fixtures(std::string_view description)
{
    std::map<std::string, Bytes> built;
    for (const std::string& item : split_trimmed(description, ';')) {
        const auto w = words_of(item);
        // The size is tested first, so w[1], w[2] and w[0][0] are read only when those words
        // exist. A kind without any argument, such as "a = hex", is refused here too.
        if (w.size() < 3 || w[1] != "=")
            bad("a fixture reads '<name> = <kind> ...': " + item);
        const std::string name = w[0][0] == '~' ? w[0].substr(1) : w[0];
        const std::string& kind = w[2];
        // Looks in the map before the current item is stored, so an item that names itself fails
        // unless an earlier item had that name. Members are copied from the returned reference.
        const auto fixture = [&](const std::string& n) -> const Bytes& {
            const auto it = built.find(n);
            if (it == built.end())
                bad("no fixture named " + n + " before: " + item);
            return it->second;
        };
        Bytes out;
        std::size_t i = 3;
        if (kind == "hex") {
            // The words are joined before decoding, so digits may be grouped freely: "0 1" gives
            // the single byte 01.
            std::string hex;
            for (; i < w.size(); ++i)
                hex += w[i];
            out = from_hex(hex);
        } else if (kind == "pcp") {
            // Seven words are the name, '=', the kind and four arguments; the body may be empty.
            // "len" is recognised only directly after them, and later words are taken as hex.
            if (w.size() < 7 || w[3].size() != 4)
                bad("pcp needs a tag, w, h and a first-record offset: " + item);
            std::optional<std::int32_t> length;
            i = 7;
            if (i + 1 < w.size() && w[i] == "len") {
                length = static_cast<std::int32_t>(number(w[i + 1]));
                i += 2;
            }
            std::string body;
            for (; i < w.size(); ++i)
                body += w[i];
            out = pcp_stream(w[3], static_cast<std::int32_t>(number(w[4])), static_cast<std::int32_t>(number(w[5])),
                             static_cast<std::uint32_t>(number(w[6])), from_hex(body), length);
        } else if (kind == "qvx") {
            QvxLayout layout;
            std::string magic = "ZUvo";
            std::vector<Bytes> members;
            for (; i < w.size(); ++i) {
                // An option counts as one only when its value follows, and ++i consumes that
                // value. Otherwise the word is looked up as a fixture name, so a trailing "count"
                // means a fixture called count.
                if (w[i] == "count" && i + 1 < w.size())
                    layout.count = static_cast<std::int32_t>(number(w[++i]));
                else if (w[i] == "gap" && i + 1 < w.size())
                    layout.gap = static_cast<std::size_t>(number(w[++i]));
                else if (w[i] == "magic" && i + 1 < w.size() && w[i + 1].size() == 4)
                    magic = w[++i];
                else
                    members.push_back(fixture(w[i]));
            }
            // The layout holds a bare pointer, so it is taken after the loop, when magic can no
            // longer be reassigned. The string lives until the container is built.
            layout.magic = magic.c_str();
            out = build_qvx(members, layout);
        } else if (kind == "pack") {
            PackLayout layout;
            std::string magic = "DPMX";
            std::vector<PackMember> members;
            for (; i < w.size(); ++i) {
                if (w[i] == "dpm2") {
                    layout.dpm2 = true;
                } else if (w[i] == "prefix" && i + 1 < w.size()) {
                    layout.prefix_bytes = static_cast<std::size_t>(number(w[++i]));
                } else if (w[i] == "magic" && i + 1 < w.size() && w[i + 1].size() == 4) {
                    magic = w[++i];
                } else if (w[i] == "entries" && i + 1 < w.size()) {
                    layout.entry_count = static_cast<std::int32_t>(number(w[++i]));
                } else if (w[i] == "encrypt" && i + 1 < w.size()) {
                    layout.encrypted_entry = static_cast<std::int32_t>(number(w[++i]));
                } else {
                    // "a:b" stores the bytes of fixture b under the name a. Without a colon,
                    // substr takes the whole word, and it serves as both names.
                    const auto colon = w[i].find(':');
                    const std::string member = w[i].substr(0, colon);
                    const std::string from = colon == std::string::npos ? member : w[i].substr(colon + 1);
                    members.push_back({member, fixture(from)});
                }
            }
            layout.magic = magic.c_str();
            out = build_pack(members, layout);
        } else {
            bad("unknown fixture kind '" + kind + "': " + item);
        }
        // A repeated name replaces the earlier buffer, and items after this one see the new bytes.
        built[name] = std::move(out);
    }
    return built;
}

void write_fixtures(std::string_view description, const std::filesystem::path& dir)
{
    // Everything is built before the first write, so a malformed description leaves no files
    // behind.
    const auto built = build_fixtures(description);
    for (const std::string& item : split_trimmed(description, ';')) {
        const auto w = words_of(item);
        // Without a '~' the first word is exactly the map key, so at() finds it. If a name is
        // repeated, each write puts out the last buffer built for it.
        if (!w.empty() && w[0][0] != '~')
            write_file_bytes(dir / w[0], built.at(w[0]));
    }
}

}  // namespace quorvel::test
