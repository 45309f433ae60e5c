// session.h -- one run of one call script against the loaded plug-in.
//
// A session goes through the script twice with the same code: check() validates every
// line (commands, arguments, names, sizes) without acting, so that a faulty script stops
// before its first call; run() then acts. Faults throw ScriptError, failed expectations
// CheckFailed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "plugin/operation_specs.h"
#include "screens.h"
#include "script.h"

namespace quorvel::qvhost {

struct Expected;

struct SessionOptions {
    bool transcript = false;
    bool keep_record = false;  // keep the saved images and trace lines (for the showcase)
    std::string script_dir;  // the script's folder, for paths written "script:name"
    std::string trace_file;  // the file QUORVEL_TRACE names for the plug-in; empty: no trace shown
};

class Session {
public:
    // The session reads the lines from `lines` once for each pass, which must outlive it.
    Session(LineSource& lines, SessionOptions options, std::ostream& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void check();
    void run();

    int calls() const noexcept { return calls_; }
    int checks() const noexcept { return checks_; }

    // The image files (PNG) the script saves, in order, with the line of each save (kept
    // with `keep_record`).
    struct Saved {
        int line;
        std::string path;
    };
    const std::vector<Saved>& saved_images() const noexcept { return saved_; }

    // The plug-in's trace lines shown so far, as "<line>: <text>" (kept with `keep_record`).
    const std::vector<std::string>& trace_lines() const noexcept { return trace_lines_; }

private:
    enum class Kind { Screen, Text, Var, Buffer };
    struct Symbol {
        Kind kind;
        int line;
        std::int32_t width = 0, height = 0;
        int depth = 1;
        std::size_t size = 0;
    };
    struct Cell;
    class Args;
    using Handler = void (Session::*)(Args&);

    void pass(bool dry);
    // The next line with words; false after the last.
    bool next_command(Line& line);
    // `following` is the next line with words, or null after the last.
    void execute(const Line& line, const Line* following);

    // Names.
    void define(Args& a, const std::string& name, Symbol symbol);
    const Symbol& lookup(Args& a, const std::string& name, std::initializer_list<Kind> kinds);
    static const char* kind_name(Kind k) noexcept;
    HostScreenBuffer& screen(const std::string& name);
    Cell& cell(const std::string& name);

    // Arguments.
    std::uint32_t colour(Args& a, const Symbol& screen, const char* what);
    std::string path(Args& a, const char* what);
    std::vector<std::uint8_t> hex_bytes(Args& a, const char* what);
    // Stops unless the w x h area at (x, y) lies wholly on the screen.
    static void require_area(Args& a, const Symbol& s, const std::string& name, std::int32_t x, std::int32_t y,
                             std::int32_t w, std::int32_t h);

    // Commands.
    void cmd_screen(Args& a);
    void cmd_pos(Args& a);
    void cmd_fill(Args& a);
    void cmd_rect(Args& a);
    void cmd_gradient(Args& a);
    void cmd_ellipse(Args& a);
    void cmd_ink(Args& a);
    void cmd_art(Args& a);
    void cmd_palette(Args& a);
    void cmd_text(Args& a);
    void cmd_var(Args& a);
    void cmd_buffer(Args& a);
    void cmd_set(Args& a);
    void cmd_call(Args& a);
    void cmd_expect(Args& a);  // finds the check by its kind among the expect_ handlers
    void cmd_wait(Args& a);
    void cmd_save(Args& a);
    void cmd_show(Args& a);
    void cmd_print(Args& a);
    void cmd_write(Args& a);
    void cmd_copy(Args& a);

    // Checks, one for each kind an "expect" line names.
    static Expected expected(Args& a, const char* arg);
    void expect_status(Args& a);
    void expect_var(Args& a);
    void expect_text(Args& a);
    void expect_bytes(Args& a);
    void expect_pixels(Args& a);
    void expect_area(Args& a);
    void expect_same(Args& a);
    void expect_file(Args& a);
    void expect_size(Args& a);
    // Counts a check of the file and reads it; a file that cannot be read fails the check.
    std::vector<std::uint8_t> checked_file(Args& a, const std::string& file);

    void after_call(Args& a, const std::string& op, const std::string& shown_args);
    void record_state(bool print);
    // Prints the trace lines the plug-in wrote since the last call.
    void print_trace(int line);
    void print_final_state();

    LineSource& lines_;
    SessionOptions options_;
    std::ostream& out_;
    bool dry_ = true;

    std::map<std::string, Symbol> symbols_;
    std::map<std::string, std::unique_ptr<HostScreenBuffer>> screens_;
    std::map<std::string, std::unique_ptr<Cell>> cells_;
    std::vector<std::unique_ptr<Cell>> literals_;  // the quoted texts of the call at hand
    std::map<char, std::uint32_t> inks_;
    std::vector<std::string> order_;  // names in the order they were defined

    // Operations: the first line that calls each, and their entries once bound.
    std::map<std::string, int> first_call_;
    std::map<std::string, plugin::OperationFn> entries_;

    bool have_status_ = false;
    std::int32_t status_ = 0;
    int calls_ = 0;
    int checks_ = 0;
    std::uintmax_t trace_read_ = 0;  // bytes of the trace file already shown
    std::vector<std::string> trace_lines_;
    std::vector<Saved> saved_;

    // Transcript: values checked by a range are shown as that range, not as a value.
    std::string call_range_;  // the range the line after the call at hand checks its status by, or empty
    std::set<std::string> ranged_vars_;
    std::map<std::string, std::vector<std::uint8_t>> shown_bytes_;
    std::map<std::string, std::uint64_t> shown_digest_;
};

}  // namespace quorvel::qvhost
