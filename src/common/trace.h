// trace.h -- the diagnostic trace: one line for each operation that refused or fell back.
//
// Off unless the environment variable QUORVEL_TRACE is set when the first traced
// operation runs (it is read once): a path appends the lines to that file, "-" sends them
// to the debugger output (OutputDebugString on Windows, stderr elsewhere). While the trace
// is off, the whole cost is the test in on().
//
// A routine that comes to a refusal or a fallback calls note() with the reason, under
// on(); the operation's export then writes the line with the arguments as the script
// gave them (plugin/trace_call.h). Writing never changes what an operation does or
// returns: a line is cut at kMaxLine bytes, the file is opened once, appended to and
// flushed after every line, and a write that fails turns the trace off for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel::trace {

constexpr std::size_t kMaxLine = 400;  // bytes of a line, its newline not counted

enum class Mode : std::uint8_t {
    unread,    // QUORVEL_TRACE not looked at yet
    off,
    file,      // appending to a file
    debugger,  // the debugger output
};

namespace detail {
extern Mode g_mode;
bool start() noexcept;
}  // namespace detail

// True while the trace is being written; the first call reads QUORVEL_TRACE.
inline bool on() noexcept
{
    const Mode m = detail::g_mode;
    if (m == Mode::off) [[likely]]
        return false;
    return m != Mode::unread || detail::start();
}

// Starts the trace as a QUORVEL_TRACE of `setting` would (null or empty: off). Tests and
// the first on() call it; an earlier trace is closed first.
void configure(const char* setting) noexcept;

// Closes the trace and forgets the setting: the next on() reads QUORVEL_TRACE again.
void reset_state() noexcept;

Mode mode() noexcept;

// Adds a reason to the operation in progress (printf-style). Reasons of one operation are
// joined with "; "; one that is already there is not repeated.
void note(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The reasons noted since the last clear_reasons().
std::string_view reasons() noexcept;
void clear_reasons() noexcept;

// Writes one line (cut at kMaxLine bytes, control bytes shown as '?', then a newline).
void write_line(std::string_view line) noexcept;

// What the platform gives: the value of QUORVEL_TRACE (false when unset), and a line for
// the debugger output (false when it could not be written).
bool read_setting(char* out, std::size_t size) noexcept;
bool write_debugger_line(const char* line) noexcept;

}  // namespace quorvel::trace
