// script.cpp -- reading call scripts and splitting their lines into words.
#include "script.h"

#include <cstring>

#include "number_words.h"

namespace quorvel::qvhost {
namespace {

// A script may be as long as it likes (it is read a line at a time), but one line of it
// is held whole: a line longer than this is not a line of a script.
constexpr std::size_t kMaxLineBytes = 16u << 20;
// Bytes FileLines takes from the file at a time. A line may span several chunks, and read_line
// joins the pieces.
constexpr std::size_t kChunkBytes = 65536;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Line `number` as written without its LF (a CR before the LF is taken off here), split.
void make_line(std::string_view raw, int number, Line& l)
{
    // Takes off one CR only, so a line ending in CR CR LF keeps the first CR. The last line of a
    // text may have a CR but no LF, and loses it too.
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    // Looks at the bytes as written, before escapes are resolved, so a quoted \0 still gets
    // through to split_line.
    if (raw.find('\0') != std::string_view::npos)
        throw ScriptError(number, "a NUL byte in the line; scripts are text");
    l.number = number;
    l.source.assign(raw);
    l.words = split_line(raw, number);
}

}  // namespace

// Scans with one index: each turn skips a blank, stops at a comment, or takes one whole word. The
// line `text t "a b" # note` gives three tokens, the last with text `a b` and raw `"a b"`.
std::vector<Token> split_line(std::string_view text, int line)
{
    std::vector<Token> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '#')
            break;
        const std::size_t start = i;
        Token t;
        if (text[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // Stepping past the character here leaves i just behind the closing quote, which
                // the check after the loop and the cut of t.raw rely on.
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    t.text += c;
                    continue;
                }
                // A backslash as the last character leaves `closed` false, so it is reported as an
                // unclosed text.
                if (i >= text.size())
                    break;
                const char e = text[i++];
                switch (e) {
                case '\\': t.text += '\\'; break;
                case '"': t.text += '"'; break;
                case 'n': t.text += '\n'; break;
                case 't': t.text += '\t'; break;
                case 'r': t.text += '\r'; break;
                case '0': t.text += '\0'; break;
                case 'x': {
                    // Both positions are tested against the end before they are read. For \x41 the
                    // digits are 4 and 1, giving 4 * 16 + 1 = 65, the letter A.
                    const int hi = i < text.size() ? words::hex_digit(text[i]) : -1;
                    const int lo = i + 1 < text.size() ? words::hex_digit(text[i + 1]) : -1;
                    if (hi < 0 || lo < 0)
                        throw ScriptError(line, "\\x in a quoted text needs two hex digits");
                    t.text += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    throw ScriptError(line, std::string("unknown escape \\") + e + " in a quoted text");
                }
            }
            if (!closed)
                throw ScriptError(line, "quoted text is not closed");
            // Refuses "a"b, but lets a comment follow the quote directly.
            if (i < text.size() && !is_blank(text[i]) && text[i] != '#')
                throw ScriptError(line, "a quoted text must be followed by a blank");
        } else {
            // '#' ends a word even without a blank before it: ab#c is the word ab and a comment.
            while (i < text.size() && !is_blank(text[i]) && text[i] != '#') {
                if (text[i] == '"')
                    throw ScriptError(line, "a quote inside a word; put blanks around quoted texts");
                t.text += text[i++];
            }
        }
        t.raw = std::string(text.substr(start, i - start));
        words.push_back(std::move(t));
    }
    return words;
}

Script parse_script(const std::string& path, std::string_view text)
{
    Script s;
    s.path = path;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        Line l;
        make_line(text.substr(start, end - start), ++number, l);
        s.lines.push_back(std::move(l));
        // Without a final LF, end is the text's size and this goes one past it, which ends the
        // loop. "a\n" gives one line, "a\n\nb" three, and an empty text none.
        start = end + 1;
    }
    return s;
}

Script read_script(const std::string& path)
{
    // The constructor has already gone through the file to its end, so the rewind below is needed
    // before the first line can be taken.
    FileLines file(path);
    Script s;
    s.path = path;
    file.rewind();
    for (Line l; file.next(l);)
        s.lines.push_back(std::move(l));
    return s;
}

bool MemoryLines::next(Line& line)
{
    if (at_ >= script_.lines.size())
        return false;
    line = script_.lines[at_++];
    return true;
}

FileLines::FileLines(const std::string& path) : path_(path), in_(path, std::ios::binary), chunk_(kChunkBytes)
{
    if (!in_)
        throw ScriptError(0, "cannot open the script");
    // Reads to the end just for the faults that next() throws, keeping none of the lines.
    for (Line l; next(l);) {
    }
}

void FileLines::rewind()
{
    // The pass before ended with a short read, which sets the stream's fail bit; seekg would do
    // nothing until that is cleared.
    in_.clear();
    in_.seekg(0);
    if (!in_)
        throw ScriptError(0, "cannot read the script");
    // Equal offsets mean an empty chunk, so the next read_line refills it from the start of the
    // file.
    chunk_at_ = chunk_end_ = 0;
    number_ = 0;
}

bool FileLines::next(Line& line)
{
    if (!read_line(text_))
        return false;
    make_line(text_, ++number_, line);
    return true;
}

bool FileLines::read_line(std::string& text)
{
    text.clear();
    bool any = false;  // a line ends at its LF, or at the end of the file if it has bytes
    for (;;) {
        if (chunk_at_ == chunk_end_) {
            // The last, partly filled read sets the fail bit as well as the end bit, so only bad()
            // counts as an error and gcount() tells how much arrived.
            in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
            chunk_at_ = 0;
            chunk_end_ = static_cast<std::size_t>(in_.gcount());
            if (in_.bad())
                throw ScriptError(0, "cannot read the script");
            if (chunk_end_ == 0)
                return any;
        }
        const char* from = chunk_.data() + chunk_at_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', chunk_end_ - chunk_at_));
        const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - from) : chunk_end_ - chunk_at_;
        // Tested before appending, so the text never grows past the limit. The line is not counted
        // yet, hence number_ + 1.
        if (text.size() + n > kMaxLineBytes)
            throw ScriptError(number_ + 1, "the line is longer than 16 MiB");
        text.append(from, n);
        any = true;
        chunk_at_ += n;
        if (lf != nullptr) {
            ++chunk_at_;
            return true;
        }
    }
}

}  // namespace quorvel::qvhost
