// replace_file.h -- writing a file so that a failure never costs the file it replaces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace quorvel {

// Writes `bytes` to a new file beside `target` and, once it is written whole, flushed to
// the disk and closed, moves it over `target` in one step, so that a crash or a power
// loss leaves either the old file or the new one. A target that exists keeps its
// permissions; a target that is a symbolic link stays one, and the file it points to is
// the one replaced. A read-only target (no write permission for anyone, or none for this
// process; on Windows the read-only attribute) is refused as a direct write would be,
// with errno EACCES. On any failure `target` stays as it was and the new file is
// removed; errno tells why where the system said. Before its own new file is made, the
// first save of a target in this process removes what earlier saves of the same target
// left when they were killed (remove_stale_scratch_files()); later saves of that target
// skip the folder search while it found nothing left to keep (CleanedTargets). Returns
// true on success. (Defined per platform: posix/ and win32/.)
bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept;

// The longest target path replace_file() takes (also once its links are followed).
constexpr std::size_t kMaxTargetPath = 4096;

// Room for a scratch name: the target's folder and a short name of its own.
constexpr std::size_t kScratchNameBytes = kMaxTargetPath + 32;

// Scratch files. The new file is ".~qv<tag>-<process>-<attempt>.tmp" in the target's
// folder: <tag> is 8 hex digits that name the target (a hash of its last path part,
// ASCII letters folded to lower case on Windows, where names are compared so), <process>
// the id of the saving process in hex, <attempt> a decimal retry count. The name stays
// short, so a target whose name takes all the bytes a folder entry may have can still be
// replaced, and it tells a later save of the same target which files are its own kind
// and which process made each. A save killed while it writes leaves its file; the first
// save of that target in a later process removes every such file whose process no longer
// runs (POSIX: no process of that id; Windows: none, or one that has exited) and that no
// save holds (POSIX: it holds an exclusive flock() on its file while it writes it;
// Windows: it keeps the file open without delete sharing, so it cannot be removed). A file of this
// process's own id is stale only while no other save of this process runs. A file of
// another target whose tag happens to be the same is removed by the same rules: it too
// is stale. Everything else in the folder is left alone. A search that had to leave a
// file of the target (its process runs, a save holds it) is made again by the next save,
// until one finds nothing left; from then on this process's own saves clean up after
// themselves, and what other processes leave later waits for the next process's first
// save of that target.

// The length of the folder part of `target` (everything up to the last separator).
inline std::size_t folder_length(const char* target, std::size_t n) noexcept
{
    std::size_t folder = 0;
    for (std::size_t i = 0; i < n; ++i) {
#if defined(_WIN32)
        const bool separator = target[i] == '/' || target[i] == '\\' || target[i] == ':';
#else
        const bool separator = target[i] == '/';
#endif
        if (separator)
            folder = i + 1;
    }
    return folder;
}

// The tag of `target`: a 32-bit FNV-1a hash of its last path part.
inline std::uint32_t scratch_tag(const char* target) noexcept
{
    const char* part = target + folder_length(target, std::strlen(target));
    std::uint32_t h = 2166136261u;
    for (; *part != '\0'; ++part) {
        auto c = static_cast<unsigned char>(*part);
#if defined(_WIN32)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
#endif
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// The name of the new file, in the target's folder. `out` holds kScratchNameBytes. False
// when the target is empty or too long.
inline bool scratch_name(const char* target, unsigned process, unsigned attempt, char* out) noexcept
{
    const std::size_t n = target != nullptr ? std::strlen(target) : 0;
    if (n == 0 || n > kMaxTargetPath)
        return false;
    const std::size_t folder = folder_length(target, n);
    std::memcpy(out, target, folder);
    std::snprintf(out + folder, kScratchNameBytes - folder, ".~qv%08x-%x-%u.tmp", scratch_tag(target), process,
                  attempt);
    return true;
}

// Reads a folder entry's name as a scratch file of a target tagged `tag`: true, with the
// process that made it, for ".~qv<tag>-<process>-<attempt>.tmp" exactly as
// scratch_name() writes it; false for every other name.
inline bool parse_scratch_name(std::string_view name, std::uint32_t tag, unsigned& process) noexcept
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, ".~qv%08x-", tag);
    const std::string_view head(prefix);
    constexpr std::string_view kTail = ".tmp";
    if (name.size() <= head.size() + kTail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - kTail.size()) != kTail)
        return false;
    const std::string_view middle = name.substr(head.size(), name.size() - head.size() - kTail.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 8 || dash + 1 == middle.size())
        return false;
    std::uint32_t id = 0;
    for (const char c : middle.substr(0, dash)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        id = id * 16 + static_cast<std::uint32_t>(digit);
    }
    for (const char c : middle.substr(dash + 1))
        if (c < '0' || c > '9')
            return false;
    process = id;
    return true;
}

