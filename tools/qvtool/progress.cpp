// progress.cpp -- qvtool's progress line for work on many files.
#include "tool.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>

namespace quorvel::qvtool {

ProgressMode progress_mode(const Args& args)
{
    if (args.has("no-progress"))
        return ProgressMode::off;
    return args.has("progress") ? ProgressMode::on : ProgressMode::automatic;
}

namespace {

std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Progress::Progress(std::string what, std::size_t total, ProgressMode mode) : what_(std::move(what)), total_(total)
{
#if defined(_WIN32)
    const bool tty = ::_isatty(::_fileno(stderr)) != 0;
#else
    const bool tty = ::isatty(STDERR_FILENO) == 1;
#endif
    terminal_ = mode != ProgressMode::off && tty;
    lines_ = mode == ProgressMode::on && !tty;
}

Progress::~Progress() { done(); }

std::string Progress::erase_to_end(std::size_t written) const
{
#if defined(_WIN32)
    // A Windows console need not take escape sequences: blanks over what the line held, and back.
    const std::size_t blanks = shown_ > written ? shown_ - written : 0;
    return std::string(blanks, ' ') + std::string(blanks, '\b') + (written == 0 ? "\r" : "");
#else
    (void)written;
    return "\x1b[K";
#endif
}

void Progress::done()
{
    // The line is erased, so that what is printed next starts a line of its own.
    if (drawn_)
        std::fprintf(stderr, "\r%s", erase_to_end(0).c_str());
    std::fflush(stderr);
    drawn_ = false;
}

void Progress::step(std::size_t done, const std::string& item)
{
    const std::string text = what_ + ": " + std::to_string(done) + "/" + std::to_string(total_) + " " + item;
    if (lines_) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (!terminal_)
        return;
    const std::int64_t t = now_ms();
    if (done != total_ && t - last_ms_ < 100)
        return;
    last_ms_ = t;
    // Carriage return and erase to the end of the line: the line is rewritten in place.
    std::fprintf(stderr, "\r%s%s", text.c_str(), erase_to_end(text.size()).c_str());
    shown_ = text.size();
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace quorvel::qvtool
