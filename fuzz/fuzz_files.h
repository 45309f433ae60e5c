// fuzz_files.h -- how the loader fuzz targets present one input as files: on disk or in a
// DPMX pack, in a scratch folder that is the current folder for the whole run.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "quorvel.h"
#include "support/pack_writer.h"
#include "support/temp_dir.h"

namespace quorvel::fuzz {

// A check of the target; a failing one ends the run as a crash.
inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

inline QvSlot text(const char* s) { return reinterpret_cast<QvSlot>(s); }

// Writes `bytes` as the PCP file "f.pcp" and the container "c.qvx", placed by `where`
// (taken modulo 3): 0 both on disk; 1 both as members of the pack "p.dpm"; 2 the pack
// file itself. Returns the pack specification that reaches them ("" for the disk).
inline const char* present_files(const std::vector<std::uint8_t>& bytes, int where)
{
    static const test::TempDir dir;
    static const bool entered = [] {
        std::filesystem::current_path(dir.path());
        return true;
    }();
    (void)entered;
    std::error_code ignored;
    for (const char* f : {"f.pcp", "c.qvx", "p.dpm"})
        std::filesystem::remove(dir.path() / f, ignored);
    switch (where % 3) {
    case 0:
        dir.write("f.pcp", bytes);
        dir.write("c.qvx", bytes);
        return "";
    case 1:
        dir.write("p.dpm", test::build_pack({{"f.pcp", bytes}, {"c.qvx", bytes}}));
        return "p.dpm,0";
    default:
        dir.write("p.dpm", bytes);
        return "p.dpm";
    }
}

}  // namespace quorvel::fuzz
