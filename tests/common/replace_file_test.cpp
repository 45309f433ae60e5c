// replace_file_test.cpp -- replacing files whole: the longest names a folder takes, the
// old file's permissions, symbolic links kept, failures that keep the old file, and the
// scratch files killed saves left, searched for once per target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pcp/files.h"
#include "common/replace_file.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/qvx_writer.h"
#include "support/temp_dir.h"

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

TEST(ScratchName, IsShortInTheTargetsFolderAndNamesTheTarget)
{
    // The tag is the FNV-1a hash of the target's last part: "a" hashes to e40c292c, ""
    // to 811c9dc5.
    char out[kScratchNameBytes];
    const std::string long_name(255, 'n');
    ASSERT_TRUE(scratch_name(("some/folder/" + long_name).c_str(), 0xFFFFFFFFu, 99, out));
    EXPECT_EQ(std::string(out).size(), std::string("some/folder/").size() + 28);  // ".~qv", 8 + 1 + 8 + 1 + 2, ".tmp"
    ASSERT_TRUE(scratch_name("some/folder/a", 0xFFFFFFFFu, 99, out));
    EXPECT_EQ(std::string(out), "some/folder/.~qve40c292c-ffffffff-99.tmp");
    ASSERT_TRUE(scratch_name("a", 12, 0, out));
    EXPECT_EQ(std::string(out), ".~qve40c292c-c-0.tmp");
    ASSERT_TRUE(scratch_name("/folder/", 1, 1, out));
    EXPECT_EQ(std::string(out), "/folder/.~qv811c9dc5-1-1.tmp");
    EXPECT_FALSE(scratch_name("", 1, 1, out));
    EXPECT_FALSE(scratch_name(std::string(kMaxTargetPath + 1, 'x').c_str(), 1, 1, out));
#if defined(_WIN32)
    // Windows compares names without case: A and a are one target.
    EXPECT_EQ(scratch_tag("C:\\games\\A"), scratch_tag("c:/GAMES/a"));
#else
    EXPECT_NE(scratch_tag("A"), scratch_tag("a"));
#endif
}

