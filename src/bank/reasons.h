// reasons.h -- the trace's sentence for each outcome of a bank capture, draw and compression.
#pragma once

#include <cstdint>

#include "bank/bank.h"
#include "bank/compress.h"

namespace quorvel::bank {

// Each notes why the operation on slot `n` did not do all of its work, when the trace is
// on and the outcome is a refusal or a fallback; `h` is the height the script asked for.
void note_capture(const CaptureOutcome& o, std::int32_t n, std::int32_t h, bool full_colour) noexcept;
void note_put(const PutOutcome& o, std::int32_t n) noexcept;
void note_compress(const CompressOutcome& o) noexcept;

}  // namespace quorvel::bank
