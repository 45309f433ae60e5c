// session_calls.cpp -- calls into the plug-in, the checks after each, and the transcript:
// trace lines, what each call changed, and the final state.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "plugin/operation_specs.h"
#include "session.h"
#include "session_parts.h"

namespace quorvel::qvhost {
namespace {

const char* slot_words(plugin::SlotKind k) noexcept
{
    switch (k) {
    case plugin::SlotKind::Int: return "an integer";
    case plugin::SlotKind::Screen: return "a screen";
    case plugin::SlotKind::Text: return "a text";
    case plugin::SlotKind::Var: return "a variable";
    case plugin::SlotKind::HostInfo: return "the runtime's info record (a substitute host has none: null)";
    case plugin::SlotKind::Unused: return "nothing";
    }
    return "nothing";
}


}  // namespace

// ---- calls ------------------------------------------------------------------------------

void Session::cmd_call(Args& a)
{
    const std::string op = a.word("<operation>");
    const plugin::OperationSpec* spec = plugin::find_operation_spec(op);
    if (spec == nullptr)
        a.fail("unknown operation " + op);
    QvSlot slots[4] = {0, 0, 0, 0};
    std::string shown;
    // The quoted texts of the call before are checked and done with: each call's own are
    // checked after it, so that the cost of a call does not grow with the calls before.
    literals_.clear();
    for (int i = 0; i < 4 && !a.done(); ++i) {
        const Token& t = a.next("");
        shown += ' ';
        shown += t.raw;
        const plugin::SlotKind k = spec->slots[i];
        const std::string where = "argument " + std::to_string(i + 1) + " of " + op + " takes " + slot_words(k);
        if (t.quoted) {
            if (k != plugin::SlotKind::Text && k != plugin::SlotKind::Unused)
                a.fail(where + ", not a quoted text");
            if (dry_)
                continue;
            auto c = std::make_unique<Cell>(Kind::Text, t.text.size() + 1);
            std::memcpy(c->data(), t.text.data(), t.text.size());
            c->original.assign(c->data(), c->data() + c->size);
            slots[i] = reinterpret_cast<QvSlot>(c->data());
            literals_.push_back(std::move(c));
            continue;
        }
        if (t.text == "null")
            continue;
        std::int64_t v = 0;
        if (parse_int(t.text, v)) {
            if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX))
                a.fail("argument " + std::to_string(i + 1) + " does not fit in 32 bits: " + t.text);
            if (v != 0 && k != plugin::SlotKind::Int && k != plugin::SlotKind::Unused)
                a.fail(where + ", not the integer " + t.text + " (null passes no address)");
            slots[i] = static_cast<QvSlot>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
            continue;
        }
        if (t.text[0] == '$') {
            const std::string name = t.text.substr(1);
            lookup(a, name, {Kind::Var});
            if (k != plugin::SlotKind::Int && k != plugin::SlotKind::Unused)
                a.fail(where + ", not the value of a variable");
            if (!dry_)
                slots[i] = static_cast<QvSlot>(load_int(cell(name).data()));
            continue;
        }
        const Symbol& s = lookup(a, t.text, {Kind::Screen, Kind::Text, Kind::Var, Kind::Buffer});
        const bool fits = k == plugin::SlotKind::Unused || (k == plugin::SlotKind::Screen && s.kind == Kind::Screen) ||
                          (k == plugin::SlotKind::Text && (s.kind == Kind::Text || s.kind == Kind::Buffer)) ||
                          (k == plugin::SlotKind::Var && (s.kind == Kind::Var || s.kind == Kind::Buffer));
        if (!fits)
            a.fail(where + "; '" + t.text + "' is a " + kind_name(s.kind));
        if (!dry_)
            slots[i] = s.kind == Kind::Screen ? reinterpret_cast<QvSlot>(screen(t.text).record())
                                              : reinterpret_cast<QvSlot>(cell(t.text).data());
    }
    if (!a.done())
        a.fail(op + " takes four arguments; " + a.peek().raw + " is a fifth");
    have_status_ = true;
    if (dry_) {
        first_call_.emplace(op, a.line());
        return;
    }

    // What the call changes is what differs afterwards.
    if (options_.transcript)
        record_state(false);
    const std::int32_t result = entries_.at(op)(slots[0], slots[1], slots[2], slots[3]);
    // An operation that reports status v returns -v.
    status_ = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(result));
    ++calls_;
    after_call(a, op, shown);
}

