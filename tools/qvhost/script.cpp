// script.cpp -- reading call scripts and splitting their lines into words.
#include "script.h"

#include <fstream>

#include "number_words.h"

namespace quorvel::qvhost {
namespace {

// Scripts are small text files; anything larger is not a script.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

// Returns the words of one line, or none for a blank or comment line; the line number serves only
// the errors. Each Token keeps the decoded text and, in raw, the characters as written: "a\tb" has
// a real tab in text, but the quotes and the backslash in raw.
std::vector<Token> split_line(std::string_view text, int line)
{
    std::vector<Token> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        // A # also ends an unquoted word, so a#b gives just the word a. Inside quotes it is an
        // ordinary character.
        if (text[i] == '#')
            break;
        const std::size_t start = i;
        Token t;
        if (text[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    t.text += c;
                    continue;
                }
                // A backslash at the very end leaves closed false, so the line is reported as not
                // closed.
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
                    // i already stands after the x. Exactly two digits are taken: \x414 gives 4 *
                    // 16 + 1 = 65, the letter A, followed by a plain 4.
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
            // Without this check "a"b would silently become two words.
            if (i < text.size() && !is_blank(text[i]) && text[i] != '#')
                throw ScriptError(line, "a quoted text must be followed by a blank");
        } else {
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
    // A final newline adds no empty line, and a last line without one still counts. Blank lines
    // are kept with no words, so every source line has its entry.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // Takes off the carriage return of a CRLF line end, which is_blank does not count as a
        // blank.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        ++number;
        if (raw.find('\0') != std::string_view::npos)
            throw ScriptError(number, "a NUL byte in the line; scripts are text");
        Line l;
        l.number = number;
        l.source = std::string(raw);
        l.words = split_line(raw, number);
        s.lines.push_back(std::move(l));
        start = end + 1;
    }
    return s;
}

Script read_script(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Errors that belong to no single line carry the number 0.
    if (!in)
        throw ScriptError(0, "cannot open the script");
    std::string text;
    char chunk[65536];
    // The last, partly filled chunk makes read fail, so gcount decides whether there are still
    // bytes to append; the next round gets 0 and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checking after each chunk stops a huge file soon after the limit instead of reading it
        // whole.
        if (text.size() > kMaxScriptBytes)
            throw ScriptError(0, "the script is larger than 16 MiB");
    }
    // The loop ends at the end of the file and on a read error alike; bad() tells them apart, so a
    // partly read script is not parsed.
    if (in.bad())
        throw ScriptError(0, "cannot read the script");
    return parse_script(path, text);
}

}  // namespace quorvel::qvhost
