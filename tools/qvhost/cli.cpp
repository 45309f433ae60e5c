// cli.cpp -- the qvhost command line: options, the scripts to run, each against a freshly
// loaded plug-in, and the showcase index.
#include "cli.h"
#include "file_names.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>

#include <cxxopts.hpp>

#include "platform.h"
#include "session.h"
#include "showcase.h"

namespace quorvel::qvhost {
namespace {

namespace fs = std::filesystem;

// Runs call scripts one after another and reports how they went. run_command_line reads the
// options, turns folders into sorted lists of scripts and makes the plug-in and output paths
// absolute before a script can change the current folder. Each script then goes through
// run_script, which checks it, enters its folder of work, loads the plug-in, runs the session and
// unloads the plug-in again. A script that fails gives its exit code and the next one still runs;
// the highest code becomes the program's. In showcase mode each run also fills an entry for the
// index page.
constexpr const char* kUsage =
    "usage: qvhost [options] <script.qvs | folder>...\n"
    "Runs call scripts against the plug-in, each with the plug-in freshly loaded.\n"
    "A folder stands for every *.qvs file in it, in name order.\n"
    "\n"
    "  --transcript       print every call's status, what it changed (variables, buffers,\n"
    "                     screen digests) and at the end every screen's bytes\n"
    "  --trace            print the plug-in's trace: a line for each call that it refused\n"
    "                     or that fell back, with the reason (sets QUORVEL_TRACE)\n"
    "  --dir <folder>     run each script in <folder>/<script name>/ (made if missing);\n"
    "                     relative paths of the script and the plug-in's file names\n"
    "                     are taken from there (default: the current folder)\n"
    "  --showcase <out>   run each script in <out>/<script name>/ and write <out>/index.html\n"
    "  --plugin <file>    the plug-in to load (default: the one beside qvhost)\n"
    "  --plain-names      bind operations by their plain names (Windows build)\n"
    "  --help             this text\n"
    "  --version          the version of qvhost\n"
    "\n"
    "Exit status: 0 all checks held, 1 a check failed, 2 a script error, 3 a usage error.\n";

struct Options {
    bool transcript = false;
    bool trace = false;
    std::string dir;
    std::string showcase;
    platform::PluginOptions plugin;
    std::vector<std::string> scripts;
};

std::string where(const std::string& path, int line)
{
    return line > 0 ? path + ":" + std::to_string(line) : path;
}

// Runs one script; fills the entry for the showcase.
int run_script(const std::string& path, const Options& options, const fs::path& work_dir, std::ostream& out,
               std::ostream& err, ShowcaseEntry& entry)
{
    entry.work_dir = files::name_of(work_dir);
    if (options.transcript)
        out << "== " << path << '\n';
    const auto report = [&](const std::string& kind, int line, const std::string& message, int code) {
        entry.message = where(path, line) + ": " + kind + ": " + message;
        err << entry.message << '\n';
        entry.exit_code = code;
        return code;
    };
    // The showcase shows the script's lines, so it holds them; otherwise the session reads
    // them from the file in each pass, and a script of any length runs in bounded memory.
    const bool showcase = !options.showcase.empty();
    std::unique_ptr<LineSource> lines;
    try {
        if (showcase) {
            entry.script = read_script(path);
            lines = std::make_unique<MemoryLines>(entry.script);
        } else {
            lines = std::make_unique<FileLines>(path);
        }
    } catch (const ScriptError& e) {
        // A throw from read_script leaves entry.script unassigned, so the path is filled in for
        // the index.
        entry.script.path = path;
        return report("error", e.line(), e.what(), kExitScriptError);
    }
    SessionOptions so;
    so.transcript = options.transcript;
    so.keep_record = showcase;
    // Made absolute now, while a relative path still counts from the folder the host was started
    // in; the current folder changes below.
    so.script_dir = files::name_of(fs::absolute(files::path_of(path)).parent_path());
    // The plug-in reads QUORVEL_TRACE at its first call after each load: each script
    // gets a trace file of its own, outside its folder of work, removed afterwards.
    struct TraceFile {
        // Stays empty when no trace is wanted, and the destructor then leaves the environment and
        // the disk alone.
        fs::path file;
        explicit TraceFile(bool wanted)
        {
            if (!wanted)
                return;
            std::error_code ec;
            // The clock reading sets this script's file name apart from those of the scripts
            // before it; the remove clears a leftover of the same name.
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            file = fs::temp_directory_path(ec) / ("qvhost-trace-" + std::to_string(stamp) + ".txt");
            fs::remove(file, ec);
            platform::set_environment("QUORVEL_TRACE", files::name_of(file));
        }
        ~TraceFile()
        {
            if (file.empty())
                return;
            platform::set_environment("QUORVEL_TRACE", "");
            std::error_code ec;
            fs::remove(file, ec);
        }
    } const trace(options.trace);
    so.trace_file = files::name_of(trace.file);
    // Whatever happens, the host ends up back in the folder it started in.
    struct Home {
        // Declared after trace and before the session, so on the way out the session ends first,
        // then the folder is restored, then the trace file is removed.
        fs::path dir = fs::current_path();
        ~Home()
        {
            // Takes an error code instead of an exception, because a throw from this destructor
            // would end the program.
            std::error_code ec;
            fs::current_path(dir, ec);
        }
    } const home;
    try {
        Session session(*lines, so, out);
        try {
            // Checked ahead of the next steps, so a script that fails here makes no folder and
            // loads no plug-in.
            session.check();
        } catch (const ScriptError& e) {
            return report("error", e.line(), e.what(), kExitScriptError);
        }
        entry.images = session.saved_images();

        std::error_code ec;
        fs::create_directories(work_dir, ec);
        fs::current_path(work_dir, ec);
        // ec holds the outcome of the second call alone: what counts is that the folder can be
        // entered, whether or not it had to be made.
        if (ec)
            return report("error", 0, "cannot work in " + files::name_of(work_dir) + ": " + ec.message(), kExitUsage);
        std::string why;
        if (!platform::load_plugin(options.plugin, why))
            return report("error", 0, "cannot load the plug-in: " + why, kExitUsage);
        // From here on a script's failure is kept in code rather than returned, since the counts
        // and trace lines still have to be collected and the plug-in unloaded.
        int code = kExitOk;
        try {
            session.run();
        } catch (const CheckFailed& e) {
            code = report("check failed", e.line(), e.what(), kExitCheckFailed);
        } catch (const ScriptError& e) {
            code = report("error", e.line(), e.what(), kExitScriptError);
        }
        entry.calls = session.calls();
        entry.trace = session.trace_lines();
        entry.checks = session.checks();
        if (code == kExitOk && !options.transcript)
            out << path << ": " << session.calls() << " calls, " << session.checks() << " checks passed\n";
        platform::unload_plugin();
        return code;
    } catch (const std::exception& e) {
        // The session is already destroyed here. The exception may also have come before
        // load_plugin, so unload_plugin has to cope with nothing loaded.
        platform::unload_plugin();
        return report("error", 0, e.what(), kExitScriptError);
    }
}

// The option a cxxopts message names, between its quotation marks.
std::string named_in(const std::string& message)
{
    // Curly quotes are tried first, then plain ones; with 'dir' in the message the result is dir.
    // Without a complete pair the whole message is returned.
    for (const auto& [open, close] : {std::pair{"\xE2\x80\x98", "\xE2\x80\x99"}, std::pair{"'", "'"}}) {
        const std::size_t from = message.find(open);
        const std::size_t start = from == std::string::npos ? from : from + std::string(open).size();
        const std::size_t end = start == std::string::npos ? start : message.find(close, start);
        if (end != std::string::npos)
            return message.substr(start, end - start);
    }
    return message;
}

// Returns true when there are scripts to run. On false the caller exits with code, which is
// kExitOk after --help and --version and kExitUsage otherwise.
bool parse_options(const std::vector<std::string>& args, Options& o, std::ostream& out, std::ostream& err, int& code)
{
    cxxopts::Options parser("qvhost");
    parser.add_options()("transcript", "", cxxopts::value<bool>())("trace", "", cxxopts::value<bool>())(
        "plain-names", "", cxxopts::value<bool>())(
        "h,help", "", cxxopts::value<bool>())("version", "", cxxopts::value<bool>())(
        "dir", "", cxxopts::value<std::string>())("showcase", "", cxxopts::value<std::string>())(
        "plugin", "", cxxopts::value<std::string>())("scripts", "", cxxopts::value<std::vector<std::string>>());
    parser.parse_positional({"scripts"});
    // The first element stands for the program name, which the parser skips. The other pointers
    // refer into args, which outlives the parse.
    std::vector<const char*> argv = {"qvhost"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // Set in advance, so the handlers below need only print and return.
    code = kExitUsage;
    try {
        const cxxopts::ParseResult r = parser.parse(static_cast<int>(argv.size()), argv.data());
        const auto on = [&](const char* name) { return r.count(name) != 0 && r[name].as<bool>(); };
        // Answered before the test for missing scripts, so --help works alone; it also wins over
        // --version.
        if (on("help")) {
            out << kUsage << "This is the " << platform::build_name() << " build; it reads and writes PNG with "
                << platform::image_codec_name() << ".\n";
            code = kExitOk;
            return false;
        }
        if (on("version")) {
            out << "qvhost " << QV_VERSION_TEXT << " (" << platform::build_name() << ")\n";
            code = kExitOk;
            return false;
        }
        o.transcript = on("transcript");
        o.trace = on("trace");
        o.plugin.plain_names = on("plain-names");
        // An option that was not given leaves its field empty, which the later empty() tests take
        // as not set.
        for (const auto& [name, into] : {std::pair{"dir", &o.dir}, std::pair{"showcase", &o.showcase},
                                         std::pair{"plugin", &o.plugin.path}})
            if (r.count(name) != 0)
                *into = r[name].as<std::string>();
        if (r.count("scripts") != 0)
            o.scripts = r["scripts"].as<std::vector<std::string>>();
    } catch (const cxxopts::exceptions::no_such_option& e) {
        // A one-letter name is shown with one dash, as in -x, a longer one with two. The handler
        // for the base exception has to stay last, or it would catch these cases too.
        const std::string name = named_in(e.what());
        err << "qvhost: unknown option " << (name.size() == 1 ? "-" : "--") << name << '\n' << kUsage;
        return false;
    } catch (const cxxopts::exceptions::missing_argument& e) {
        err << "qvhost: --" << named_in(e.what()) << " needs a value\n" << kUsage;
        return false;
    } catch (const cxxopts::exceptions::exception& e) {
        err << "qvhost: " << e.what() << '\n' << kUsage;
        return false;
    }
    code = kExitOk;
    if (o.scripts.empty()) {
        err << "qvhost: no script given\n" << kUsage;
        code = kExitUsage;
        return false;
    }
    if (!o.dir.empty() && !o.showcase.empty()) {
        err << "qvhost: --dir and --showcase do not go together (the showcase gives each script its own folder)\n";
        code = kExitUsage;
        return false;
    }
    return true;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options o;
    int code = kExitOk;
    if (!parse_options(args, o, out, err, code))
        return code;
    // The plug-in is loaded from where the host was started, whatever folder a script runs in.
    std::error_code ec;
    if (!o.plugin.path.empty())
        o.plugin.path = files::name_of(fs::absolute(files::path_of(o.plugin.path), ec));

    std::vector<std::string> scripts;
    for (const std::string& s : o.scripts) {
        if (!fs::is_directory(files::path_of(s), ec)) {
            // Anything that is not a folder counts as a script, a missing path too; run_script is
            // left to deal with it.
            scripts.push_back(s);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(files::path_of(s), ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".qvs")
                found.push_back(files::name_of((files::path_of(s) / entry.path().filename()).generic_u8string()));
        // directory_iterator gives no set order. The sort stays within one folder, so the order of
        // the command line is kept between arguments.
        std::sort(found.begin(), found.end());
        if (found.empty()) {
            err << "qvhost: no *.qvs script in " << s << '\n';
            // Ends the whole command before any script has run, since the list is completed first.
            return kExitUsage;
        }
        scripts.insert(scripts.end(), found.begin(), found.end());
    }

    const fs::path showcase = o.showcase.empty() ? fs::path() : fs::absolute(files::path_of(o.showcase), ec);
    const fs::path dir = o.dir.empty() ? fs::current_path(ec) : fs::absolute(files::path_of(o.dir), ec);
    std::vector<ShowcaseEntry> entries;
    int worst = kExitOk;
    for (const std::string& path : scripts) {
        ShowcaseEntry entry;
        const fs::path stem = files::path_of(path).stem();
        // With --dir out, a/x.qvs works in out/x; with neither option the scripts share the
        // current folder itself.
        const fs::path work = !o.showcase.empty() ? showcase / stem : !o.dir.empty() ? dir / stem : dir;
        // Results of 0, 1 and 0 give 1: a later success never lowers the code.
        worst = std::max(worst, run_script(path, o, work, out, err, entry));
        if (!o.showcase.empty())
            entries.push_back(std::move(entry));
    }
    out.flush();

    if (!o.showcase.empty()) {
        std::string why;
        if (!write_showcase_index(files::name_of(showcase), entries, why)) {
            err << "qvhost: cannot write " << files::name_of(showcase / "index.html") << ": " << why << '\n';
            return std::max(worst, static_cast<int>(kExitUsage));
        }
        std::size_t images = 0;
        for (const auto& e : entries)
            images += e.images.size();
        out << "showcase: " << entries.size() << " scripts, " << images << " images; index at "
            << files::name_of(showcase / "index.html") << '\n';
    }
    return worst;
}

}  // namespace quorvel::qvhost
