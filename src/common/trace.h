// trace.h -- the diagnostic trace: one line for each operation that refused or fell back.
//
// Off unless the environment variable QUORVEL_TRACE is set when the first traced
// operation runs (it is read once): a path appends the lines to that file, "-" sends them
// to the debugger output (OutputDebugString on Windows, stderr elsewhere). Only a regular
// file is written: a setting that names a FIFO, a device or a folder, or a file that
// cannot be opened, leaves the trace off with one line saying so on the debugger output.
// While the trace is off, the whole cost is the test in on().
//
// A routine that comes to a refusal or a fallback calls note() with the reason, under
// on(); the operation's export then writes the line with the arguments as the script
// gave them (plugin/trace_call.h). Writing never changes what an operation does or
// returns: a line is cut at kMaxLine bytes (never inside a UTF-8 character), the file is
// opened once, appended to and flushed after every line, and a write that fails turns
// the trace off for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Bytes of a script's text shown in a line before it is cut: a text argument of the call,
// and a name inside a reason, which is shorter still, so that a call whose reasons name
// its file twice (a pack's fallback, then the disk) keeps every reason whole.
constexpr std::size_t kMaxTextShown = 96;
constexpr std::size_t kMaxNameShown = 48;

// A text as a line shows it: whole when it holds at most `most` bytes (at most
// kMaxTextShown), otherwise cut there (before a UTF-8 character it would split) and
// ended in "...".
class ShownText {
public:
    explicit ShownText(const char* text, std::size_t most = kMaxNameShown) noexcept;
    const char* c_str() const noexcept { return text_; }

private:
    char text_[kMaxTextShown + 4];
};

// Writes one line (cut at kMaxLine bytes, control bytes shown as '?', then a newline).
void write_line(std::string_view line) noexcept;

// Where a text of `text.size()` bytes is cut to keep at most `most` bytes: `most`, or
// less so that no UTF-8 character is split (the first byte left out is no continuation
// byte; at most 3 are given back, so bytes that are not UTF-8 cost no more than that).
constexpr std::size_t character_cut(std::string_view text, std::size_t most) noexcept
{
    if (text.size() <= most)
        return text.size();
    std::size_t cut = most;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u; ++back)
        --cut;
    return (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u ? most : cut;
}

// Why a trace file was not opened.
enum class OpenFailure : std::uint8_t {
    none,
    not_regular,  // a FIFO, a device, a folder: writing there could hold the game up
    cannot_open,
};

// What the platform gives: the value of QUORVEL_TRACE (false when unset), a line for the
// debugger output (false when it could not be written), and the trace file opened for
// appending: only a regular file (or a new one), opened so that the open itself cannot
// wait (null, with the reason, otherwise).
bool read_setting(char* out, std::size_t size) noexcept;
bool write_debugger_line(const char* line) noexcept;

// The trace file is a handle of the platform's own (a descriptor, a file handle), never a
// C stream: a host may close every stream of the process (the interpreter's file saves
// do), which must not end the trace. kNoTraceFile when none was opened.
using TraceFile = std::intptr_t;
inline constexpr TraceFile kNoTraceFile = -1;
TraceFile open_trace_file(const char* path, OpenFailure& why) noexcept;
bool append_trace_file(TraceFile f, const char* bytes, std::size_t n) noexcept;
void close_trace_file(TraceFile f) noexcept;

}  // namespace quorvel::trace
