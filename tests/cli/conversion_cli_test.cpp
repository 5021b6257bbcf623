// quorvane-engine converting from a shell: its exit status for runs that
// convert, remux, fail to write anything or read damaged input, and a run
// stopped by an interrupt that still leaves a file that opens.
#include <gtest/gtest.h>

#include "engine_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "media_probe.h"
#include "test_media.h"

// Three engine command lines in one folder: re-encode into AVI, copy every stream into Matroska,
// and scale and encode into MPEG program stream. Each output must hold two streams, the expected
// video codec and about the clip's 2 seconds of video.
TEST(EngineProgramConversion, ConvertsAndRemuxes)
{
    TemporaryFolder folder;
    const std::string clip = clip_mp4_h264_aac();
    struct Case {
        std::string arguments;
        const char *output;
        AVCodecID video;
    } cases[] = {
        {"-i " + clip + " -c:v mpeg4 out.avi", "out.avi", AV_CODEC_ID_MPEG4},
        {"-i " + clip + " -c copy out.mkv", "out.mkv", AV_CODEC_ID_H264},
        {"-i " + clip + " -vf scale=160:120 -c:v mpeg4 -c:a mp2 out.mpg", "out.mpg", AV_CODEC_ID_MPEG4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = run_engine_in(folder.path(), c.arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        const ProbedFile converted = probe_media(folder.file(c.output));
        ASSERT_EQ(converted.streams.size(), 2u) << converted;
        EXPECT_EQ(converted.first(AVMEDIA_TYPE_VIDEO)->codec, c.video) << converted;
        EXPECT_NEAR(converted.first(AVMEDIA_TYPE_VIDEO)->duration(), 2.0, 0.081) << converted;
        // The engine prints its stream mapping header on a run that gets as far as converting.
        EXPECT_TRUE(contains(outcome.output, "Stream mapping:\n")) << outcome.output;
    }
}

TEST(EngineProgramConversion, OutputWithoutHeaderEndsWithStatusOne)
{
    TemporaryFolder folder;
    const Outcome outcome =
        run_engine_in(folder.path(), "-i " + clip_mp4_h264_aac() + " -c:v mpeg4 -c:a mp2 -ar 12345 none.mkv");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(contains(outcome.output, "Nothing was written into output file 0 (none.mkv)")) << outcome.output;
}

TEST(EngineProgramConversion, TruncatedInputConvertsWhatItHolds)
{
    TemporaryFolder folder;
    const std::string clip = make_clip({.file_name = "to-truncate.ts",
                                        .format = "mpegts",
                                        .duration = 2.0,
                                        .streams = {VideoRecipe{.encoder = "mpeg2video"},
                                                    AudioRecipe{.encoder = "mp2"}}});
    std::ifstream in(clip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps two thirds of the bytes plus 77, so a 300000-byte clip becomes 200077 bytes; what
    // remains must still give more than 1 second of the 2-second video.
    std::ofstream(folder.file("cut.ts"), std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3 + 77);

    const Outcome outcome = run_engine_in(folder.path(), "-i cut.ts -c:v mpeg4 out.mkv");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const ProbedFile converted = probe_media(folder.file("out.mkv"));
    ASSERT_NE(converted.first(AVMEDIA_TYPE_VIDEO), nullptr) << converted;
    EXPECT_GT(converted.first(AVMEDIA_TYPE_VIDEO)->duration(), 1.0) << converted;
}

// An interrupt stops an endless run; the run is not reported as a success,
// but the file is finished so that it opens.
TEST(EngineProgramConversion, InterruptStopsTheRunAndFinishesTheFile)
{
    TemporaryFolder folder;
    const std::string program = std::string(QUORVANE_BIN_DIR) + "/quorvane-engine";
    const std::string clip = clip_mp4_h264_aac();
    const std::string output = folder.file("endless.mkv");
    const std::string log = folder.file("log.txt");
    // fork and exec so the child's error output goes to log.txt, where the test reads it back, and
    // its input is /dev/null.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen(log.c_str(), "w", stderr);
        freopen("/dev/null", "r", stdin);
        // -stream_loop -1 repeats the input without end and -re reads it at its own rate, so only
        // the interrupt ends the run.
        execl(program.c_str(), program.c_str(), "-nostdin", "-stream_loop", "-1", "-re", "-i", clip.c_str(), "-c:v",
              "mpeg4", output.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // 1.5 seconds at real-time rate leaves packets written before the interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(log);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << printed;
    // Status 1 marks the stopped run as not a success, while the message still says it exited
    // normally after signal 2, the number of SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 1) << printed;
    EXPECT_TRUE(contains(printed, "Exiting normally, received signal 2.")) << printed;
    const ProbedFile stopped = probe_media(output);
    ASSERT_TRUE(stopped.opened()) << stopped;
    ASSERT_NE(stopped.first(AVMEDIA_TYPE_VIDEO), nullptr) << stopped;
    // More than 5 video packets in a file that opens shows that the frames written before the
    // signal were kept.
    EXPECT_GT(stopped.first(AVMEDIA_TYPE_VIDEO)->packets, 5) << stopped;
}
