// How many files convert at once when the user leaves it to the program.
#include "jobs/conversions_at_once.h"

#include <gtest/gtest.h>

#include "profiles/fixed_text.h"
#include "profiles/profile_catalogue.h"

namespace {

ConversionSettings with_video(const char *video_codec)
{
    ConversionSettings settings{};
    set_text(settings.video_codec, video_codec);
    set_text(settings.audio_codec, "aac");
    return settings;
}

TEST(AutomaticConversionsAtOnce, OnePerCoreFewerWhenTheVideoEncoderFillsTheCoresItself)
{
    const struct {
        const char *video_codec;
        int cores;
        int at_once;
    } cases[] = {
        {"", 2, 2},            // audio only: one thread per file
        {"", 16, 16},
        {"", 0, 1},            // no count known: one
        {"h264", 1, 1},        // libx264 keeps every core busy: a second fills its gaps
        {"h264", 2, 2},
        {"h264", 16, 2},
        {"libx264", 8, 2},
        {"vp8", 4, 1},         // libvpx's threads spin when crowded
        {"mpeg4", 2, 2},       // slice threads leave cores idle
        {"mpeg2video", 4, 4},
        {"wmv2", 2, 2},        // one thread
        {"flv1", 8, 8},
        {"no-such-encoder", 8, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(automatic_conversions_at_once(with_video(c.video_codec), c.cores), c.at_once)
            << "\"" << c.video_codec << "\" on " << c.cores << " cores";
}

// The rule meets the presets as Convert applies them.
TEST(AutomaticConversionsAtOnce, FollowsTheFirstPresetsOfMp3AndMp4)
{
    const struct {
        const char *category, *format, *container;
        int at_once;
    } cases[] = {{"Audio", "mp3", "mp3", 4}, {"Video", "mp4", "mp4", 2}, {"Video", "avi", "avi", 4},
                 {"Video", "webm", "webm", 1}};
    for (const auto &c : cases) {
        ProfileCatalogue catalogue;
        catalogue.load(c.category, c.format, c.container);
        ASSERT_FALSE(catalogue.presets.empty()) << c.format;
        ConversionSettings settings{};
        apply_preset(catalogue.presets.front(), settings);
        EXPECT_EQ(automatic_conversions_at_once(settings, 4), c.at_once) << c.format;
    }
}

}  // namespace
