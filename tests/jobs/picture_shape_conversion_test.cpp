// Whole conversions of generated clips of every shape with the formats'
// first presets: the picture keeps the shape it is shown with, portrait
// clips stay upright, and the Device, Online Video and HTML5 formats make
// video their devices play, whatever the source's pixel format.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

const FormatEntry &format_entry(const char *format_key)
{
    for (int position = 0; position < category_count; ++position)
        for (const FormatEntry &entry : formats_of_category(position))
            if (std::string(entry.format_key) == format_key)
                return entry;
    throw std::invalid_argument(std::string("no format ") + format_key);
}

// The settings Convert gives a format: its first preset, and its key.
ConversionSettings first_preset(const char *category, const char *format_key)
{
    const FormatEntry &entry = format_entry(format_key);
    ProfileCatalogue catalogue;
    catalogue.load(category, entry.format_key, entry.container_name);
    ConversionSettings settings{};
    if (!catalogue.presets.empty())
        apply_preset(catalogue.presets[0], settings);
    set_text(settings.format_key, format_key);
    return settings;
}

std::string video_clip(const char *name, int width, int height, const std::string &pixel_format = "",
                       const std::map<std::string, std::string> &options = {})
{
    return make_clip({.file_name = name,
                      .duration = 0.4,
                      .streams = {VideoRecipe{.encoder = "libx264",
                                              .width = width,
                                              .height = height,
                                              .pixel_format = pixel_format,
                                              .options = options},
                                  AudioRecipe{.encoder = "aac"}}});
}

// 0.4 s of H.264 coded 320x240, turned upright to 240x320 by its display
// matrix as a phone held upright records it, with AAC.
std::string portrait_clip()
{
    return make_rich_clip(RichClipRecipe{
        .file_name = "portrait.mp4",
        .source = ClipRecipe{.file_name = "portrait-source.mp4",
                             .duration = 0.4,
                             .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}},
        .extras = {StreamExtras{.rotation = 90}},
    });
}

struct Shown {
    int width;
    int height;
};

// The size a player shows: the coded frame stretched by its sample aspect
// ratio and turned by its display matrix.
Shown shown_size(const ProbedStream &video)
{
    const double sample_aspect = video.sample_aspect_ratio.num ? av_q2d(video.sample_aspect_ratio) : 1.0;
    const int width = static_cast<int>(std::lround(video.width * sample_aspect));
    const bool turned = std::lround(std::fabs(video.rotation)) % 180 == 90;
    return turned ? Shown{video.height, width} : Shown{width, video.height};
}

class Folder {
public:
    Folder() : path_(media_dir() + "/shapes-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // The output of a format, named after its key.
    std::string output(const char *format_key) const
    {
        return file(std::string(format_key) + "." + format_entry(format_key).container_name);
    }

private:
    std::string path_;
};

}  // namespace

TEST(PictureShapeConversion, PicturesKeepTheirShapeAndStayUpright)
{
    av_log_set_level(AV_LOG_ERROR);
    struct Case {
        const char *name;
        std::string source;
        const char *category;
        const char *format_key;
        Shown shown;  // as a player shows the output
        bool turned;  // carried by a display matrix rather than turned
    } cases[] = {
        {"4:3 to iPhone", video_clip("four-by-three.mp4", 400, 300), "Device", "iphone", {960, 720}, false},
        {"tiny QuickTime to iPhone", video_clip("tiny.mov", 190, 240), "Device", "iphone", {720, 910}, false},
        {"anamorphic 16:9 to iPhone", video_clip("anamorphic.mkv", 240, 180, "", {{"aspect", "4/3"}}), "Device",
         "iphone", {1280, 720}, false},
        {"portrait phone clip to iPhone", portrait_clip(), "Device", "iphone", {720, 960}, true},
        {"portrait phone clip to HTML5 WebM", portrait_clip(), "HTML5 Embed Video", "html5webm", {720, 960},
         false},
        {"portrait phone clip to a DV frame, pillarboxed", portrait_clip(), "Video", "dv", {768, 576}, false},
    };
    Folder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionSettings settings = first_preset(c.category, c.format_key);
        const std::string output = folder.output(c.format_key);
        std::filesystem::remove(output);
        ASSERT_EQ(convert_file(settings, c.source.c_str(), output.c_str()), 0);
        const ProbedFile converted = probe_media(output);
        ASSERT_NE(converted.first(AVMEDIA_TYPE_VIDEO), nullptr) << converted;
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        const Shown shown = shown_size(video);
        EXPECT_EQ(shown.width, c.shown.width) << converted;
        EXPECT_EQ(shown.height, c.shown.height) << converted;
        EXPECT_EQ(video.rotation != 0, c.turned) << video.rotation;
        // Many players take every pixel as square: only frames of a fixed
        // size (DV here) have others.
        if (std::string(c.format_key) != "dv") {
            EXPECT_TRUE(video.sample_aspect_ratio.num == video.sample_aspect_ratio.den) << converted;
        }
    }
}

TEST(PictureShapeConversion, DevicesAndSitesGetVideoTheyPlay)
{
    av_log_set_level(AV_LOG_ERROR);
    const std::string full_chroma = video_clip("full-chroma.mp4", 320, 240, "yuv444p");
    struct Case {
        const char *category;
        const char *format_key;
        int pixel_format;  // AVPixelFormat of the output
        int profile;       // FF_PROFILE_H264_*; -99 for other codecs
        int level_at_most;
    } cases[] = {
        {"Device", "iphone", AV_PIX_FMT_YUV420P, FF_PROFILE_H264_HIGH, 31},
        {"Device", "blackberry", AV_PIX_FMT_YUV420P, FF_PROFILE_H264_CONSTRAINED_BASELINE, 30},
        {"Online Video", "youtube", AV_PIX_FMT_YUV420P, FF_PROFILE_H264_HIGH, 31},
        {"HTML5 Embed Video", "html5mp4", AV_PIX_FMT_YUV420P, FF_PROFILE_H264_HIGH, 31},
        {"HTML5 Embed Video", "html5ogv", AV_PIX_FMT_YUV420P, -99, -99},
        // A generic format leaves the choice to the encoder.
        {"Video", "mkv", AV_PIX_FMT_YUV444P, FF_PROFILE_H264_HIGH_444_PREDICTIVE, 99},
    };
    Folder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format_key);
        const ConversionSettings settings = first_preset(c.category, c.format_key);
        const std::string output = folder.output(c.format_key);
        ASSERT_EQ(convert_file(settings, full_chroma.c_str(), output.c_str()), 0);
        const ProbedFile converted = probe_media(output);
        ASSERT_NE(converted.first(AVMEDIA_TYPE_VIDEO), nullptr) << converted;
        const ProbedStream &video = *converted.first(AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(video.pixel_format, c.pixel_format) << av_get_pix_fmt_name(AVPixelFormat(video.pixel_format));
        if (c.profile != -99) {
            EXPECT_EQ(video.profile, c.profile);
            EXPECT_LE(video.level, c.level_at_most);
        }
    }
}
