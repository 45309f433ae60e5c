// showcase.cpp -- the showcase's HTML index.
//
// Each script becomes a section: its opening comment as the description, then its lines
// cut after every PNG save, so that each image stands beside the lines since the one
// before it.
#include "showcase.h"
#include "file_names.h"

#include <cctype>
#include <filesystem>

#include "files.h"

namespace quorvel::qvhost {
namespace {

// Makes text fit for element content and for attributes in double quotes. The single quote is left
// alone, so attributes written with this must not use single quotes. Each character is handled
// once, so an "&" that came from a replacement is not replaced again.
std::string escape(std::string_view text)
{
    std::string s;
    for (const char c : text) {
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        default: s += c;
        }
    }
    return s;
}

// Percent-encodes each byte except letters, digits and / . - _, so a space becomes %20 and a UTF-8
// character becomes one group for each of its bytes. The slash stays so that the path keeps its
// directories.
std::string url(const std::string& path)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (const char c : path) {
        // isalnum is undefined for negative values, which a plain char can hold, and the shift
        // below needs an index of 0 to 15.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_') {
            s += c;
        } else {
            s += '%';
            s += kDigits[u >> 4];
            s += kDigits[u & 15];
        }
    }
    return s;
}

// Looks at the source text and accepts only lines whose first character after spaces and tabs is
// '#'. A comment behind a command does not count.
bool is_comment(const Line& l)
{
    const std::size_t i = l.source.find_first_not_of(" \t");
    return i != std::string::npos && l.source[i] == '#';
}

bool is_blank(const Line& l) { return l.source.find_first_not_of(" \t") == std::string::npos; }

// The class names here must match those written by code_line and write_showcase_index.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1em; background: #f4f4f0; color: #222; overflow-wrap: break-word; }
h1 { margin-bottom: 0.2em; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 0.8em 1em; margin: 2em 0; }
.block { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; border-top: 1px solid #eee; padding: 1em 0; }
pre { background: #272822; color: #f8f8f2; padding: 0.8em 1em; border-radius: 4px; font-size: 13px; flex: 1 1 28em; min-width: 0; max-width: 100%;
      white-space: pre-wrap; overflow-wrap: anywhere; overflow-x: auto; margin: 0; }
pre .c { color: #a6a28c; }
pre .op { color: #a6e22e; }
figure { margin: 0; min-width: 0; max-width: 100%; }
figure img { border: 1px solid #999; image-rendering: pixelated; max-width: 100%; height: auto; }
figcaption { font-size: 12px; color: #555; }
.ok { color: #2a7a2a; } .failed { color: #b02020; font-weight: bold; }
.missing { color: #b02020; font-style: italic; }
)";

// Marks up one line of a script: a comment is wrapped whole, a "call" gets its second word
// highlighted, and the rest is only escaped.
std::string code_line(const Line& l)
{
    if (is_comment(l))
        return "<span class=\"c\">" + escape(l.source) + "</span>";
    if (!l.words.empty() && l.words[0].text == "call" && l.words.size() > 1) {
        // The words hold no positions, so the raw spelling is searched for in the source. For
        // "call blur 1" it is found at 5, and the line becomes "call ", the marked "blur" and "
        // 1". The three pieces are escaped one by one, since escaping the joined line would
        // destroy the span tags.
        const std::size_t at = l.source.find(l.words[1].raw);
        if (at != std::string::npos)
            return escape(l.source.substr(0, at)) + "<span class=\"op\">" + escape(l.words[1].raw) + "</span>" +
                   escape(l.source.substr(at + l.words[1].raw.size()));
    }
    return escape(l.source);
}

}  // namespace

bool write_showcase_index(const std::string& out_dir, const std::vector<ShowcaseEntry>& entries, std::string& error)
{
    namespace fs = std::filesystem;
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>quorvel showcase</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>quorvel showcase</h1>\n<p>Every image below was saved by a call script run through "
            "<code>qvhost</code> against the plug-in; the lines beside each image are the script lines that made it, "
            "since the image before.</p>\n<ul>\n";
    for (const ShowcaseEntry& e : entries) {
        const std::string name = files::name_of(files::path_of(e.script.path).filename());
        html += "<li><a href=\"#" + escape(name) + "\">" + escape(name) + "</a></li>\n";
    }
    html += "</ul>\n";

    for (const ShowcaseEntry& e : entries) {
        const std::string name = files::name_of(files::path_of(e.script.path).filename());
        html += "<section id=\"" + escape(name) + "\">\n<h2>" + escape(name) + "</h2>\n";
        // The opening comment describes the script; a line of a lone '#' parts paragraphs.
        std::size_t i = 0;
        std::string description;
        for (; i < e.script.lines.size() && is_comment(e.script.lines[i]); ++i) {
            const std::string& s = e.script.lines[i].source;
            const std::string text = s.substr(s.find('#') + 1);
            if (text.find_first_not_of(" \t") == std::string::npos)
                description += "</p>\n<p>";
            else
                description += escape(text.substr(text[0] == ' ' ? 1 : 0)) + "\n";
        }
        html += "<p>" + description + "</p>\n";
        if (e.exit_code == 0)
            html += "<p class=\"ok\">ran to the end: " + std::to_string(e.calls) + " calls, " + std::to_string(e.checks) +
                    " checks passed</p>\n";
        else
            html += "<p class=\"failed\">" + escape(e.message) + "</p>\n";
        if (!e.trace.empty()) {
            html += "<details><summary>the plug-in's trace: " + std::to_string(e.trace.size()) +
                    (e.trace.size() == 1 ? " line" : " lines") + "</summary>\n<pre>";
            for (const std::string& t : e.trace)
                html += escape(t) + "\n";
            html += "</pre></details>\n";
        }

        std::size_t image = 0;
        while (i < e.script.lines.size()) {
            // One block: lines up to the next PNG save, with any saves that follow at once.
            std::string code;
            std::vector<const Session::Saved*> shown;
            for (; i < e.script.lines.size(); ++i) {
                const Line& l = e.script.lines[i];
                if (!code.empty() || !is_blank(l))
                    code += code_line(l) + "\n";
                if (image < e.images.size() && e.images[image].line == l.number) {
                    shown.push_back(&e.images[image++]);
                    std::size_t j = i + 1;
                    while (j < e.script.lines.size() && is_blank(e.script.lines[j]))
                        ++j;
                    if (j >= e.script.lines.size() || image >= e.images.size() || e.images[image].line != e.script.lines[j].number) {
                        ++i;
                        break;
                    }
                }
            }
            while (!code.empty() && code.back() == '\n')
                code.pop_back();
            if (code.empty())
                continue;
            html += "<div class=\"block\">\n<pre>" + code + "</pre>\n";
            for (const Session::Saved* s : shown) {
                const fs::path file = fs::absolute(files::path_of(e.work_dir) / files::path_of(s->path));
                std::error_code ec;
                const std::string href = files::name_of(fs::relative(file, fs::absolute(files::path_of(out_dir)), ec).generic_u8string());
                html += "<figure>";
                if (!ec && fs::exists(file, ec))
                    html += "<img src=\"" + url(href) + "\" alt=\"" + escape(s->path) + "\">";
                else
                    html += "<p class=\"missing\">not written</p>";
                html += "<figcaption>" + escape(s->path) + " (line " + std::to_string(s->line) + ")</figcaption></figure>\n";
            }
            html += "</div>\n";
        }
        html += "</section>\n";
    }
    html += "</body>\n</html>\n";
    return write_file(files::name_of(files::path_of(out_dir) / "index.html"),
                      {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()}, error);
}

}  // namespace quorvel::qvhost