// Only names scratch_name() writes for the same target are taken for scratch files.
TEST(ScratchName, IsReadBackOnlyForItsOwnTarget)
{
    char made[kScratchNameBytes];
    ASSERT_TRUE(scratch_name("dir/a", 0x1234u, 7, made));
    unsigned process = 0;
    EXPECT_TRUE(parse_scratch_name(std::string(made).substr(4), 0xe40c292cu, process));
    EXPECT_EQ(process, 0x1234u);
    const struct {
        const char* name;
        std::uint32_t tag;
    } refused[] = {
        {".~qve40c292c-1234-7.tmp", 0x811c9dc5u},  // another target's
        {".~qv1234-7.tmp", 0xe40c292cu},           // no tag
        {".~qve40c292c--7.tmp", 0xe40c292cu},      // no process
        {".~qve40c292c-1234-.tmp", 0xe40c292cu},   // no attempt
        {".~qve40c292c-1234-7x.tmp", 0xe40c292cu},
        {".~qve40c292c-12g4-7.tmp", 0xe40c292cu},
        {".~qve40c292c-123456789-7.tmp", 0xe40c292cu},  // more than 32 bits
        {".~qve40c292c-1234-7.tmp~", 0xe40c292cu},
        {"x.~qve40c292c-1234-7.tmp", 0xe40c292cu},
        {"a", 0xe40c292cu},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(parse_scratch_name(r.name, r.tag, process)) << r.name;
}

// Names in the folder, to show that no scratch file stays behind.
std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Leaves in `dir` the scratch file a killed save of `name` (a target in that folder) would
// have left: one of a process id that no process has, which nothing holds.
std::string plant_stale(const TempDir& dir, const char* name, unsigned attempt)
{
    char scratch[kScratchNameBytes];
    EXPECT_TRUE(scratch_name(name, 0x3FFFFFF4u, attempt, scratch));
    dir.write(scratch, {5, 5});
    return scratch;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// A game that saves the same file every frame pays for the folder search once: what
// this process's first save of a target found is gone, a file left after it waits for
// the first save of a later process (forget_all() stands for one), and every save still
// removes its own scratch file.
TEST(ScratchSearch, IsMadeOncePerTargetInAProcess)
{
    const TempDir dir;
    const std::string target = dir.file("t.pcp");
    plant_stale(dir, "t.pcp", 0);
    ASSERT_TRUE(replace_file(target.c_str(), std::vector<std::uint8_t>{1}));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.pcp"});

    const std::string after = plant_stale(dir, "t.pcp", 1);
    const std::string of_other = plant_stale(dir, "u.pcp", 0);
    ASSERT_TRUE(replace_file(target.c_str(), std::vector<std::uint8_t>{2}));
    EXPECT_EQ(to_hex(dir.read("t.pcp")), "02");
    EXPECT_EQ(names_in(dir.path()), sorted({after, of_other, "t.pcp"}));
    // Another target of the same folder is searched for its own first save.
    ASSERT_TRUE(replace_file(dir.file("u.pcp").c_str(), std::vector<std::uint8_t>{3}));
    EXPECT_EQ(names_in(dir.path()), sorted({after, "t.pcp", "u.pcp"}));

    CleanedTargets::forget_all();
    ASSERT_TRUE(replace_file(target.c_str(), std::vector<std::uint8_t>{4}));
    EXPECT_EQ(to_hex(dir.read("t.pcp")), "04");
    EXPECT_EQ(names_in(dir.path()), sorted({"t.pcp", "u.pcp"}));
}

// A relative target names a file of the current folder, which a script may change
// between saves: the same text in another folder is another target.
TEST(ScratchSearch, TakesARelativeTargetInTheFolderOfItsSave)
{
    const TempDir a, b;
    {
        const CurrentFolder in(a.path());
        ASSERT_TRUE(replace_file("t.pcp", std::vector<std::uint8_t>{1}));
        EXPECT_EQ(cleaned_target_key("t.pcp"), cleaned_target_key(a.file("t.pcp").c_str()));
    }
    plant_stale(b, "t.pcp", 0);
    {
        const CurrentFolder in(b.path());
        EXPECT_NE(cleaned_target_key("t.pcp"), cleaned_target_key(a.file("t.pcp").c_str()));
        ASSERT_TRUE(replace_file("t.pcp", std::vector<std::uint8_t>{2}));
    }
    EXPECT_EQ(names_in(b.path()), std::vector<std::string>{"t.pcp"});
}

// Paths that name one file on the system share a key; others do not.
TEST(ScratchSearch, KeysTheWholePathAsTheSystemComparesNames)
{
#if defined(_WIN32)
    constexpr bool kFolded = true;
#else
    constexpr bool kFolded = false;
#endif
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/games/a.pcp", "/games/a.pcp", true},
        {"/games/a.pcp", "/other/a.pcp", false},
        {"/games/a.pcp", "/games/b.pcp", false},
        {"/games/a.pcp", "/games/A.PCP", kFolded},
        {"C:\\Games\\a.pcp", "c:/games/a.pcp", kFolded},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanedTargets::key({}, c.a) == CleanedTargets::key({}, c.b), c.same) << c.a << " / " << c.b;
    // The folder and the name are one text.
    EXPECT_EQ(CleanedTargets::key("/games/", "a.pcp"), CleanedTargets::key({}, "/games/a.pcp"));
}

// The table is bounded: once as many other targets were saved, the oldest is forgotten
// and its next save searches again; a target can also be forgotten on its own.
TEST(ScratchSearch, ForgetsTheOldestTargetAndSearchesForItAgain)
{
    const TempDir dir;
    const std::string first = dir.file("first.pcp");
    ASSERT_TRUE(replace_file(first.c_str(), std::vector<std::uint8_t>{1}));
    const std::string stale = plant_stale(dir, "first.pcp", 0);
    for (std::size_t i = 0; i + 1 < CleanedTargets::kRemembered; ++i)
        ASSERT_TRUE(replace_file(dir.file("n" + std::to_string(i)).c_str(), std::vector<std::uint8_t>{1}));
    ASSERT_TRUE(replace_file(first.c_str(), std::vector<std::uint8_t>{2}));
    EXPECT_TRUE(dir.exists(stale)) << "still remembered";
    ASSERT_TRUE(replace_file(dir.file("last").c_str(), std::vector<std::uint8_t>{1}));
    ASSERT_TRUE(replace_file(first.c_str(), std::vector<std::uint8_t>{3}));
    EXPECT_FALSE(dir.exists(stale)) << "forgotten, so searched again";

    // A save that could not take its own new file away forgets its target at once.
    const std::string left = plant_stale(dir, "first.pcp", 1);
    ASSERT_TRUE(replace_file(first.c_str(), std::vector<std::uint8_t>{4}));
    ASSERT_TRUE(dir.exists(left));
    CleanedTargets::forget(cleaned_target_key(first.c_str()));
    ASSERT_TRUE(replace_file(first.c_str(), std::vector<std::uint8_t>{5}));
    EXPECT_FALSE(dir.exists(left));
}

#if !defined(_WIN32)

unsigned mode_of(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
}

class ReplaceFile : public testing::Test {
protected:
    void SetUp() override { reset_all_state(); }
    TempDir dir_;
    const std::vector<std::uint8_t> bytes_{1, 2, 3};
};

TEST_F(ReplaceFile, TargetsWithTheLongestNameAFolderTakes)
{
    // 255 bytes: a scratch name made longer than its target would not fit in the folder.
    const std::string name(255, 'n');
    ASSERT_TRUE(replace_file(dir_.file(name).c_str(), bytes_));
    EXPECT_EQ(to_hex(dir_.read(name)), "01 02 03");
    ASSERT_TRUE(replace_file(dir_.file(name).c_str(), std::vector<std::uint8_t>{9}));
    EXPECT_EQ(to_hex(dir_.read(name)), "09");

    // The savers write through it: a saved image under such a name. The 4 x 2 pattern
    // has no run, so both complete layouts take 19 + 8 bytes and the column layout wins.
    GuardedScreen s(4, 2);
    s.fill_pattern();
    const std::string saved(255, 's');
    EXPECT_EQ(zuvo_PCPSaveA(s.slot(), reinterpret_cast<QvSlot>(dir_.file(saved).c_str()), 4, 2), -1);
    EXPECT_EQ(dir_.read(saved).size(), 19u + 8u);
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{name, saved}));
}

