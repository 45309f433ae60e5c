// fuzz_qvhost_script.cpp -- call scripts through the substitute host's reader and checker
// (nothing is run): every input ends with the script accepted or a ScriptError.
#include <cstdint>
#include <sstream>
#include <string>

#include "script.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const quorvel::qvhost::Script script = quorvel::qvhost::parse_script("fuzz.qvs", text);
        quorvel::qvhost::MemoryLines lines(script);
        std::ostringstream out;
        quorvel::qvhost::Session session(lines, {}, out);
        session.check();
    } catch (const quorvel::qvhost::ScriptError&) {
    }
    return 0;
}
