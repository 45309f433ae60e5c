// main.cpp -- qvtool: makes and inspects the files the plug-in reads (PCP images, QVX
// containers, DPMX packs, scrambled WAVE files) with the plug-in's own format code.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands.h"

namespace quorvel::qvtool {
namespace {

std::vector<const Command*> all_commands()
{
    std::vector<const Command*> out;
    for (const auto group : {pcp_commands(), qvx_commands(), pack_commands(), wave_commands()})
        for (const Command& c : group)
            out.push_back(&c);
    return out;
}

constexpr const char* kGroupTitles[][2] = {
    {"pcp", "PCP images"}, {"qvx", "QVX containers"}, {"pack", "DPMX packs"}, {"wave", "WAVE files"}};

void print_overview(std::FILE* to)
{
    std::fprintf(to,
                 "usage: qvtool <command> [options] <files>\n"
                 "\n"
                 "Makes and inspects the files the quorvel plug-in reads: PCP images, QVX containers,\n"
                 "DPMX packs and scrambled WAVE files, with the plug-in's own code for each format.\n"
                 "The Linux and Windows builds (qvtool.exe) write the same bytes.\n");
    for (const auto& [group, title] : kGroupTitles) {
        std::fprintf(to, "\n%s\n", title);
        for (const Command* c : all_commands())
            if (std::strcmp(c->group, group) == 0)
                std::fprintf(to, "  %-17s %s\n", (std::string(c->group) + " " + c->name).c_str(), c->summary);
    }
    std::fprintf(to,
                 "\n'qvtool <command> --help' describes a command and its options; 'qvtool --version'\n"
                 "prints the version.\n"
                 "Exit status: 0 done; 1 a file was refused or damaged, or could not be written;\n"
                 "2 a wrong command line.\n");
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        print_overview(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--version") {
        std::printf("qvtool %s\n", QV_VERSION_TEXT);
        return 0;
    }
    if (first == "--help" || first == "-h" || first == "help") {
        if (argc >= 4)
            for (const Command* c : all_commands())
                if (argv[2] == std::string(c->group) && argv[3] == std::string(c->name)) {
                    std::fputs(c->help, stdout);
                    return 0;
                }
        print_overview(stdout);
        return 0;
    }
    bool group_known = false;
    for (const Command* c : all_commands()) {
        if (first != c->group)
            continue;
        group_known = true;
        if (argc < 3 || argv[2] != std::string(c->name))
            continue;
        const std::span<char* const> words(argv + 3, static_cast<std::size_t>(argc - 3));
        for (char* const w : words)
            if (std::strcmp(w, "--help") == 0 || std::strcmp(w, "-h") == 0) {
                std::fputs(c->help, stdout);
                return 0;
            }
        const std::string name = std::string("qvtool ") + c->group + " " + c->name;
        try {
            const Args args(c->options, words);
            return c->run(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), e.message.c_str(), name.c_str());
            return 2;
        }
    }
    if (group_known) {
        std::fprintf(stderr, "qvtool: '%s' has the commands:", first.c_str());
        for (const Command* c : all_commands())
            if (first == c->group)
                std::fprintf(stderr, " %s", c->name);
        std::fprintf(stderr, "\nTry 'qvtool --help'.\n");
        return 2;
    }
    std::fprintf(stderr, "qvtool: unknown command '%s'\nTry 'qvtool --help'.\n", first.c_str());
    return 2;
}

}  // namespace
}  // namespace quorvel::qvtool

int main(int argc, char** argv)
{
    using namespace quorvel::qvtool;
#if defined(_WIN32)
    // Text as it is printed (no "\r" before each "\n"), and files through "-" byte for
    // byte: the Windows build's streams carry the native build's bytes.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    try {
        return run(argc, argv);
    } catch (const Failure& e) {
        std::fprintf(stderr, "qvtool: %s\n", e.message.c_str());
        return 1;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "qvtool: %s\n", e.message.c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qvtool: out of memory\n");
        return 1;
    }
}
