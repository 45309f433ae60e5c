// member_names.h -- which pack member names qvtool writes as files, and where.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::qvtool {

// Why a member whose name reads as `name` (its text, in UTF-8) cannot be written as a
// file under that name inside the output folder, or "" when it can. The rule is the same on every build, and keeps what
// would mean another file, or none, on either system: absolute names and empty, . or ..
// parts; control bytes (a line break among them); bytes that are not UTF-8 text; the
// characters a Windows file name cannot hold (\ : * ? " < > |); parts ending in a dot
// or a space (which Windows drops); and the names of Windows devices (con, nul, com1...).
std::string unwritable_member_name(std::string_view name);

// Where `name` stops being UTF-8 text ("byte 0xFF at 3"), or "" when it is that.
std::string not_utf8_at(std::string_view name);

// The first part of `name` below `folder` that is a symbolic link (or on Windows another
// reparse point, a junction) now, as a path; "" when none is: writing through it could
// land outside the folder.
std::string link_on_the_way(const std::string& folder, const std::string& name);

}  // namespace quorvel::qvtool
