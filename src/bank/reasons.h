// reasons.h -- the trace's sentence for each outcome of a bank capture, draw and compression.
#pragma once

#include <cstdint>

#include "bank/bank.h"
#include "bank/compress.h"
#include "common/trace.h"

namespace quorvel::bank {

// Each notes why the operation on slot `n` did not do all of its work, when the trace is
// on and the outcome is a refusal or a fallback; `h` is the height the script asked for.
void note_capture(const CaptureOutcome& o, std::int32_t n, std::int32_t h, bool full_colour) noexcept;
void note_compress(const CompressOutcome& o) noexcept;

// A draw is the bank's call of every frame: one that drew costs no call here.
void note_put_refusal(const PutOutcome& o, std::int32_t n) noexcept;
inline void note_put(const PutOutcome& o, std::int32_t n) noexcept
{
    if (o.result != PutResult::drawn && trace::on()) [[unlikely]]
        note_put_refusal(o, n);
}

}  // namespace quorvel::bank
