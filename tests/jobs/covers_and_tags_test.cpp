// What a conversion keeps of its source: an album track's cover and tags in
// the audio formats, and a phone video's turn, date and place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "jobs/listener_tags.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

// Loads the catalogue for the category name, format key and container, then applies only the first
// preset to zeroed settings. The format key is written afterwards and unconditionally, so a
// catalogue with no presets still yields settings that name the format.
ConversionSettings first_preset(const char *category, const FormatEntry &format)
{
    ProfileCatalogue catalogue;
    catalogue.load(category, format.format_key, format.container_name);
    ConversionSettings settings{};
    if (!catalogue.presets.empty())
        apply_preset(catalogue.presets[0], settings);
    set_text(settings.format_key, format.format_key);
    return settings;
}

// Compares keys as strings across the category's table and returns a reference to the matching
// entry. An unknown key throws, so a mistyped case fails loudly instead of converting to some
// other format.
const FormatEntry &format_of(int category, const char *format_key)
{
    for (const FormatEntry &entry : formats_of_category(category))
        if (std::string(entry.format_key) == format_key)
            return entry;
    throw std::invalid_argument(std::string("no format ") + format_key);
}

// These indices select both the format table and, in convert, the entry of category_names.
constexpr int video_category = 0;
constexpr int audio_category = 1;

// Each test works in a folder of its own under media_dir, named after the running test, so outputs
// from different tests never mix.
class Converter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the engine's log to errors while a test runs; TearDown puts it back to info.
        av_log_set_level(AV_LOG_ERROR);
        // Removing before creating clears outputs left behind by an earlier run that was
        // interrupted.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        av_log_set_level(AV_LOG_INFO);
        fs::remove_all(folder_);
    }
    // Converts source with the first preset of the format and returns the
    // output's path.
    std::string convert(const std::string &source, int category, const char *format_key)
    {
        const FormatEntry &format = format_of(category, format_key);
        // The output is named after the format key, so each case of a loop writes its own file in
        // the same folder.
        const std::string output = (fs::path(folder_) / (std::string(format_key) + "." + format.container_name));
        const ConversionSettings settings = first_preset(category_names[category], format);
        // EXPECT rather than ASSERT, as gtest's ASSERT macros work only in functions returning
        // void; the path is returned anyway, and the caller's probe reports what went wrong.
        EXPECT_EQ(convert_file(settings, source.c_str(), output.c_str()), 0) << format_key;
        return output;
    }

private:
    std::string folder_ =
        media_dir() + "/kept-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

}  // namespace

TEST_F(Converter, AudioFormatsKeepTheCoverAndTagsTheirContainersHold)
{
    struct Case {
        const char *format_key;
        bool cover;
        std::vector<std::string> lost_tags;
    } cases[] = {
        {"mp3", true, {}},
        {"m4a", true, {}},
        {"flac", true, {}},
        {"mka", true, {}},
        {"wma", false, {}},
        {"ogg", false, {}},
        // RIFF INFO has no album artist or disc.
        {"wav", false, {"album_artist", "disc"}},
    };
    // One tagged album track with a small JPEG cover serves as the source for every format.
    const std::string source = clip_tagged_album_track(tiny_jpeg());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format_key);
        const std::string output = convert(source, audio_category, c.format_key);
        const ProbedFile converted = probe_media(output);
        ASSERT_EQ(converted.count(AVMEDIA_TYPE_AUDIO), 1) << converted;
        // A cover, or no picture at all: never a picture made into a film.
        ASSERT_EQ(converted.count(AVMEDIA_TYPE_VIDEO), c.cover ? 1 : 0) << converted;
        if (c.cover) {
            const ProbedStream &cover = *converted.first(AVMEDIA_TYPE_VIDEO);
            // The attached-picture disposition is what separates a cover from a one-frame video
            // stream.
            EXPECT_TRUE(cover.disposition & AV_DISPOSITION_ATTACHED_PIC) << converted;
            EXPECT_EQ(cover.codec, AV_CODEC_ID_MJPEG) << "copied as it is";
        }
        std::string error;
        const InputContext context = open_media(output, &error);
        ASSERT_TRUE(context) << error;
        // Every listener tag must read empty if the case lists it as lost, and otherwise equal the
        // source's value; at() throws for a key missing from album_track_tags.
        for (const char *key : listener_tags) {
            const bool lost = std::find(c.lost_tags.begin(), c.lost_tags.end(), key) != c.lost_tags.end();
            EXPECT_EQ(tag_of(context.get(), key), lost ? "" : album_track_tags().at(key)) << key;
        }
    }
}

TEST_F(Converter, CoversOtherThanJpegOrPngBecomePng)
{
    // A BMP cover going into m4a must come out re-encoded as PNG and still marked as the attached
    // picture.
    const std::string output = convert(clip_tagged_album_track(tiny_bmp()), audio_category, "m4a");
    const ProbedFile converted = probe_media(output);
    ASSERT_EQ(converted.count(AVMEDIA_TYPE_VIDEO), 1) << converted;
    EXPECT_EQ(converted.first(AVMEDIA_TYPE_VIDEO)->codec, AV_CODEC_ID_PNG) << converted;
    EXPECT_TRUE(converted.first(AVMEDIA_TYPE_VIDEO)->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

TEST_F(Converter, AnAudioSourceWithoutAPictureGainsNone)
{
    // A single libmp3lame audio stream with no picture; each of the formats that keep covers must
    // then produce exactly one stream in total.
    const std::string source = make_clip(
        {.file_name = "album-track-source.mp3", .streams = {AudioRecipe{.encoder = "libmp3lame"}}});
    for (const char *format : {"mp3", "m4a", "flac", "mka"}) {
        const ProbedFile converted = probe_media(convert(source, audio_category, format));
        EXPECT_EQ(converted.streams.size(), 1u) << converted;
    }
}

TEST_F(Converter, APhoneVideoStaysUprightAndKeepsItsDateAndPlace)
{
    const std::string source = clip_tagged_phone_video();
    std::string error;
    const InputContext original = open_media(source, &error);
    ASSERT_TRUE(original) << error;
    const std::string created = tag_of(original.get(), "creation_time");
    // Without this check, a source lacking creation_time would make the later comparison pass
    // trivially, since empty would equal empty.
    ASSERT_FALSE(created.empty());

    struct Case {
        const char *format_key;
        int width;  // as coded
        int height;
        double rotation;  // the display matrix's, counter-clockwise
        bool place;
    } cases[] = {
        // The display matrix goes on: players turn the picture.
        {"mp4", 320, 240, -90, true},
        // Matroska carries none: the picture is turned.
        {"webm", 240, 320, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format_key);
        const std::string output = convert(source, video_category, c.format_key);
        const ProbedFile converted = probe_media(output);
        ASSERT_NE(converted.first(AVMEDIA_TYPE_VIDEO), nullptr) << converted;
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(video.width, c.width) << converted;
        EXPECT_EQ(video.height, c.height) << converted;
        // Half a degree of tolerance absorbs the rounding when the display matrix is turned back
        // into an angle.
        EXPECT_NEAR(video.rotation, c.rotation, 0.5);
        const InputContext context = open_media(output, &error);
        ASSERT_TRUE(context) << error;
        // To the second: Matroska keeps no fractions.
        EXPECT_EQ(tag_of(context.get(), "creation_time").substr(0, 19), created.substr(0, 19));
        // Compares whether the place matches rather than the raw text, so a case marked false
        // passes only when the output's location differs from the source's.
        EXPECT_EQ(tag_of(context.get(), "location") == tag_of(original.get(), "location"), c.place);
    }
}
