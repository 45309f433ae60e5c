// replace_file_test.cpp -- replacing files whole: the longest names a folder takes, the
// old file's permissions, symbolic links kept, and failures that keep the old file.
#include <gtest/gtest.h>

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
#include <sys/stat.h>
#endif

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Names in the folder, to show that no scratch file stays behind.
std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ScratchName, IsShortAndInTheTargetsFolder)
{
    char out[kScratchNameBytes];
    const std::string long_name(255, 'n');
    ASSERT_TRUE(scratch_name(("some/folder/" + long_name).c_str(), 0xFFFFFFFFu, 99, out));
    EXPECT_EQ(std::string(out), "some/folder/.~qvffffffff-99.tmp");
    ASSERT_TRUE(scratch_name("plain.pcp", 12, 0, out));
    EXPECT_EQ(std::string(out), ".~qvc-0.tmp");
    ASSERT_TRUE(scratch_name("/abs.pcp", 1, 1, out));
    EXPECT_EQ(std::string(out), "/.~qv1-1.tmp");
    EXPECT_FALSE(scratch_name("", 1, 1, out));
    EXPECT_FALSE(scratch_name(std::string(kMaxTargetPath + 1, 'x').c_str(), 1, 1, out));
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
    for (const unsigned mode : {0600u, 0640u, 0444u, 0755u, 0604u}) {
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

#endif  // !_WIN32

}  // namespace
}  // namespace quorvel::test
