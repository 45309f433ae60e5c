// reasons.h -- the trace's sentence for each way a PCP read, stream, container, save or
// filter can be refused (one sentence per status value), and the notes made of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcp/codec.h"
#include "pcp/container.h"
#include "pcp/files.h"
#include "pcp/filter.h"
#include "quorvel.h"

namespace quorvel::pcp {

const char* read_reason(ReadStatus s) noexcept;
const char* container_reason(ContainerStatus s) noexcept;

// What a load names in its notes: a file, or member `member` of a container.
struct Subject {
    const char* name;
    bool is_member = false;
    std::int32_t member = 0;
};

inline Subject member_of(const char* name, std::int32_t member) noexcept { return {name, true, member}; }

// Each notes "<subject>: <reason>, <outcome>" when the trace is on.
void note_read(Subject what, ReadStatus s, const char* outcome) noexcept;
void note_container(Subject what, ContainerStatus s, const char* outcome) noexcept;
// `facts` from check_stream(); `size` the stream's bytes.
void note_stream(Subject what, Status s, const StreamFacts& facts, std::size_t size, const char* outcome) noexcept;
// A screen whose pixels the load cannot address (none, or no record).
void note_no_plane(Subject what, const HostScreen* screen) noexcept;

// A save or a filter of the w × h area that did not happen.
void note_save(const SaveOutcome& o) noexcept;
void note_filter(const FilterOutcome& o, std::int32_t w, std::int32_t h) noexcept;

}  // namespace quorvel::pcp
