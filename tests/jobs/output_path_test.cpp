#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/output_path.h"
#include "temporary_folder.h"

namespace {

// What lies in the output folder before the path is made.
struct Entry {
    enum Kind { file, folder, dangling_link, link_to_file } kind;
    std::string name;
};

void create_entry(const TemporaryFolder &output, const Entry &entry)
{
    const std::filesystem::path path = std::filesystem::path(output.path()) / entry.name;
    switch (entry.kind) {
    case Entry::file:
        output.write(entry.name, "taken");
        break;
    case Entry::folder:
        std::filesystem::create_directory(path);
        break;
    case Entry::dangling_link:
        std::filesystem::create_symlink(std::filesystem::path(output.path()) / "nowhere", path);
        break;
    case Entry::link_to_file:
        std::filesystem::create_symlink(output.write("target", "data"), path);
        break;
    }
}

}  // namespace

TEST(MakeOutputPath, NamesTheOutputAfterTheSourceWithoutOverwriting)
{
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
    for (const Case &c : cases) {
        TemporaryFolder output;
        ASSERT_FALSE(output.path().empty());
        for (const Entry &entry : c.existing)
            create_entry(output, entry);
        EXPECT_EQ(make_output_path(output.path(), c.source, c.container),
                  output.path() + "/" + c.expected)
            << c.name;
    }
}

TEST(MakeOutputPath, AddsNoSecondSeparatorAfterAFolderEndingInOne)
{
    TemporaryFolder output;
    EXPECT_EQ(make_output_path(output.path() + "/", "/m/clip.avi", "mp3"), output.path() + "/clip.mp3");
}
