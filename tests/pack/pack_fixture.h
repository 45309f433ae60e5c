// pack_fixture.h -- what the pack reader's tests share: a scratch folder that is the
// current one, with every subsystem as at load, and reads through read_file_at().
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "support/native_ops.h"
#include "support/temp_dir.h"

namespace quorvel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Runs each test inside its own scratch folder, so that relative names reach its files.
class Pack : public testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    // Reads up to `count` bytes of `name` at `offset`; "-1" when the file cannot be opened.
    std::string read(const char* name, std::int32_t count = 64, std::int32_t offset = 0)
    {
        std::vector<char> buffer(static_cast<std::size_t>(count > 0 ? count : 1), '\0');
        const std::int32_t got = pack::read_file_at(name, buffer.data(), count, offset);
        if (got < 0)
            return "-1";
        return std::string(buffer.data(), static_cast<std::size_t>(got));
    }

    TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace quorvel::test
