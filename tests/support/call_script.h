// call_script.h -- runs short lists of operation calls against named test screens, so
// that one table of cases drives both the native library and the DLL under Wine.
//
// Screens: "src 8x8 pattern; dst 4x3 fill 7 cursor -2 -1; same = src"
//   <id> <w>x<h> [pattern | fill <v> | random <seed>] [cursor <x> <y>] [depth 3]
//        [mode <v>] [bytes <n>]
//   The record is filled as the host fills it; "mode" and "bytes" override its mode
//   (+12: 1 palette, 0 full colour) and its pixel-array size (+64).
//   <id> = <other id> makes a second name for the same screen.
// Calls: "zuvo_copyset 10 20 4 3; zuvo_gcopy2e -1; @cursor dst 1 0"
//   each argument is an integer, a screen id (the record's address), a text in double
//   quotes (the address of a NUL-terminated copy; no blanks or semicolons inside), or
//   &name (the address of a 64-byte variable buffer, created zeroed on first use and
//   read back with var()); missing trailing arguments are 0. "@cursor <id> <x> <y>"
//   moves a screen's current position; "@readonly <file>" makes a file read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases/call_case.h"
#include "number_words.h"
#include "plugin/operation_specs.h"
#include "support/guarded_screen.h"
#include "support/host_record.h"

namespace quorvel::test {

using Resolver = std::function<plugin::OperationFn(const std::string& name)>;

// How screens and integers reach the operations. By default a screen argument is the
// address of its declared HostScreen and an integer is sign-extended to the slot, as the
// host passes it.
struct SlotForm {
    // A screen argument is the address of the screen's record as raw bytes at the host's
    // own offsets (support/host_record.h), rewritten from the screen before every call.
    bool raw_records = false;
    // Where slots are wider than 32 bits: these bits above every integer's low 32. The
    // plug-in must read an integer slot as its low 32 bits alone.
    std::optional<std::uint32_t> int_high_bits;
};

class CallRunner {
public:
    explicit CallRunner(Resolver resolve, SlotForm form = {}) : resolve_(std::move(resolve)), form_(form) {}

    // Creates the screens of a screen list (see above). Throws std::invalid_argument on a
    // malformed list.
    void make_screens(std::string_view spec);

    GuardedScreen& screen(const std::string& id);

    // Runs the calls in order and returns the result of each operation call. Throws
    // std::invalid_argument for an unknown operation or a malformed argument.
    std::vector<std::int32_t> run(std::string_view calls);

    // True while every screen's guards are intact.
    bool guards_intact() const;

    // The first 32-bit value of variable `name`, and its whole 64-byte buffer.
    std::int32_t var(const std::string& name);
    std::vector<std::uint8_t>& var_bytes(const std::string& name);

private:
    QvSlot screen_slot(const std::string& id);
    QvSlot int_slot(std::int64_t value) const noexcept;

    Resolver resolve_;
    SlotForm form_;
    std::map<const GuardedScreen*, std::unique_ptr<HostRecordBuffer>> raw_records_;
    std::vector<std::unique_ptr<std::string>> texts_;
    std::map<std::string, std::unique_ptr<std::vector<std::uint8_t>>> vars_;
    std::vector<std::unique_ptr<GuardedScreen>> owned_;
    std::map<std::string, GuardedScreen*> screens_;
};

// Results as a CallCase lists them: "0 -8 0".
std::string results_text(const std::vector<std::int32_t>& results);

// The picture of a case's checked screen, or of its window when the case names one.
std::string case_picture(CallRunner& run, const CallCase& c);

// Splits text at `sep`, trimming blanks; empty pieces are dropped.
std::vector<std::string> split_trimmed(std::string_view text, char sep);

// The blank-separated words of a text.
std::vector<std::string> words_of(const std::string& text);

// A decimal or 0x-hexadecimal integer with an optional sign; false for anything else.
using words::parse_int;

}  // namespace quorvel::test
