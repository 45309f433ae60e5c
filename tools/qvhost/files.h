// files.h -- whole-file reads and safe whole-file writes for the host.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::qvhost {

// Reads a whole file (at most 1 GiB). Returns false with a reason.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

// Writes a new file beside the old one and moves it over, so that a failed write never
// leaves half a file. Returns false with a reason.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace quorvel::qvhost
