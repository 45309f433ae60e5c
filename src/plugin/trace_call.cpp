// trace_call.cpp -- formats an operation call for the trace.
#include "plugin/trace_call.h"

#include <cstdio>
#include <string_view>

#include "plugin/boundary.h"
#include "plugin/op_table.h"

namespace quorvel::plugin {
namespace {

// Bytes of a text argument shown before it is cut.
constexpr std::size_t kMaxTextShown = 96;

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
        if (length_ < sizeof text_)
            text_[length_++] = c;
    }
    void add_int(std::int32_t v) noexcept
    {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v));
        add(std::string_view(digits, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    std::string_view text() const noexcept { return {text_, length_}; }

private:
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
    // A byte past the cut is looked at, so that no UTF-8 character is split.
    std::size_t length = 0;
    while (length <= kMaxTextShown && text[length] != '\0')
        ++length;
    const std::size_t shown = trace::character_cut(std::string_view(text, length), kMaxTextShown);
    for (std::size_t i = 0; i < shown; ++i) {
        if (text[i] == '"' || text[i] == '\\')
            out.add('\\');
        out.add(text[i]);
    }
    if (shown < length)
        out.add("...");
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
    const std::string_view reasons = trace::reasons();
    if (reasons.empty())
        return;
    LineBuffer line;
    line.add(operation);
    line.add('(');
    const OperationSpec* spec = find_operation_spec(operation);
    const QvSlot slots[4] = {a, b, c, d};
    bool first = true;
    for (int i = 0; spec != nullptr && i < 4; ++i) {
        const SlotKind kind = spec->slots[i];
        if (kind == SlotKind::Unused)
            continue;
        if (!first)
            line.add(", ");
        first = false;
        switch (kind) {
        case SlotKind::Int: line.add_int(as_int(slots[i])); break;
        case SlotKind::Screen: add_screen(line, as_screen(slots[i])); break;
        case SlotKind::Text: add_text(line, as_text(slots[i])); break;
        case SlotKind::Var: line.add("var"); break;
        case SlotKind::HostInfo: line.add(slots[i] != 0 ? "runtime info" : "no runtime info"); break;
        case SlotKind::Unused: break;
        }
    }
    line.add("): ");
    line.add(reasons);
    trace::write_line(line.text());
    trace::clear_reasons();
}

}  // namespace quorvel::plugin
