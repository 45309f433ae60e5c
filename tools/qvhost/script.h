// script.h -- call scripts as text: lines of words, read from a file, and the faults a
// script can have.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::qvhost {

struct Token {
    std::string text;  // the word, or a quoted text with its escapes resolved
    std::string raw;   // as written in the script, quotes included
    bool quoted = false;
};

struct Line {
    int number = 0;            // counted from 1
    std::string source;        // the line as written, without its line end
    std::vector<Token> words;  // empty for blank lines and comment lines
};

struct Script {
    std::string path;         // as given on the command line
    std::vector<Line> lines;  // every line of the file
};

// A fault of a script, found while checking or running it: an unknown command, a wrong
// argument, a missing file. `line` is 0 for faults of the file as a whole.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const noexcept { return line_; }

private:
    int line_;
};

// An `expect` that did not hold.
class CheckFailed : public ScriptError {
public:
    using ScriptError::ScriptError;
};

// Splits one line into words. Blanks separate words; a word in double quotes may hold
// blanks and the escapes \\ \" \n \t \r \0 and \xHH; '#' outside quotes starts a comment.
// Throws ScriptError for an unterminated quote or an unknown escape.
std::vector<Token> split_line(std::string_view text, int line);

// Reads and splits a whole script. Line ends may be LF or CR LF. Throws ScriptError (line 0)
// when the file cannot be read, and for faults of single lines.
Script read_script(const std::string& path);

// Splits text that is already in memory (used by read_script and by tests).
Script parse_script(const std::string& path, std::string_view text);

}  // namespace quorvel::qvhost
