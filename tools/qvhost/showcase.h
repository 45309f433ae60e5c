// showcase.h -- the HTML index of a showcase run: every image the scripts saved, beside
// the script lines that made it.
#pragma once

#include <string>
#include <vector>

#include "script.h"
#include "session.h"

namespace quorvel::qvhost {

struct ShowcaseEntry {
    Script script;
    std::string work_dir;                // where the script ran (absolute)
    std::vector<Session::Saved> images;  // the PNG saves, from the script's check
    int exit_code = 0;
    std::string message;                 // what went wrong, when something did
    int calls = 0, checks = 0;
    std::vector<std::string> trace;      // the plug-in's trace lines, "<line>: <text>" (--trace)
};

// Writes <out_dir>/index.html. Returns false with a reason.
bool write_showcase_index(const std::string& out_dir, const std::vector<ShowcaseEntry>& entries, std::string& error);

}  // namespace quorvel::qvhost
