// load.h -- filling image bank slots from PCP files and QVX container members.
//
// A load makes a plain 8-bit slot of the stream's width and height. Where the stream
// skips (difference layouts), the slot holds the pixels of a base slot, copied in with
// copy_slot_pixels() before decoding, or 0 where no base copy reaches; an accepted tag
// that names none of the four layouts decodes nothing, so the slot holds only the base
// and zeros. A slot never holds pixels that were not set.
//
// Every stream is read whole through the pack reader (its length must be backed by the
// file before memory is allocated for it) and checked whole before the slot is made:
// W and H at least 1, W × H at most pcp::kMaxPixels, and a sound chain and body for the
// four layouts. A stream that fails any check loads nothing and answers 0.
#pragma once

#include <cstdint>

namespace quorvel::bank {

// Loads the PCP file `name` (the open pack's member of that name, else the disk file) into
// slot n over base slot `base`, opening the pack of `pack_spec` first if none is open.
// Returns a status: 0, or 100 (pcp::kStatusNoMemory) when memory for the stream or the
// pixels cannot be had, which leaves the slot empty. Slot n is released only for a
// stream it is then filled from, or for a memory failure: a number outside 0..2047, a
// missing file, a tag outside the accepted range, a file that ends early and a damaged
// stream leave it as it was.
std::int32_t load_pcp_slot(std::int32_t n, const char* name, std::int32_t base, const char* pack_spec) noexcept;

// Loads member `member` (counted from 0) of the QVX container `name`, read from whatever
// pack is open, into slot n over base slot `base`. Returns a status: 0; 1
// (pcp::kStatusBadIndex) for a member index below 0 or not below the member count, which
// changes nothing; 100 for memory, as above. A number outside 0..2047 and a file that is
// no container change nothing; once the index is known to be in range the slot is
// released, so any later refusal leaves it empty.
std::int32_t load_container_slot(std::int32_t n, const char* name, std::int32_t member, std::int32_t base) noexcept;

}  // namespace quorvel::bank
