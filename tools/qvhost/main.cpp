// main.cpp -- qvhost, the substitute host: runs call scripts against the real plug-in.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "platform.h"

int main(int argc, char** argv)
{
    quorvel::qvhost::platform::prepare_console();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = quorvel::qvhost::run_command_line(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