// Marks a save of this process as under way while it lives: a scratch file of this
// process's own id is stale only when no other save runs.
class SaveRunning {
public:
    SaveRunning() noexcept { ++count(); }
    ~SaveRunning() { --count(); }
    SaveRunning(const SaveRunning&) = delete;
    SaveRunning& operator=(const SaveRunning&) = delete;
    static bool only_one() noexcept { return count().load() == 1; }

private:
    static std::atomic<int>& count() noexcept
    {
        static std::atomic<int> running{0};
        return running;
    }
};

// Removes, from the folder of `real` (the target with its links followed), the scratch
// files of that target that saves killed before they finished left behind, by the rules
// above. True when the whole folder was read and no scratch file of the target is left
// in it (other than the running save's own, which is not made yet). (Defined per
// platform.)
bool remove_stale_scratch_files(const char* real) noexcept;

// The targets whose folder this process has searched and found clean, so that a game
// saving the same file every frame pays for the search once. A small table of 64-bit
// hashes of the targets' whole paths (made absolute from the current folder, which a
// script may change), the oldest forgotten first: forgetting only costs a search, and
// two paths of one hash (about 2^-64) would skip one search. Safe to use from several
// threads; a race between them at worst searches twice.
class CleanedTargets {
public:
    // How many targets are remembered at most.
    static constexpr std::size_t kRemembered = 64;

    // The key of the whole path `folder` followed by `path` (on Windows with letters
    // folded and both separators as one, as names are compared there); never 0.
    static std::uint64_t key(std::string_view folder, std::string_view path) noexcept
    {
        std::uint64_t h = 14695981039346656037ull;
        const auto add = [&h](std::string_view part) {
            for (const char ch : part) {
                auto c = static_cast<unsigned char>(ch);
#if defined(_WIN32)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<unsigned char>(c - 'A' + 'a');
                if (c == '/')
                    c = '\\';
#endif
                h = (h ^ c) * 1099511628211ull;
            }
        };
        add(folder);
        add(path);
        return h != 0 ? h : 1;
    }
    static bool contains(std::uint64_t key) noexcept
    {
        for (const auto& slot : table().slots)
            if (slot.load(std::memory_order_relaxed) == key)
                return true;
        return false;
    }
    static void add(std::uint64_t key) noexcept
    {
        if (contains(key))
            return;
        Table& t = table();
        t.slots[t.next.fetch_add(1, std::memory_order_relaxed) % kRemembered].store(key, std::memory_order_relaxed);
    }
    // Forgets `key`: its next save searches again (after a save that could not remove
    // its own new file).
    static void forget(std::uint64_t key) noexcept
    {
        for (auto& slot : table().slots) {
            std::uint64_t seen = key;
            slot.compare_exchange_strong(seen, 0, std::memory_order_relaxed);
        }
    }
    // Forgets every target, as a new process starts (for tests).
    static void forget_all() noexcept
    {
        for (auto& slot : table().slots)
            slot.store(0, std::memory_order_relaxed);
    }

private:
    struct Table {
        std::atomic<std::uint64_t> slots[kRemembered];
        std::atomic<unsigned> next;
    };
    static Table& table() noexcept
    {
        static Table t{};
        return t;
    }
};

// The key of a target `real` (its links followed), or 0 when its whole path cannot be
// told; such a target is searched at every save. (Defined per platform.)
std::uint64_t cleaned_target_key(const char* real) noexcept;

// What a save does before it makes its own new file: the folder search, unless this
// process already found the target's folder clean.
inline void remove_stale_scratch_files_once(const char* real) noexcept
{
    const std::uint64_t key = cleaned_target_key(real);
    if (key != 0 && CleanedTargets::contains(key))
        return;
    if (remove_stale_scratch_files(real) && key != 0)
        CleanedTargets::add(key);
}

}  // namespace quorvel
