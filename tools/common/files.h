// files.h -- whole-file reads and safe whole-file writes for the host and qvtool. Names
// are UTF-8 text on every build (file_names.h).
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

// Why `path` could not be written, in the user's words: a folder on its way that does not
// exist or is a file, a read-only file, else the system's reason `err` (an errno value,
// 0 when the system gave none).
std::string write_failure(const std::string& path, int err);

}  // namespace quorvel::qvhost
