// commands.h -- qvtool's commands: each a group ("pcp"), a name ("encode"), its options,
// its help text and the function that runs it.
#pragma once

#include <span>

#include "tool.h"

namespace quorvel::qvtool {

struct Command {
    const char* group;
    const char* name;
    const char* summary;  // one line for the list of commands
    const char* help;     // the whole --help text, usage line first
    std::span<const Option> options;
    int (*run)(const Args& args);  // the exit status: 0, or 1 when some file was refused
};

std::span<const Command> pcp_commands();
std::span<const Command> qvx_commands();
std::span<const Command> pack_commands();
std::span<const Command> wave_commands();

// Options every command that works through many files takes.
#define QVTOOL_PROGRESS_OPTIONS {"progress", 0, nullptr}, {"no-progress", 0, nullptr}

}  // namespace quorvel::qvtool
