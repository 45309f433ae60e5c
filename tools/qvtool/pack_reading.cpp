// pack_reading.cpp -- what a script could read of a pack, and the plug-in's lookups.
#include "pack_reading.h"

namespace quorvel::qvtool {

// Without --offset the pack is taken to begin at byte 0; a given value goes to parse_number with
// the bounds 0 and INT32_MAX.
std::int64_t base_offset(const Args& a)
{
    const auto o = a.value("offset");
    return o ? parse_number("--offset", *o, 0, INT32_MAX) : 0;
}

namespace {

// An entry with a bad name matches nothing, not even another such entry. DPM2 compares folder and
// name apart, as folder "a" with name "bc" and folder "ab" with name "c" join to the same path.
bool same_request_key(const Listed& a, const Listed& b, bool dpm2)
{
    return dpm2 ? a.strings_ok && b.strings_ok && a.folder == b.folder && a.name == b.name
                : a.name_ends && b.name_ends && a.path == b.path;
}

}  // namespace

// `before` holds the entries that precede e, in pack order, since j is printed as an entry number.
// The entry's own faults are reported ahead of a duplicate name.
std::string unreachable(const Listed& e, const std::vector<Listed>& before, bool dpm2)
{
    if (dpm2) {
        if (!e.strings_ok)
            return "never found: its name or folder is no string of the table";
        switch (e.state) {
        case pack::Dpm2Member::absent: return "never found: not marked present";
        case pack::Dpm2Member::encrypted: return "encrypted: the plug-in leaves the name to the disk";
        case pack::Dpm2Member::compressed: return "compressed: the plug-in leaves the name to the disk";
        default: break;
        }
    } else {
        if (!e.name_ends)
            return "never found: the name fills its field, with no NUL";
        const pack::StoredName rule = pack::check_stored_name(e.path);
        if (rule == pack::StoredName::capital_letter)
            return "never found: capital letters in the stored name";
        if (rule == pack::StoredName::empty)
            return "never found: an empty name";
    }
    // An absent earlier entry hides nothing, as lookup passes over it too. An encrypted or
    // compressed one still does: lookup stops there.
    for (std::size_t j = 0; j < before.size(); ++j)
        if ((!dpm2 || before[j].state != pack::Dpm2Member::absent) && same_request_key(before[j], e, dpm2))
            return "never found: entry " + std::to_string(j) + " has the same name";
    return "";
}

std::size_t lookup(const std::vector<Listed>& entries, const std::string& request, bool dpm2)
{
    if (dpm2) {
        pack::Dpm2Request r;
        if (!pack::split_dpm2_request(request, r))
            return entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].state != pack::Dpm2Member::absent && entries[i].strings_ok && entries[i].folder == r.folder() &&
                entries[i].name == r.name())
                return i;
        return entries.size();
    }
    // Only the request is lowered, so a stored name with capitals matches no request.
    std::string lower = request;
    for (char& c : lower)
        c = pack::ascii_lower(c);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name_ends && entries[i].path == lower)
            return i;
    return entries.size();
}

}  // namespace quorvel::qvtool
