// files.cpp -- whole-file reads and writes.
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "file_names.h"

namespace quorvel::qvhost {
namespace {

// Reads and writes whole files, reporting failure as false plus a short reason in the caller's
// error string. Reading gathers fixed-size chunks up to the limit below; writing fills a sibling
// ".part" file and renames it over the target once it has closed without error. When the sibling
// cannot be opened, the path is probed again to find a plainer reason than errno gives.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

std::string reason(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

}  // namespace

std::string write_failure(const std::string& path, int err)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string folder = files::folder_of(path);
    if (!folder.empty()) {
        // The folder as written, without the separator that ends it ("out/" is "out").
        const std::string shown = folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')
                                      ? folder.substr(0, folder.size() - 1)
                                      : folder;
        // The error_code overload keeps a failed probe from throwing; the returned status alone
        // decides. A lone "/" keeps its separator above, so the root is still probed.
        const fs::file_status st = fs::status(files::path_of(shown), ec);
        if (!fs::exists(st))
            return "there is no folder " + shown;
        if (!fs::is_directory(st))
            return shown + " is a file, not a folder";
    }
    const fs::file_status st = fs::status(files::path_of(path), ec);
    if (fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
        return "it is read-only";
    return err != 0 ? std::strerror(err) : "the system refused to write it";
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& error)
{
    std::error_code ec;
    // Some systems let fopen open a folder and fail only on reading, so this is tested first. Up
    // to a successful open, out keeps its old contents; later failures leave the bytes read so
    // far.
    if (std::filesystem::is_directory(files::path_of(path), ec)) {
        error = "it is a folder";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = reason(errno);
        return false;
    }
    out.clear();
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.insert(out.end(), chunk, chunk + n);
        if (out.size() > kMaxFileBytes) {
            error = "larger than 1 GiB";
            ok = false;
            break;
        }
        // A short chunk means end of file or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read that returns 0.
        if (n < sizeof chunk) {
            if (std::ferror(f)) {
                error = "read error";
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = write_failure(path, errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only here, so a full disk can first show up in fclose.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "write error";
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    // Replaces an existing target, on Windows too, where the C library's rename would refuse.
    std::filesystem::rename(files::path_of(temp), files::path_of(path), ec);
    if (ec) {
        error = ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace quorvel::qvhost
