// cli.h -- the qvhost command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::qvhost {

// Exit statuses: the worst of all scripts run.
enum ExitCode : int {
    kExitOk = 0,
    kExitCheckFailed = 1,  // an expect did not hold, or the plug-in wrote outside its bounds
    kExitScriptError = 2,  // a fault of the script: unknown command, wrong argument, missing file
    kExitUsage = 3,        // a wrong command line, or the plug-in cannot be loaded
};

// Runs qvhost with the given arguments (without the program name).
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quorvel::qvhost