TEST_F(ReplaceFile, KeepsTheOldFilesPermissions)
{
    for (const unsigned mode : {0600u, 0640u, 0200u, 0755u, 0604u}) {
        const std::string path = dir_.write("p.bin", {0});
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(replace_file(path.c_str(), bytes_)) << std::oct << mode;
        EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
        EXPECT_EQ(to_hex(dir_.read("p.bin")), "01 02 03");
        fs::remove(path);
    }
    // A new file gets what the process's umask leaves of 0666.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(replace_file(dir_.file("new.bin").c_str(), bytes_));
    ::umask(mask);
    EXPECT_EQ(mode_of(dir_.file("new.bin")), 0644u);
}

// Each case lays out links in the folder, saves through `save` and checks that every
// link is still a link and that the file at the end of them holds the new bytes.
struct LinkCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link -> what it points to
    const char* save;                                        // the path handed to the saver
    const char* real;                                        // the file that must change
    bool real_exists;                                        // before the save
};

std::vector<LinkCase> link_cases()
{
    return {
        {"link_beside_its_file", {{"link.pcp", "real.pcp"}}, "link.pcp", "real.pcp", true},
        {"link_into_another_folder", {{"link.pcp", "sub/real.pcp"}}, "link.pcp", "sub/real.pcp", true},
        {"relative_link_counts_from_its_own_folder", {{"sub/link.pcp", "../real.pcp"}}, "sub/link.pcp", "real.pcp",
         true},
        {"chain_of_two_links", {{"a.pcp", "b.pcp"}, {"b.pcp", "sub/real.pcp"}}, "a.pcp", "sub/real.pcp", true},
        {"dangling_link_gets_its_file", {{"link.pcp", "sub/later.pcp"}}, "link.pcp", "sub/later.pcp", false},
    };
}

