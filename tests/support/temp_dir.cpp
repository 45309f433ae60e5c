// temp_dir.cpp -- scratch folders for tests.
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvel::test {
namespace {

std::filesystem::path scratch_root()
{
    // A variable that is set but empty counts as unset, so the system's temporary folder is used.
    if (const char* root = std::getenv("QV_TEST_TMP"); root != nullptr && *root != '\0')
        return root;
    return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir()
{
    // Shared by every TempDir in the process and atomic, so objects made at the same clock
    // reading, even on different threads, still get different names.
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto root = scratch_root();
    // create_directory below makes only the last level and throws when its parent is missing.
    std::filesystem::create_directories(root);
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = root / ("qv-" + std::to_string(stamp) + "-" + std::to_string(serial++));
        // False, without an exception, means the folder already exists: if qv-500-0 is taken, the
        // next try is qv-500-1. Only a folder made here becomes path_, which the destructor
        // deletes.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

TempDir::~TempDir()
{
    // The error_code overloads don't throw; an exception leaving a destructor would end the
    // program.
    std::error_code ignored;
    // Windows removes no read-only file; a test may have left one.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    write_file_bytes(path_ / name, bytes);
    return file(name);
}

std::vector<std::uint8_t> TempDir::read(const std::string& name) const { return read_file_bytes(path_ / name); }

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

// The current folder belongs to the whole process, so nested objects must end in reverse order. On
// Windows, end this one before the TempDir it points into, since a current folder can't be
// removed.
CurrentFolder::CurrentFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

CurrentFolder::~CurrentFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    // Stream-buffer iterators keep whitespace bytes, which formatted reading would skip; an empty
    // file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    // Replaces existing contents, but creates no missing parent folder: that case throws below.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorvel::test
