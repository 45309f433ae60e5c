// trace_call.cpp -- formats an operation call for the trace.
#include "plugin/trace_call.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "plugin/boundary.h"
#include "plugin/op_table.h"

namespace quorvel::plugin {
namespace {

// Appends to a fixed buffer; what does not fit is dropped (the trace cuts lines anyway).
class LineBuffer {
public:
    void add(std::string_view s) noexcept
    {
        for (const char c : s)
            add(c);
    }
    void add(char c) noexcept
    {
        // Text beyond the buffer is dropped one character at a time, so length_ never passes the
        // array's size.
        if (length_ < sizeof text_)
            text_[length_++] = c;
    }
    void add_int(std::int32_t v) noexcept
    {
        // The longest value, -2147483648, takes 11 characters and a terminator, which fits in 16.
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v));
        add(std::string_view(digits, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    std::string_view text() const noexcept { return {text_, length_}; }

private:
    // Holds no terminator; text() pairs the bytes with length_ instead.
    char text_[trace::kMaxLine + 1];
    std::size_t length_ = 0;
};

void add_text(LineBuffer& out, const char* text) noexcept
{
    if (text == nullptr) {
        out.add("null");
        return;
    }
    out.add('"');
    const trace::ShownText shown(text, trace::kMaxTextShown);
    for (const char* c = shown.c_str(); *c != '\0'; ++c) {
        // Quotes and backslashes get a backslash in front, so that the closing quote stays
        // recognisable: a"b is written as "a\"b".
        if (*c == '"' || *c == '\\')
            out.add('\\');
        out.add(*c);
    }
    out.add('"');
}

void add_screen(LineBuffer& out, const HostScreen* screen) noexcept
{
    if (screen == nullptr) {
        out.add("no screen");
        return;
    }
    out.add_int(screen->width);
    out.add('x');
    out.add_int(screen->height);
    if (screen->palette_mode == 1) {
        out.add(" 8-bit");
    } else if (screen->palette_mode == 0) {
        out.add(" 24-bit");
    } else {
        out.add(" mode ");
        out.add_int(screen->palette_mode);
    }
}

}  // namespace

void write_call_line(const char* operation, QvSlot a, QvSlot b, QvSlot c, QvSlot d) noexcept
{
    // A call that noted no reason leaves no line, even with the trace on.
    const std::string_view reasons = trace::reasons();
    if (reasons.empty())
        return;
    LineBuffer line;
    line.add(operation);
    line.add('(');
    // An unknown name gives a null spec; the loop is then skipped and the line shows empty
    // parentheses.
    const OperationSpec* spec = find_operation_spec(operation);
    const QvSlot slots[4] = {a, b, c, d};
    bool first = true;
    for (int i = 0; spec != nullptr && i < 4; ++i) {
        const SlotKind kind = spec->slots[i];
        // Skipped before the comma is added, so zuvo_dpminit, whose first three slots are unused,
        // shows its text with no leading comma.
        if (kind == SlotKind::Unused)
            continue;
        if (!first)
            line.add(", ");
        first = false;
        switch (kind) {
        case SlotKind::Int: line.add_int(as_int(slots[i])); break;
        case SlotKind::Screen: add_screen(line, as_screen(slots[i])); break;
        case SlotKind::Text: add_text(line, as_text(slots[i])); break;
        // A variable is for output, so neither its address nor its content is shown.
        case SlotKind::Var: line.add("var"); break;
        case SlotKind::HostInfo: line.add(slots[i] != 0 ? "runtime info" : "no runtime info"); break;
        case SlotKind::Unused: break;
        }
    }
    // The reasons are what the line is for: when the whole would pass the line's end, the
    // arguments are cut instead (before a character they would split), with the cut mark.
    static constexpr std::string_view kCut = "...";
    static constexpr std::string_view kBeforeReasons = "): ";
    std::string_view call = line.text();
    // The min() keeps the unsigned subtraction from wrapping when the reasons alone fill the line.
    // If the limit were 200 and the reasons took 47 characters, room would be 200 - 50 = 150, and
    // a longer call would be cut at 147 to leave space for the mark.
    const std::size_t room = trace::kMaxLine - std::min(trace::kMaxLine, kBeforeReasons.size() + reasons.size());
    const bool cut = call.size() > room;
    if (cut)
        call = call.substr(0, trace::character_cut(call, room > kCut.size() ? room - kCut.size() : 0));
    LineBuffer whole;
    whole.add(call);
    if (cut)
        whole.add(kCut);
    whole.add(kBeforeReasons);
    whole.add(reasons);
    trace::write_line(whole.text());
    // Cleared last, because reasons is a view that is read until the line is put together; without
    // clearing, the next call would report these reasons again.
    trace::clear_reasons();
}

}  // namespace quorvel::plugin
