// trace.cpp -- the diagnostic trace's state, its reasons and its one line writer.
#include "common/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quorvel::trace {

namespace detail {
Mode g_mode = Mode::unread;
}  // namespace detail

namespace {

// The longest QUORVEL_TRACE value taken; a longer one leaves the trace off.
constexpr std::size_t kMaxSetting = 1024;

struct TraceState {
    TraceFile file = kNoTraceFile;
    char reasons[kMaxLine + 1] = {};
    std::size_t reasons_length = 0;
};

TraceState g_state;

void close_file() noexcept
{
    if (g_state.file != kNoTraceFile)
        close_trace_file(g_state.file);
    g_state.file = kNoTraceFile;
}

// After a failed write nothing more is tried: the trace stays off until reset.
void give_up() noexcept
{
    close_file();
    detail::g_mode = Mode::off;
}

// The file is closed when the plug-in is unloaded, so that no handle outlives it (a host
// may load it again, or remove the file); every line was flushed as it was written.
struct CloseAtUnload {
    ~CloseAtUnload() { give_up(); }
} g_close_at_unload;

// True when `reason` is one of the "; "-separated reasons already noted.
bool holds_reason(std::string_view noted, std::string_view reason) noexcept
{
    static constexpr std::string_view kSeparator = "; ";
    for (std::size_t at = 0; at <= noted.size();) {
        const std::size_t end = std::min(noted.find(kSeparator, at), noted.size());
        if (noted.substr(at, end - at) == reason)
            return true;
        at = end + kSeparator.size();
    }
    return false;
}

}  // namespace

bool detail::start() noexcept
{
    char setting[kMaxSetting];
    configure(read_setting(setting, sizeof setting) ? setting : nullptr);
    return g_mode != Mode::off;
}

void configure(const char* setting) noexcept
{
    close_file();
    clear_reasons();
    detail::g_mode = Mode::off;
    if (setting == nullptr || setting[0] == '\0')
        return;
    if (std::strcmp(setting, "-") == 0) {
        detail::g_mode = Mode::debugger;
        return;
    }
    OpenFailure why = OpenFailure::none;
    g_state.file = open_trace_file(setting, why);
    if (g_state.file != kNoTraceFile) {
        detail::g_mode = Mode::file;
        return;
    }
    // The game maker asked for a trace and gets none: say so where a trace could go.
    char line[kMaxSetting + 96];
    std::snprintf(line, sizeof line, "quorvel: QUORVEL_TRACE names %s, %s: the trace is off\n", setting,
                  why == OpenFailure::not_regular ? "which is no regular file" : "which cannot be opened");
    write_debugger_line(line);
}

void reset_state() noexcept
{
    close_file();
    clear_reasons();
    detail::g_mode = Mode::unread;
}

Mode mode() noexcept { return detail::g_mode; }

void note(const char* format, ...) noexcept
{
    // Room for a few bytes past the line, so that a cut can see the character it meets.
    char text[kMaxLine + 8];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0)
        return;
    const std::string_view reason(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    TraceState& s = g_state;
    // The same fallback can be met by every read of one load; it is told once.
    if (holds_reason(std::string_view(s.reasons, s.reasons_length), reason))
        return;
    const std::string_view parts[] = {s.reasons_length != 0 ? "; " : "", reason};
    for (const std::string_view part : parts) {
        const std::size_t take = character_cut(part, kMaxLine - s.reasons_length);
        std::memcpy(s.reasons + s.reasons_length, part.data(), take);
        s.reasons_length += take;
    }
    s.reasons[s.reasons_length] = '\0';
}

std::string_view reasons() noexcept { return {g_state.reasons, g_state.reasons_length}; }

void clear_reasons() noexcept
{
    g_state.reasons_length = 0;
    g_state.reasons[0] = '\0';
}

ShownText::ShownText(const char* text, std::size_t most) noexcept
{
    most = std::min(most, kMaxTextShown);
    // A byte past the cut is looked at, so that no UTF-8 character is split.
    std::size_t length = 0;
    while (length <= most && text[length] != '\0')
        ++length;
    const std::size_t shown = character_cut(std::string_view(text, length), most);
    std::memcpy(text_, text, shown);
    std::size_t n = shown;
    if (shown < length) {
        std::memcpy(text_ + n, "...", 3);
        n += 3;
    }
    text_[n] = '\0';
}

void write_line(std::string_view line) noexcept
{
    if (detail::g_mode != Mode::file && detail::g_mode != Mode::debugger)
        return;
    static constexpr std::string_view kCut = "...";
    char out[kMaxLine + 2];
    // A cut line ends in the cut mark, within kMaxLine bytes and after a whole character.
    const bool cut = line.size() > kMaxLine;
    const std::size_t kept = cut ? character_cut(line, kMaxLine - kCut.size()) : line.size();
    for (std::size_t i = 0; i < kept; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // A newline or an escape sequence in a script's text must not start a line of its own.
        out[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    std::size_t n = kept;
    if (cut) {
        std::memcpy(out + n, kCut.data(), kCut.size());
        n += kCut.size();
    }
    out[n] = '\n';
    out[n + 1] = '\0';

    if (detail::g_mode == Mode::debugger) {
        if (!write_debugger_line(out))
            give_up();
        return;
    }
    if (g_state.file == kNoTraceFile || !append_trace_file(g_state.file, out, n + 1))
        give_up();
}

}  // namespace quorvel::trace
