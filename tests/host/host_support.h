// host_support.h -- running qvhost in the test process: scripts in scratch folders, the
// real native library or the misbehaving stand-in.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

namespace quorvel::test {

struct HostRun {
    int code = -1;
    std::string out, err;
};

inline HostRun run_qvhost(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    HostRun r;
    r.code = qvhost::run_command_line(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// An empty scratch folder of its own for each test.
inline std::string scratch(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(QVHOST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::string write_text(const std::string& dir, const std::string& name, const std::string& text)
{
    const std::string path = (std::filesystem::path(dir) / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one script text against the native library (or the stand-in), in its own folder.
inline HostRun run_script(const std::string& name, const std::string& text, std::vector<std::string> extra = {},
                          const char* plugin = QVHOST_PLUGIN)
{
    const std::string dir = scratch(name);
    const std::string path = write_text(dir, name + ".qvs", text);
    std::vector<std::string> args = {"--plugin", plugin, "--dir", dir + "/work"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return run_qvhost(args);
}

}  // namespace quorvel::test
