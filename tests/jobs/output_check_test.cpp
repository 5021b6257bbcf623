// The check of every output: engines that say success over a file half as
// long as its source, without its sound, or of the wrong size make the file
// fail with what was wrong, and their output is gone; a normal conversion
// passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../engine/log_capture.h"
#include "jobs/engine_command_line.h"
#include "jobs/output_check.h"
#include "media_probe.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

// The engine, with words put in before the output name.
int run_with(std::vector<std::string> words, int argc, char **argv, int packets, uint64_t layout,
             const EngineRunHooks &hooks)
{
    std::vector<std::string> arguments(argv, argv + argc);
    arguments.insert(arguments.end() - 1, words.begin(), words.end());
    std::vector<char *> vector;
    for (std::string &argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    return run_engine(static_cast<int>(arguments.size()), vector.data(), packets, layout, hooks);
}

// Stand-ins for the engine that report success over a broken output.
int stops_halfway(int argc, char **argv, int packets, uint64_t layout, const EngineRunHooks &hooks)
{
    return run_with({"-t", "1"}, argc, argv, packets, layout, hooks);
}
int drops_the_sound(int argc, char **argv, int packets, uint64_t layout, const EngineRunHooks &hooks)
{
    return run_with({"-an"}, argc, argv, packets, layout, hooks);
}
int makes_it_smaller(int argc, char **argv, int packets, uint64_t layout, const EngineRunHooks &hooks)
{
    return run_with({"-s", "160x120"}, argc, argv, packets, layout, hooks);
}
int writes_no_file(int, char **, int, uint64_t, const EngineRunHooks &)
{
    return 0;
}

// The last line logged at error level or worse while it lives.
class LastError {
public:
    std::string text() const
    {
        const std::string text = log_.str();
        const size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return start == std::string::npos ? text : text.substr(start + 1);
    }

private:
    LogCapture log_{AV_LOG_ERROR};
};

// H.264 at the source's size and AAC stereo at 44.1 kHz, in MP4.
ConversionSettings mp4_job()
{
    ConversionSettings settings{};
    set_text(settings.video_codec, "h264");
    settings.video_bitrate = 1000000;
    set_text(settings.audio_codec, "aac");
    settings.sample_rate = 44100;
    settings.audio_bitrate = 128000;
    settings.channel_layout = 3;
    set_text(settings.format_key, "mp4");
    return settings;
}

}  // namespace

TEST(OutputCheck, BrokenOutputsFailWithWhatIsWrongAndAreRemoved)
{
    struct Case {
        const char *name;
        EngineEntry engine;
        std::string finding;
    } cases[] = {
        {"half as long", stops_halfway, "the output lasts 1.0 s, the source 2.0 s"},
        {"without its sound", drops_the_sound, "the output holds no sound"},
        {"of the wrong size", makes_it_smaller, "the output's picture is 160x120, the job asks for 320x240"},
        {"no file at all", writes_no_file, "the output does not open: No such file or directory"},
    };
    // 2 s of H.264 320x240 and AAC stereo.
    const std::string source = clip_mp4_h264_aac();
    const std::string output = media_dir() + "/checked.mp4";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(output);
        LastError error;
        EXPECT_EQ(convert_file(mp4_job(), source.c_str(), output.c_str(), {}, c.engine), -1);
        EXPECT_EQ(error.text(), c.finding + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(OutputCheck, ANormalConversionPasses)
{
    const std::string source = clip_mp4_h264_aac();
    const std::string output = media_dir() + "/checked-normal.mp4";
    fs::remove(output);
    LastError error;
    ASSERT_EQ(convert_file(mp4_job(), source.c_str(), output.c_str()), 0) << error.text();
    EXPECT_TRUE(fs::exists(output));
    fs::remove(output);
}

// The engine closes a jump of the time stamps in a transport stream, as
// recordings glued together have them: the output is as long as the
// source's pictures, not as its time stamps.
TEST(OutputCheck, ASourceWhoseTimeStampsJumpPasses)
{
    // 1 s of video, then 1 s whose time stamps are 20 s further on.
    const std::string parts[] = {
        make_clip({.file_name = "before-jump.ts",
                   .format = "mpegts",
                   .streams = {VideoRecipe{.encoder = "mpeg2video"}}}),
        make_clip({.file_name = "after-jump.ts",
                   .format = "mpegts",
                   .streams = {VideoRecipe{.encoder = "mpeg2video"}},
                   .format_options = {{"output_ts_offset", "21"}}}),
    };
    const std::string source = media_dir() + "/glued.ts";
    {
        std::ofstream glued(source, std::ios::binary);
        for (const std::string &part : parts)
            glued << std::ifstream(part, std::ios::binary).rdbuf();
    }
    const std::string output = media_dir() + "/glued.mp4";
    fs::remove(output);
    LastError error;
    ASSERT_EQ(convert_file(mp4_job(), source.c_str(), output.c_str()), 0) << error.text();
    EXPECT_NEAR(probe_media(output).first(AVMEDIA_TYPE_VIDEO)->duration(), 2.0, 0.1);
    fs::remove(output);
}

TEST(OutputCheck, ComparesEachExpectationWithTheOutput)
{
    // 2 s of H.264 320x240 and AAC stereo at 44.1 kHz.
    const std::string clip = clip_mp4_h264_aac();
    const ExpectedStream video{.type = AVMEDIA_TYPE_VIDEO, .width = 320, .height = 240};
    const ExpectedStream audio{.type = AVMEDIA_TYPE_AUDIO, .channels = 2, .sample_rate = 44100};
    struct Case {
        const char *name;
        OutputExpectations expected;
        std::string finding;
    } cases[] = {
        {"all as asked", {{video, audio}, {2000000}}, ""},
        {"either length will do", {{video, audio}, {12600000, 2000000}}, ""},
        {"within half a second", {{video}, {2400000}}, ""},
        {"longer than the source", {{video}, {800000}}, "the output lasts 2.0 s, the source 0.8 s"},
        {"a length not known is not checked", {{audio}, {}}, ""},
        {"a cover that is not there", {{audio, ExpectedStream{.type = AVMEDIA_TYPE_VIDEO, .picture = true}}, {}},
         "the output holds no cover picture"},
        {"mono asked", {{ExpectedStream{.type = AVMEDIA_TYPE_AUDIO, .channels = 1}}, {}},
         "the output's sound has 2 channels, the job asks for 1"},
        {"another rate asked", {{ExpectedStream{.type = AVMEDIA_TYPE_AUDIO, .sample_rate = 48000}}, {}},
         "the output's sound is at 44100 Hz, the job asks for 48000 Hz"},
        {"two videos asked of one", {{video, video}, {}}, "the output holds no video"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check_output(clip.c_str(), c.expected), c.finding) << c.name;
}
