// quorvane-engine opening inputs and outputs: the descriptions it prints,
// its fatal messages and exit status, and the overwrite question on
// standard input.
#include <gtest/gtest.h>

#include "engine_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rich_clips.h"
#include "test_media.h"

TEST(EngineProgramFiles, DescribesBothFilesAndConverts)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    Outcome outcome = run_engine_in(folder.path(), "-i " + clip + " out.mp4");
    EXPECT_EQ(outcome.status, 0);
    // The input is described with the demuxer's full name list, matroska,webm, and with the path
    // quoted exactly as passed.
    EXPECT_TRUE(contains(outcome.output, "Input #0, matroska,webm, from '" + clip + "':")) << outcome.output;
    EXPECT_TRUE(contains(outcome.output, "Stream #0:0: Video: mpeg4")) << outcome.output;
    EXPECT_TRUE(contains(outcome.output, "Output #0, mp4, to 'out.mp4':")) << outcome.output;
    EXPECT_FALSE(contains(outcome.output, "Error opening")) << outcome.output;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out.mp4")));
}

// Covers option checks, format and codec lookups, stream maps, filter graphs, metadata specifiers
// and output collisions.
TEST(EngineProgramFiles, FatalOpeningErrorsEndWithStatusOne)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    // The clip with extras is used only by the map_metadata case, whose chapter index 7 must lie
    // outside that clip's chapters.
    const std::string rich = clip_with_extras();
    // Each case pairs the engine's arguments with a message that must appear in its output, and
    // every case must end with status 1.
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"-ss 15 -to 10 -i " + clip + " out.mp4", "-to value smaller than -ss; aborting.\n"},
        {"-sseof 5 -i " + clip + " out.mp4", "-sseof value must be negative; aborting\n"},
        {"-f nosuch -i " + clip + " out.mp4", "Unknown input format: 'nosuch'\n"},
        {"-i missing.mkv out.mp4", "missing.mkv: No such file or directory\n"},
        {"-i nosuchproto://in.mkv out.mp4", "Did you mean file:nosuchproto://in.mkv?\n"},
        {"-c:a h264 -i " + clip + " out.mp4", "Invalid decoder type 'h264'\n"},
        {"-c copy -i " + clip + " out.mp4", "Unknown decoder 'copy'\n"},
        {"-vn -i " + clip + " -map 0:v out.mp4", "Stream map '0:v' matches disabled streams.\n"},
        {"-i " + clip + " -map 0:v -vn out.mp4", "Output file #0 does not contain any stream\n"},
        {"-i " + clip + " -map [x] out.mp4", "Output with label 'x' does not exist in any defined filter "
                                             "graph, or was already used elsewhere.\n"},
        {"-i " + clip + " -pre slow out.mp4",
         "Preset slow specified for stream 0:0, but could not be opened.\n"},
        {"-i " + clip + " -c:v copy -vf scale=8:8 out.mkv",
         "Filtergraph 'scale=8:8' was defined for video output stream 0:0 but codec copy was selected.\n"
         "Filtering and streamcopy cannot be used together.\n"},
        {"-i " + clip + " -program st out.ts", "No '=' character in program string st.\n"},
        {"-i " + clip + " -metadata:c:0 title=x out.mkv", "Invalid chapter index 0 in metadata specifier.\n"},
        {"-i " + rich + " -map_metadata:g 0:c:7 out.mkv",
         "Invalid chapter index 7 while processing metadata maps.\n"},
        {"-y -i " + clip + " " + clip, "Output " + clip + " same as Input #0 - exiting\n"},
        {"-y -n -i " + clip + " out.mkv", "Error, both -y and -n supplied. Exiting.\n"},
    };
    for (const Case &c : cases) {
        Outcome outcome = run_engine_in(folder.path(), c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.arguments;
        EXPECT_TRUE(contains(outcome.output, c.message)) << c.arguments << " printed:\n" << outcome.output;
        // Emptying the folder after each case matters: otherwise a file left behind by one case
        // could make the next case stop at the overwrite question instead of at its own error.
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(entry.path());
    }
}

TEST(EngineProgramFiles, ExistingOutputWithStandardInputAtItsEnd)
{
    TemporaryFolder folder;
    folder.write("out.mkv", "old");
    // No standard input is given, so the question meets the end of input and the default answer,
    // No, applies.
    Outcome outcome = run_engine_in(folder.path(), "-i " + clip_mkv_mpeg4_vorbis() + " out.mkv");
    // Declining ends the run with status 1, the same status as the fatal errors.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(contains(outcome.output,
                         "File 'out.mkv' already exists. Overwrite? [y/N] Not overwriting - exiting\n"))
        << outcome.output;
    // Refusing must leave the old contents in place.
    EXPECT_EQ(folder.read("out.mkv"), "old");
}

TEST(EngineProgramFiles, ExistingOutputOverwrittenWhenTheAnswerIsYes)
{
    TemporaryFolder folder;
    folder.write("out.mkv", "old");
    // The answer file becomes the engine's standard input. An answer starting with y, even with
    // more words after it, lets the overwrite go ahead.
    const std::string answer = folder.write("answer.txt", "yes please\n");
    Outcome outcome = run_engine_in(folder.path(), "-i " + clip_mkv_mpeg4_vorbis() + " out.mkv", answer);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(contains(outcome.output, "File 'out.mkv' already exists. Overwrite? [y/N] "))
        << outcome.output;
    EXPECT_FALSE(contains(outcome.output, "Not overwriting")) << outcome.output;
    // The three bytes of old contents must have been replaced by the conversion.
    EXPECT_NE(folder.read("out.mkv"), "old");
}

// Standard input that carries the input file cannot answer a question: an
// existing output then ends the run at once.
TEST(EngineProgramFiles, PipeInputTurnsTheQuestionOff)
{
    TemporaryFolder folder;
    folder.write("out.mkv", "old");
    // The clip itself is fed as standard input and read through -i -, which the engine names
    // pipe:. The existing output must then end the run with status 1 and no prompt.
    Outcome outcome = run_engine_in(folder.path(), "-i - out.mkv", clip_mkv_mpeg4_vorbis());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(contains(outcome.output, "Input #0, matroska,webm, from 'pipe:':")) << outcome.output;
    EXPECT_TRUE(contains(outcome.output, "File 'out.mkv' already exists. Exiting.\n")) << outcome.output;
    EXPECT_FALSE(contains(outcome.output, "Overwrite?")) << outcome.output;
}

TEST(EngineProgramFiles, StartFromTheEndNeedsAKnownDuration)
{
    TemporaryFolder folder;
    // A piped input has no known duration, so -sseof is reported but is not fatal: the run still
    // ends with status 0.
    Outcome outcome = run_engine_in(folder.path(), "-sseof -0.5 -i - out.mkv", clip_with_programs());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(contains(outcome.output, "Cannot use -sseof, duration of pipe: not known\n")) << outcome.output;
}
