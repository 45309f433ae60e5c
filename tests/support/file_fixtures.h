// file_fixtures.h -- files for case tables, described as text, so that one table drives
// both the native tests and the DLL test (which writes the same files before its calls).
//
// Fixtures are separated by ';'; each is "<name> = <kind> <arguments>", and a later one
// may use earlier ones. A name starting with '~' is built but not written to disk (a
// member that only a pack or a container holds).
//   hex <byte pairs...>                                   the bytes as given
//   pcp <tag> <w> <h> <first record> [len <n>] <body byte pairs...>
//                                                         a stream; len overrides the length field
//   qvx [count <n>] [gap <n>] [magic <4 chars>] <fixture>...
//                                                         a container of earlier fixtures
//   pack [dpm2] [prefix <n>] [magic <4 chars>] [entries <n>] [encrypt <i>] <member>[:<fixture>]...
//                                                         a DPMX pack (with dpm2, a DPM2 pack, whose
//                                                         entry i is marked encrypted with encrypt); a
//                                                         member is stored under its own name and
//                                                         holds the named fixture (by default the
//                                                         fixture of that name)
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test {

// Builds the fixtures of `description` and returns them by name (the '~' dropped). Throws
// std::invalid_argument on a malformed description.
std::map<std::string, std::vector<std::uint8_t>> build_fixtures(std::string_view description);

// Builds the fixtures and writes those without '~' into `dir`.
void write_fixtures(std::string_view description, const std::filesystem::path& dir);

}  // namespace quorvel::test
