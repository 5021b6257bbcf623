/*
 * Checks how a job's output path is made. make_output_path takes the source's base name, replaces
 * its last extension with the container, and adds _0, _1 and so on while any entry of that name
 * already lies in the output folder. Before each case, create_entry lays out such entries in a
 * fresh TemporaryFolder. The OutputFolderOf tests check where the output goes: the source's
 * sub-folder mirrored under the output root, or the source's own folder. They also check that
 * make_output_folder creates that folder or returns a message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/output_choices.h"
#include "jobs/output_path.h"
#include "temporary_folder.h"

namespace {

// What lies in the output folder before the path is made.
struct Entry {
    // These kinds cover what counts as a taken name: the cases expect a dangling link or a folder
    // to block the name just as a regular file does.
    enum Kind { file, folder, dangling_link, link_to_file } kind;
    std::string name;
};

void create_entry(const TemporaryFolder &output, const Entry &entry)
{
    // The full path is used only by the folder and link kinds; the file kind goes through
    // output.write with the bare name.
    const std::filesystem::path path = std::filesystem::path(output.path()) / entry.name;
    switch (entry.kind) {
    case Entry::file:
        output.write(entry.name, "taken");
        break;
    case Entry::folder:
        std::filesystem::create_directory(path);
        break;
    case Entry::dangling_link:
        // The target name is never created, so the link exists while following it fails.
        std::filesystem::create_symlink(std::filesystem::path(output.path()) / "nowhere", path);
        break;
    case Entry::link_to_file:
        // A separate file named target is written first, and the path write returns becomes the
        // link's target.
        std::filesystem::create_symlink(output.write("target", "data"), path);
        break;
    }
}

}  // namespace

TEST(MakeOutputPath, NamesTheOutputAfterTheSourceWithoutOverwriting)
{
    // The expected output keeps all 300 characters, so make_output_path must not shorten a long
    // base name.
    const std::string long_name(300, 'x');
    struct Case {
        const char *name;
        std::vector<Entry> existing;
        std::string source;
        std::string container;
        std::string expected;  // relative to the output folder
    } cases[] = {
        {"free name", {}, "/media/clip.avi", "mp4", "clip.mp4"},
        {"second run of a batch", {{Entry::file, "clip.mp4"}}, "/media/clip.avi", "mp4", "clip_0.mp4"},
        {"first free number",
         {{Entry::file, "clip.mp4"}, {Entry::file, "clip_0.mp4"}},
         "/media/clip.avi", "mp4", "clip_1.mp4"},
        {"other extensions do not count", {{Entry::file, "clip.mp3"}}, "/media/clip.avi", "mp4",
         "clip.mp4"},
        {"a dot in a folder name", {}, "/m/a.b/clip", "mp3", "clip.mp3"},
        {"the last dot starts the extension", {}, "/m/movie.part1.mkv", "mp4", "movie.part1.mp4"},
        {"no dot at all", {}, "/m/clip", "mp3", "clip.mp3"},
        {"only a leading dot", {}, "/m/.clip", "mp3", ".clip.mp3"},
        {"hidden file with an extension", {}, "/m/.clip.wav", "mp3", ".clip.mp3"},
        {"no folder in the source", {}, "clip.flac", "mp3", "clip.mp3"},
        {"a dangling link is taken", {{Entry::dangling_link, "clip.mp4"}}, "/m/clip.avi", "mp4",
         "clip_0.mp4"},
        {"a link to a file is taken", {{Entry::link_to_file, "clip.mp4"}}, "/m/clip.avi", "mp4",
         "clip_0.mp4"},
        {"a folder is taken", {{Entry::folder, "clip.mp4"}}, "/m/clip.avi", "mp4", "clip_0.mp4"},
        {"long names are not cut", {}, "/m/" + long_name + ".wav", "mp3", long_name + ".mp3"},
    };
    // Each case gets its own TemporaryFolder, so entries made for one case never take names in the
    // next.
    for (const Case &c : cases) {
        TemporaryFolder output;
        ASSERT_FALSE(output.path().empty());
        for (const Entry &entry : c.existing)
            create_entry(output, entry);
        // The expected value joins folder and name with exactly one slash.
        EXPECT_EQ(make_output_path(output.path(), c.source, c.container),
                  output.path() + "/" + c.expected)
            << c.name;
    }
}

TEST(MakeOutputPath, AddsNoSecondSeparatorAfterAFolderEndingInOne)
{
    TemporaryFolder output;
    // A folder given with a trailing slash still yields one separator before the name.
    EXPECT_EQ(make_output_path(output.path() + "/", "/m/clip.avi", "mp3"), output.path() + "/clip.mp3");
}

namespace {

TEST(OutputFolderOf, MirrorsAnAddedFolderOrGoesBesideTheSource)
{
    const OutputChoices into_folder{};
    const OutputChoices beside{true, TakenName::add_number};
    const struct {
        const char *source;
        const char *sub_folder;
        OutputChoices choices;
        const char *expected;
    } cases[] = {
        {"/music/Album/CD1/01.flac", "Album/CD1", into_folder, "/out/Album/CD1"},
        {"/music/clip.wav", "", into_folder, "/out"},
        {"/music/Album/CD1/01.flac", "Album/CD1", beside, "/music/Album/CD1"},
        {"clip.wav", "", beside, "."},
    };
    // The output root is /out in every case. With into_folder, a non-empty sub_folder is appended
    // to it and an empty one gives /out itself. With beside, the result is the source's folder,
    // and a source with no folder gives ".".
    for (const auto &c : cases)
        EXPECT_EQ(output_folder_of(c.source, "/out", c.sub_folder, c.choices), c.expected) << c.source;
}

TEST(OutputFolderOf, MakesTheMirroredFolderOrSaysWhyNot)
{
    const TemporaryFolder folder;
    // An empty string means success; the second call on the folder that now exists must succeed
    // too.
    EXPECT_EQ(make_output_folder(folder.file("Album/CD1")), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("Album/CD1")));
    EXPECT_EQ(make_output_folder(folder.file("Album/CD1")), "");
    folder.write("file", "x");
    // A regular file standing where a parent folder should be makes creation fail, and the message
    // begins with the fixed prefix.
    EXPECT_THAT(make_output_folder(folder.file("file/CD1")), testing::StartsWith("cannot create the folder "));
}

}  // namespace
