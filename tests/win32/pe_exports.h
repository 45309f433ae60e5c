// pe_exports.h -- the export names of a DLL file read from disk, without the loader, so that
// a program of one width can read a DLL of the other (PE32 and PE32+ alike).
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace quorvel::test {

struct PeExports {
    std::string error;         // empty when the file was read
    bool wide = false;         // PE32+ (x64) rather than PE32
    std::string dll_name;      // the name the export directory gives
    std::set<std::string> names;
};

PeExports read_pe_exports(const std::filesystem::path& path);

}  // namespace quorvel::test
