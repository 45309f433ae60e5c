// script_test.cpp -- splitting script lines into words: blanks, quotes, escapes, comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script.h"

namespace quorvel::test {
namespace {

using qvhost::ScriptError;
using qvhost::split_line;

// Joins the words of a line into one string, with "|" between words and "q:" before a quoted one,
// so that a single comparison checks number, text and quoting. A line without words gives "",
// while a quoted empty text still shows as "q:".
std::string words(std::string_view line)
{
    std::string s;
    for (const auto& t : split_line(line, 1))
        s += (s.empty() ? "" : "|") + (t.quoted ? "q:" + t.text : t.text);
    return s;
}

TEST(ScriptLines, SplitIntoWords)
{
    // The lines are C++ literals, so each backslash meant for the script is doubled: \\x41 reaches
    // split_line as \x41 and must come back as A.
    const struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"# a comment", ""},
        {"call zuvo_gcopy 0 0 8 8", "call|zuvo_gcopy|0|0|8|8"},
        {"  fill\ts   3  ", "fill|s|3"},
        {"fill s 3 # colour 3", "fill|s|3"},
        {"fill s 3# no blank needed", "fill|s|3"},
        {"text t \"two words\"", "text|t|q:two words"},
        {"text t \"\"", "text|t|q:"},
        {"text t \"# not a comment\"", "text|t|q:# not a comment"},
        {"text t \"a\\\"b\\\\c\\n\\t\\x41\\x7e\"", "text|t|q:a\"b\\c\n\tA~"},
        {"print \"x\" y", "print|q:x|y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words(c.line), c.want) << c.line;
}

TEST(ScriptLines, KeepTheRawFormOfEachWord)
{
    const auto t = split_line("call zuvo_x \"a\\x41\" -7", 1);
    ASSERT_EQ(t.size(), 4u);
    // The raw form keeps its quotes and leaves the escape undecoded, while text holds the decoded
    // aA.
    EXPECT_EQ(t[2].raw, "\"a\\x41\"");
    EXPECT_EQ(t[2].text, "aA");
    EXPECT_EQ(t[3].raw, "-7");
}

TEST(ScriptLines, EscapeZeroPutsANulByteIntoTheText)
{
    const auto t = split_line("text t \"a\\0b\"", 1);
    ASSERT_EQ(t.size(), 3u);
    // The length 3 is needed because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(t[2].text, std::string("a\0b", 3));
}

TEST(ScriptLines, FaultsNameTheirLine)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"text t \"open", "quoted text is not closed"},
        {"text t \"ends in a backslash\\", "quoted text is not closed"},
        {"text t \"a\\qb\"", "unknown escape \\q in a quoted text"},
        {"text t \"\\x4\"", "\\x in a quoted text needs two hex digits"},
        {"text t \"\\xg0\"", "\\x in a quoted text needs two hex digits"},
        {"text t \"a\"b", "a quoted text must be followed by a blank"},
        {"text t a\"b\"", "a quote inside a word; put blanks around quoted texts"},
    };
    for (const auto& c : cases) {
        try {
            // The 7 is an arbitrary line number that the fault has to carry back. Reaching the
            // statement after this call means that nothing was thrown.
            split_line(c.line, 7);
            ADD_FAILURE() << "no fault for " << c.line;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), 7);
            EXPECT_STREQ(e.what(), c.message) << c.line;
        }
    }
}

TEST(Scripts, TakeLfAndCrLfLineEndsAndKeepBlankLines)
{
    const auto s = qvhost::parse_script("x.qvs", "screen s 4 4\r\n\r\n# note\nfill s 3");
    // The CR is not part of the source, and the last line counts although no line end follows it.
    // Blank and comment lines stay as entries without words, which keeps index 3 at line number 4.
    ASSERT_EQ(s.lines.size(), 4u);
    EXPECT_EQ(s.lines[0].source, "screen s 4 4");
    EXPECT_EQ(s.lines[0].words.size(), 4u);
    EXPECT_TRUE(s.lines[1].words.empty());
    EXPECT_TRUE(s.lines[2].words.empty());
    EXPECT_EQ(s.lines[2].source, "# note");
    EXPECT_EQ(s.lines[3].number, 4);
}

// A file read a line at a time (in chunks of 64 KiB) gives the lines the text in memory
// gives, however its lines fall on the chunks, and the same lines again in a second pass.
TEST(Scripts, FilesGiveTheLinesOfTheirTextInEveryPass)
{
    const std::string across(70000, 'x');  // a line that ends in the second chunk
    // In the last text "# " and 65533 characters fill bytes 0 to 65534, so the CR is byte 65535
    // and its LF opens the second chunk.
    const std::string texts[] = {
        "",
        "\n",
        "screen s 4 4\r\n\r\n# note\nfill s 3",
        "fill s 3\n\n",
        "# " + across + "\r\nfill s \"a b\"\r\n",
        "# " + across.substr(0, 65533) + "\r\nx\n",  // the CR the last byte of a chunk
    };
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qvhost-script-lines.qvs";
    for (const std::string& text : texts) {
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before FileLines opens it.
        std::ofstream(file, std::ios::binary) << text;
        const qvhost::Script want = qvhost::parse_script(file.string(), text);
        qvhost::FileLines lines(file.string());
        for (int pass = 0; pass < 2; ++pass) {
            lines.rewind();
            std::size_t n = 0;
            // One Line serves the whole pass, so words left over from the line before would show
            // in the size comparison.
            for (qvhost::Line l; lines.next(l); ++n) {
                // Stops the test before want.lines is indexed past its end. The message gives the
                // text's size, as some texts are 70000 characters long.
                ASSERT_LT(n, want.lines.size()) << text.size();
                EXPECT_EQ(l.number, want.lines[n].number);
                EXPECT_EQ(l.source, want.lines[n].source);
                EXPECT_EQ(l.words.size(), want.lines[n].words.size());
            }
            // Catches a pass that ends too early, which the checks inside the loop cannot see.
            EXPECT_EQ(n, want.lines.size()) << text.size();
        }
    }
    std::filesystem::remove(file);
}

TEST(Scripts, RefuseNulBytes)
{
    try {
        qvhost::parse_script("x.qvs", std::string("fill s 3\nfi\0ll\n", 14));
        ADD_FAILURE() << "no fault";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line(), 2);
    }
}

}  // namespace
}  // namespace quorvel::test