class ReplaceThroughLinks : public ReplaceFile, public testing::WithParamInterface<LinkCase> {};

TEST_P(ReplaceThroughLinks, ReplacesTheFileTheLinksLeadTo)
{
    const LinkCase& c = GetParam();
    fs::create_directory(dir_.path() / "sub");
    if (c.real_exists) {
        dir_.write(c.real, {0xEE, 0xEE});
        ASSERT_EQ(::chmod(dir_.file(c.real).c_str(), 0600), 0);
    }
    for (const auto& [link, to] : c.links)
        fs::create_symlink(to, dir_.path() / link);
    ASSERT_TRUE(replace_file(dir_.file(c.save).c_str(), bytes_));
    for (const auto& [link, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir_.path() / link)) << link;
        EXPECT_EQ(fs::read_symlink(dir_.path() / link), fs::path(to)) << link;
    }
    EXPECT_FALSE(fs::is_symlink(dir_.path() / c.real));
    EXPECT_EQ(to_hex(dir_.read(c.real)), "01 02 03");
    if (c.real_exists) {
        EXPECT_EQ(mode_of(dir_.file(c.real)), 0600u);
    }
    for (const fs::path& folder : {dir_.path(), dir_.path() / "sub"})
        for (const std::string& n : names_in(folder))
            EXPECT_NE(n.rfind(".~qv", 0), 0u) << "scratch file left: " << n;
}

INSTANTIATE_TEST_SUITE_P(Pcp, ReplaceThroughLinks, testing::ValuesIn(link_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ReplaceFile, FailuresKeepTheOldFileAndLeaveNoScratchFile)
{
    dir_.write("old.pcp", {0x11, 0x22});
    // A link that leads to itself, a link into a folder that does not exist, and a
    // folder that is no file.
    fs::create_symlink("loop.pcp", dir_.path() / "loop.pcp");
    fs::create_symlink("missing/x.pcp", dir_.path() / "nowhere.pcp");
    fs::create_directory(dir_.path() / "folder");
    for (const char* name : {"loop.pcp", "nowhere.pcp", "folder"})
        EXPECT_FALSE(replace_file(dir_.file(name).c_str(), bytes_)) << name;
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "loop.pcp"));
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "nowhere.pcp"));
    EXPECT_EQ(to_hex(dir_.read("old.pcp")), "11 22");
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"folder", "loop.pcp", "nowhere.pcp", "old.pcp"}));
}

// A read-only target is refused as a direct write would refuse it, also to root, and
// also at the end of a link; nothing of the save is left behind.
TEST_F(ReplaceFile, RefusesAReadOnlyTarget)
{
    for (const unsigned mode : {0444u, 0400u, 0555u}) {
        const std::string path = dir_.write("ro.bin", {0x11, 0x22});
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        errno = 0;
        EXPECT_FALSE(replace_file(path.c_str(), bytes_)) << std::oct << mode;
        EXPECT_EQ(errno, EACCES);
        fs::create_symlink("ro.bin", dir_.path() / "link.bin");
        EXPECT_FALSE(replace_file(dir_.file("link.bin").c_str(), bytes_)) << std::oct << mode;
        EXPECT_EQ(to_hex(dir_.read("ro.bin")), "11 22");
        EXPECT_EQ(mode_of(path), mode);
        EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"link.bin", "ro.bin"}));
        fs::remove(dir_.path() / "link.bin");
        ::chmod(path.c_str(), 0600);
        fs::remove(path);
    }
}

