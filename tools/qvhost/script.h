// script.h -- call scripts as text: lines of words, read from a file, and the faults a
// script can have.
#pragma once

#include <fstream>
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

// The lines of a script as a session goes through them, once for each of its passes:
// each pass starts with rewind() and takes the lines in order.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual const std::string& path() const noexcept = 0;
    virtual void rewind() = 0;
    // Fills `line` with the next line; false after the last.
    virtual bool next(Line& line) = 0;
};

// The lines of a script held in memory.
class MemoryLines final : public LineSource {
public:
    explicit MemoryLines(const Script& script) noexcept : script_(script) {}
    const std::string& path() const noexcept override { return script_.path; }
    void rewind() override { at_ = 0; }
    bool next(Line& line) override;

private:
    const Script& script_;
    std::size_t at_ = 0;
};

// A script file read a line at a time, again for each pass, so that a script of any
// length takes memory only for the line at hand (a line holds at most 16 MiB).
class FileLines final : public LineSource {
public:
    // Opens the file and splits every line once, so that a fault of any line stops the
    // script before a line of it is checked. Throws ScriptError (line 0 when the file
    // cannot be read).
    explicit FileLines(const std::string& path);
    const std::string& path() const noexcept override { return path_; }
    void rewind() override;
    bool next(Line& line) override;

private:
    // The next line as written, without its line end; false at the end of the file.
    bool read_line(std::string& text);

    std::string path_;
    std::ifstream in_;
    std::vector<char> chunk_;
    std::size_t chunk_at_ = 0, chunk_end_ = 0;
    std::string text_;  // the line at hand as read, kept for its capacity
    int number_ = 0;
};

// Splits one line into words. Blanks separate words; a word in double quotes may hold
// blanks and the escapes \\ \" \n \t \r \0 and \xHH; '#' outside quotes starts a comment.
// Throws ScriptError for an unterminated quote or an unknown escape.
std::vector<Token> split_line(std::string_view text, int line);

// Reads and splits a whole script into memory (for the showcase, which shows its lines).
// Line ends may be LF or CR LF. Throws ScriptError (line 0) when the file cannot be read,
// and for faults of single lines.
Script read_script(const std::string& path);

// Splits text that is already in memory (used by tests and the fuzz target).
Script parse_script(const std::string& path, std::string_view text);

}  // namespace quorvel::qvhost