void Session::after_call(Args& a, const std::string& op, const std::string& shown_args)
{
    for (const auto& [name, s] : screens_) {
        const std::string d = s->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote outside what it was given: screen '" + name + "': " + d);
    }
    for (const auto& [name, c] : cells_) {
        const std::string d = c->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote outside what it was given: " + kind_name(c->kind) + " '" + name + "': " + d);
    }
    for (const auto& c : literals_) {
        const std::string d = c->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote into a quoted text it was given: " + d);
    }
    if (!options_.transcript) {
        print_trace(a.line());
        return;
    }
    out_ << a.line() << ": call " << op << shown_args << " -> status ";
    if (!call_range_.empty())
        out_ << "in " << call_range_ << '\n';
    else
        out_ << status_ << '\n';
    print_trace(a.line());
    record_state(true);
}

// Every whole line the plug-in appended since the last call, as "<line>: trace: <text>"
// in a transcript and "<script>:<line>: trace: <text>" otherwise.
void Session::print_trace(int line)
{
    if (options_.trace_file.empty())
        return;
    std::ifstream in(options_.trace_file, std::ios::binary);
    if (!in)
        return;
    in.seekg(static_cast<std::streamoff>(trace_read_));
    const std::string fresh{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    // Where the script compares the status by range, the reason varies with it (a device's
    // answer): a transcript tells only how many lines there were, so that it stays the same
    // on every build.
    const bool ranged = options_.transcript && !call_range_.empty();
    int hidden = 0;
    for (std::size_t end; (end = fresh.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string text = fresh.substr(at, end - at);
        if (options_.keep_record)
            trace_lines_.push_back(std::to_string(line) + ": " + text);
        if (ranged) {
            ++hidden;
            continue;
        }
        if (!options_.transcript)
            out_ << lines_.path() << ':';
        out_ << line << ": trace: " << text << '\n';
    }
    trace_read_ += at;
    if (hidden != 0)
        out_ << line << ": trace: " << hidden << (hidden == 1 ? " line" : " lines")
             << ", not shown: the status is compared by range\n";
}

// Records every screen's digest and every variable's and buffer's bytes; with `print`,
// prints those that differ from the last record.
void Session::record_state(bool print)
{
    for (const std::string& name : order_) {
        const Symbol& s = symbols_.at(name);
        if (s.kind == Kind::Screen) {
            const std::uint64_t d = screen(name).digest();
            // A new name starts with digest 0, but cmd_call() records silently before the call, so
            // this does not show up as a change.
            std::uint64_t& last = shown_digest_[name];
            if (print && last != d)
                out_ << "  screen " << name << " fnv " << hex64(d) << '\n';
            last = d;
            continue;
        }
        // Variables checked by range are left out because their values may differ between runs.
        if (s.kind == Kind::Text || ranged_vars_.count(name) != 0)
            continue;
        const Cell& c = cell(name);
        std::vector<std::uint8_t>& last = shown_bytes_[name];
        // Ranges of different length compare as unequal, so a first, still empty record is always
        // filled.
        if (std::equal(last.begin(), last.end(), c.data(), c.data() + c.size))
            continue;
        // Stored before the print test: the silent record becomes the baseline for the next
        // comparison.
        last.assign(c.data(), c.data() + c.size);
        if (!print)
            continue;
        if (s.kind == Kind::Var)
            out_ << "  var " << name << " = " << load_int(c.data()) << '\n';
        else
            out_ << "  buffer " << name << " = " << hex(c.bytes()) << '\n';
    }
}

void Session::print_final_state()
{
    // Printed once, after the acting pass, and only for a transcript.
    out_ << "end: " << calls_ << " calls, " << checks_ << " checks\n";
    for (const std::string& name : order_) {
        const Symbol& s = symbols_.at(name);
        if (s.kind == Kind::Screen) {
            const HostScreenBuffer& scr = screen(name);
            // A depth of 1 byte per pixel is shown as 8-bit, any other as 24-bit.
            out_ << "screen " << name << ' ' << scr.width() << 'x' << scr.height() << ' ' << (scr.depth() == 1 ? 8 : 24)
                 << "-bit fnv " << hex64(scr.digest()) << '\n';
            for (std::int32_t y = 0; y < scr.height(); ++y)
                out_ << "  " << y << ": " << hex({scr.row(y), scr.row_bytes()}) << '\n';
        } else if (s.kind == Kind::Var) {
            // Shows that the variable exists without its value, which would make transcripts
            // differ between runs.
            if (ranged_vars_.count(name) != 0)
                out_ << "var " << name << " checked by range\n";
            else
                out_ << "var " << name << " = " << load_int(cell(name).data()) << '\n';
        } else if (s.kind == Kind::Buffer) {
            // Buffers are printed whole, whether or not a call changed them; texts are not listed.
            out_ << "buffer " << name << " = " << hex(cell(name).bytes()) << '\n';
        }
    }
}

}  // namespace quorvel::qvhost
