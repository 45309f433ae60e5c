// console_code_page.h -- a console that shows the tools' UTF-8 messages as text.
#pragma once

#include <windows.h>

namespace quorvel::files {

// Messages are UTF-8 text, file names of any language among them. While an object lives,
// a console the program writes to takes UTF-8; it gets its own code page back at the
// end, so that the prompt the program was started from is left as it was. Output to a
// file or a pipe stays UTF-8 bytes as written.
class ConsoleCodePage {
public:
    ConsoleCodePage() noexcept : before_(GetConsoleOutputCP())
    {
        if (before_ != 0 && before_ != CP_UTF8)
            SetConsoleOutputCP(CP_UTF8);
    }
    ~ConsoleCodePage()
    {
        if (before_ != 0 && before_ != CP_UTF8)
            SetConsoleOutputCP(before_);
    }
    ConsoleCodePage(const ConsoleCodePage&) = delete;
    ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;

private:
    UINT before_;
};

}  // namespace quorvel::files