// Makes, in a child process, the scratch file a save of `target` makes, writes a little
// into it and kills the child there, as a save killed while it writes; returns its name.
std::string killed_save(const std::string& target)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        char name[kScratchNameBytes];
        scratch_name(target.c_str(), static_cast<unsigned>(::getpid()), 0, name);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
        const ssize_t n = fd >= 0 ? ::write(fd, "part", 4) : -1;
        const ssize_t told = ::write(pipe_fds[1], name, std::strlen(name));
        static_cast<void>(n);
        static_cast<void>(told);
        ::raise(SIGKILL);
    }
    ::close(pipe_fds[1]);
    char name[kScratchNameBytes] = {};
    const ssize_t got = ::read(pipe_fds[0], name, sizeof name - 1);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got > 0 ? fs::path(name).filename().string() : std::string();
}

TEST_F(ReplaceFile, RemovesWhatKilledSavesOfItsTargetLeftAndNothingElse)
{
    const std::string target = dir_.write("t.pcp", {0});
    std::vector<std::string> killed;
    for (int i = 0; i < 3; ++i)
        killed.push_back(killed_save(target));
    for (const std::string& k : killed)
        ASSERT_TRUE(dir_.exists(k)) << k;

    char name[kScratchNameBytes];
    // A save that runs now in another process (this one's parent), one that this
    // process holds locked (as a running save holds its file) under an id that no
    // process has, another target's, and files that only look alike.
    ASSERT_TRUE(scratch_name(target.c_str(), static_cast<unsigned>(::getppid()), 0, name));
    const std::string running = fs::path(name).filename().string();
    dir_.write(running, {1});
    ASSERT_TRUE(scratch_name(target.c_str(), 0x3FFFFFF0u, 0, name));
    const std::string held = fs::path(name).filename().string();
    dir_.write(held, {2});
    const int held_fd = ::open(name, O_RDONLY);
    ASSERT_GE(held_fd, 0);
    ASSERT_EQ(::flock(held_fd, LOCK_EX | LOCK_NB), 0);
    const std::string other = killed_save(dir_.file("other.pcp"));
    dir_.write(".~qv3ffffff0-0.tmp", {3});
    dir_.write("t.pcp.tmp", {4});

    ASSERT_TRUE(replace_file(target.c_str(), bytes_));
    EXPECT_EQ(to_hex(dir_.read("t.pcp")), "01 02 03");
    std::vector<std::string> want = {running, held, other, ".~qv3ffffff0-0.tmp", "t.pcp", "t.pcp.tmp"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir_.path()), want);

    // Once the lock is let go, that file is stale too; the save of the other target
    // removes its own.
    ::close(held_fd);
    ASSERT_TRUE(replace_file(target.c_str(), bytes_));
    ASSERT_TRUE(replace_file(dir_.file("other.pcp").c_str(), bytes_));
    want = {running, ".~qv3ffffff0-0.tmp", "other.pcp", "t.pcp", "t.pcp.tmp"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir_.path()), want);
}

// A scratch file of this process's own id (a killed process that had the same id) is
// stale while no other save of this process runs.
TEST_F(ReplaceFile, RemovesAStaleFileOfItsOwnProcessId)
{
    const std::string target = dir_.file("t.pcp");
    char name[kScratchNameBytes];
    ASSERT_TRUE(scratch_name(target.c_str(), static_cast<unsigned>(::getpid()), 5, name));
    dir_.write(fs::path(name).filename().string(), {1});
    ASSERT_TRUE(replace_file(target.c_str(), bytes_));
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"t.pcp"}));
}

#endif  // !_WIN32

}  // namespace
}  // namespace quorvel::test
