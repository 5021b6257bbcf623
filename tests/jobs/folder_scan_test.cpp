// Adding a folder whole: every file below it once, in name order, without
// hidden ones, with the place its output takes under the output folder.
#include "jobs/folder_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media_tree.h"
#include "temporary_folder.h"

namespace fs = std::filesystem;
using testing::ElementsAreArray;

namespace {

// "path | sub_folder" of every file a scan of folder finds, paths relative to base.
std::vector<std::string> scanned(const std::string &folder, const std::string &base)
{
    // Collects what scan_folder reports as it calls back, in the order it calls.
    std::vector<std::string> found;
    scan_folder(folder, [&](const FoundFile &file) {
        found.push_back(fs::path(file.path).lexically_relative(base).string() + " | " + file.sub_folder);
        // Returning true keeps the scan going.
        return true;
    });
    return found;
}

TEST(FolderScan, FindsEveryFileOnceInNameOrderAndLeavesHiddenOnesOut)
{
    const TemporaryFolder folder;
    const std::string album = make_album_tree(folder.path());
    const std::vector<std::string> expected = {
        "Album/2.wav | Album",       "Album/10.wav | Album",     "Album/CD1/01.wav | Album/CD1",
        "Album/CD1/notes.txt | Album/CD1", "Album/CD2/01.wav | Album/CD2", "Album/CD2/Bonus/02.flac | Album/CD2/Bonus",
    };
    // Name order is numeric, so 2.wav precedes 10.wav; notes.txt is listed because the scan itself
    // does not filter by type.
    EXPECT_THAT(scanned(album, folder.path()), ElementsAreArray(expected));
    // The folder's own name starts every sub-folder however it is written.
    EXPECT_THAT(scanned(album + "/", folder.path()), ElementsAreArray(expected));
    const WorkingFolder inside(album);
    std::vector<std::string> from_inside;
    // Scanning "." from inside the album still gives sub-folders that begin with Album, the
    // folder's own name, not the dot.
    scan_folder(".", [&](const FoundFile &file) {
        from_inside.push_back(file.sub_folder);
        return true;
    });
    EXPECT_THAT(from_inside, ElementsAreArray({"Album", "Album", "Album/CD1", "Album/CD1", "Album/CD2",
                                               "Album/CD2/Bonus"}));
}

TEST(FolderScan, KeepsOnlyMediaAndCountsTheOtherFiles)
{
    const TemporaryFolder folder;
    const std::string album = make_album_tree(folder.path());
    const FolderSources sources = media_in_folder(album);
    std::vector<std::string> paths;
    for (const FoundFile &file : sources.media)
        paths.push_back(fs::path(file.path).lexically_relative(folder.path()).string());
    // media_in_folder keeps only the media files and counts the rest in skipped.
    EXPECT_THAT(paths, ElementsAreArray(album_media_files));
    EXPECT_EQ(sources.skipped, static_cast<int>(album_other_files.size()));
    EXPECT_EQ(sources.unreadable_folders, 0);
}

TEST(FolderScan, FollowsLinksToFilesAndFoldersButFindsEachOnce)
{
    const TemporaryFolder folder;
    folder.write("top/b/song.wav", "b");
    fs::create_directory_symlink("b", folder.file("top/a"));          // found first, as a
    fs::create_symlink("b/song.wav", folder.file("top/c.wav"));       // the same file again
    fs::create_symlink("missing.wav", folder.file("top/dangling.wav"));
    // a sorts before b, so the song is reported through a; the same file reached again through b
    // and c.wav is left out, and the dangling link gives nothing.
    EXPECT_THAT(scanned(folder.file("top"), folder.path()), ElementsAreArray({"top/a/song.wav | top/a"}));
}

TEST(FolderScan, PassesOverAFolderItCannotReadAndCountsIt)
{
    // Removing every permission does not stop the super-user, so the test could not fail there.
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user reads every folder";
    const TemporaryFolder folder;
    folder.write("top/closed/song.wav", "x");
    folder.write("top/open/song.wav", "x");
    fs::permissions(folder.file("top/closed"), fs::perms::none);
    int unreadable = 0;
    std::vector<std::string> found;
    // scan_folder returns how many folders it could not read.
    unreadable = scan_folder(folder.file("top"), [&](const FoundFile &file) {
        found.push_back(file.sub_folder);
        return true;
    });
    // Permissions are restored before any check, so the temporary tree can be removed afterwards.
    fs::permissions(folder.file("top/closed"), fs::perms::owner_all);
    EXPECT_THAT(found, ElementsAreArray({"top/open"}));
    EXPECT_EQ(unreadable, 1);
}

TEST(FolderScan, EndsWhenAskedTo)
{
    const TemporaryFolder folder;
    for (const char *name : {"a.wav", "b.wav", "c.wav"})
        folder.write(std::string("top/") + name, "x");
    int calls = 0;
    // The first call returns true (1 < 2) and the second false, so the third file is never
    // offered.
    scan_folder(folder.file("top"), [&](const FoundFile &) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

// Digit runs compare by value, letters ignore case, digits precede letters, and equal values put
// the form with leading zeros first.
TEST(FolderScan, OrdersNamesAsAFileManagerDoes)
{
    const struct {
        const char *first;
        const char *second;
    } cases[] = {
        {"2.wav", "10.wav"},          {"track 9", "track 10"},  {"Track 2", "track 3"},
        {"a", "B"},                   {"01.wav", "1.wav"},      {"CD1", "CD10"},
        {"a10b2", "a10b10"},          {"9", "a"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(comes_before_by_name(c.first, c.second)) << c.first << " before " << c.second;
        EXPECT_FALSE(comes_before_by_name(c.second, c.first)) << c.second << " after " << c.first;
    }
    // The order is strict: a name never comes before itself.
    EXPECT_FALSE(comes_before_by_name("same", "same"));
}

TEST(FolderScan, SaysInOneLineHowManyFilesWereAddedAndSkipped)
{
    const struct {
        int added, skipped;
        const char *notice;
    } cases[] = {
        {0, 0, "no files found"},
        {1, 0, "1 file added"},
        {12, 3, "12 files added, 3 skipped (not audio or video)"},
        {0, 2, "0 files added, 2 skipped (not audio or video)"},
    };
    // The skipped part appears only when it is non-zero, and "file" stays singular for one; zero
    // of both reads "no files found".
    for (const auto &c : cases)
        EXPECT_EQ(added_files_notice(c.added, c.skipped), c.notice);
}

}  // namespace
