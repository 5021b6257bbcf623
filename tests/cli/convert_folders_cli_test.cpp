// quorvane-convert with folders: their media converted into a mirrored
// tree, taken names skipped on request so that a second run converts only
// what is missing, and outputs that would replace their sources refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert_program.h"

#include <filesystem>
#include <string>
#include <vector>

#include "media_probe.h"
#include "media_tree.h"
#include "temporary_folder.h"
#include "test_media.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The outputs the album tree's media give as MP3 under out, in byte order.
std::vector<std::string> album_outputs()
{
    // Each source path keeps its folders and only its extension changes, so a source
    // Album/CD1/01.wav gives Album/CD1/01.mp3, the path the program writes below out.
    std::vector<std::string> outputs;
    for (const std::string &source : album_media_files)
        outputs.push_back(fs::path(source).replace_extension(".mp3").string());
    // ElementsAreArray checks order as well as contents, so the expected list is sorted; std::sort
    // on strings compares them byte by byte.
    std::sort(outputs.begin(), outputs.end());
    return outputs;
}

// Compared before and after a run to show whether a file was rewritten.
fs::file_time_type modified(const std::string &path)
{
    return fs::last_write_time(path);
}

// The same arguments run twice: the first run converts every medium in Album, and the second,
// after one output is deleted, converts only that one and leaves the other outputs untouched.
TEST(ConvertProgramFolders, ConvertsAFolderIntoItsMirroredTreeThenOnlyWhatIsMissing)
{
    const TemporaryFolder folder;
    make_album_tree(folder.path());
    fs::create_directory(folder.file("out"));
    // Paths are relative to the temporary folder, which run_convert_in makes the working folder;
    // "--skip-existing" turns a taken output name into a skip.
    const std::vector<std::string> arguments = {"-c", "Audio", "-f", "mp3", "-j", "2", "-o", "out",
                                                "--skip-existing", "Album"};

    const ProgramRun first = run_convert_in(folder.path(), arguments);
    // Later checks read files that a failed run would not have made, so the test stops here and
    // prints the run's standard error.
    ASSERT_EQ(first.status, 0) << first.err;
    // Progress and totals go to standard error; one file in the tree is counted as neither audio
    // nor video, leaving 5 to convert.
    EXPECT_THAT(first.err, HasSubstr("quorvane-convert: Album: 5 files added, 1 skipped (not audio or video)\n"));
    EXPECT_THAT(first.err, HasSubstr("5 done, 0 failed\n"));
    EXPECT_THAT(first.err, HasSubstr("done     Album/CD1/01.wav -> out/Album/CD1/01.mp3"));
    // Nothing from the hidden folder, nothing twice through the loop.
    EXPECT_THAT(files_below(folder.file("out")), ElementsAreArray(album_outputs()));
    // Each output is probed to show it is a real file of one stream lasting about a second, within
    // 0.1 s.
    for (const std::string &output : album_outputs()) {
        const ProbedFile mp3 = probe_media(folder.file("out/" + output));
        ASSERT_EQ(mp3.streams.size(), 1u) << output << ": " << mp3;
        EXPECT_NEAR(mp3.streams[0].duration(), 1.0, 0.1) << output << ": " << mp3;
    }

    // A batch that was stopped before CD2/01: the second run converts it alone.
    fs::remove(folder.file("out/Album/CD2/01.mp3"));
    // Taken before the second run; an equal time afterwards shows this output was skipped rather
    // than written again.
    const auto kept = modified(folder.file("out/Album/CD1/01.mp3"));
    const ProgramRun second = run_convert_in(folder.path(), arguments);
    ASSERT_EQ(second.status, 0) << second.err;
    // Five outputs existed and one was removed, so 1 is done and the other 4 are skipped.
    EXPECT_THAT(second.err, HasSubstr("1 done, 0 failed, 4 skipped\n"));
    EXPECT_THAT(second.err, HasSubstr("skipped  Album/CD1/01.wav: out/Album/CD1/01.mp3 exists"));
    EXPECT_THAT(files_below(folder.file("out")), ElementsAreArray(album_outputs()));
    EXPECT_EQ(modified(folder.file("out/Album/CD1/01.mp3")), kept);

    // Without the option the same run numbers every output, as it always did.
    const std::vector<std::string> numbered = {"-c", "Audio", "-f", "mp3", "-o", "out", "Album/CD1"};
    // The mirrored tree starts at the named folder, so Album/CD1/01.wav goes to out/CD1/01.mp3,
    // not out/Album/CD1/01.mp3.
    const ProgramRun third = run_convert_in(folder.path(), numbered);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_THAT(third.err, HasSubstr("1 done, 0 failed\n"));
    EXPECT_TRUE(fs::exists(folder.file("out/CD1/01.mp3"))) << third.err;
}

TEST(ConvertProgramFolders, PutsOutputsBesideTheirSourcesButNeverInTheirPlace)
{
    const TemporaryFolder folder;
    fs::create_directories(folder.file("music/Album"));
    fs::copy_file(clip_wav_pcm(), folder.file("music/Album/tone.wav"));
    fs::copy_file(clip_mp3(), folder.file("music/song.mp3"));
    const auto song_before = modified(folder.file("music/song.mp3"));

    const ProgramRun beside =
        run_convert_in(folder.path(), {"-c", "Audio", "-f", "mp3", "--beside-source", "music/Album/tone.wav"});
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::exists(folder.file("music/Album/tone.mp3"))) << beside.err;

    // In every case the output path equals the source, either beside it with the same .mp3 name or
    // in its own folder through -o; the refusal must hold even with --skip-existing and
    // --print-command.
    const struct {
        std::vector<std::string> arguments;
    } cases[] = {
        {{"-c", "Audio", "-f", "mp3", "--beside-source", "music/song.mp3"}},
        {{"-c", "Audio", "-f", "mp3", "--beside-source", "--skip-existing", "music/song.mp3"}},
        {{"-c", "Audio", "-f", "mp3", "-o", "music", "music/song.mp3"}},
        {{"-c", "Audio", "-f", "mp3", "--beside-source", "--print-command", "music/song.mp3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramRun run = run_convert_in(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr("music/song.mp3: the output would replace its source file"));
    }
    // An unchanged time and an unchanged listing show that no refused case wrote or added anything
    // in music.
    EXPECT_EQ(modified(folder.file("music/song.mp3")), song_before);
    EXPECT_THAT(files_below(folder.file("music")),
                ElementsAreArray({"Album/tone.mp3", "Album/tone.wav", "song.mp3"}));
}

}  // namespace
