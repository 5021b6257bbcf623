// The box rule of a job's frame size, as arithmetic: sources of every shape
// (portrait by their display matrix, 4:3, anamorphic, tiny) into boxes that
// fit the picture, boxes that pad it, and no box at all.
#include <gtest/gtest.h>

#include <string>

#include "jobs/output_demands.h"
#include "jobs/picture_shape.h"

namespace {

// Builds a video SourceStream with square pixels and no turn by default; quarter_turns counts
// display-matrix turns of 90 degrees.
SourceStream picture(int width, int height, AVRational sample_aspect = {1, 1}, int quarter_turns = 0)
{
    return {.type = AVMEDIA_TYPE_VIDEO,
            .width = width,
            .height = height,
            .sample_aspect = sample_aspect,
            .quarter_turns = quarter_turns};
}

}  // namespace

TEST(ShapePicture, FitsThePictureIntoTheBoxAsItIsShown)
{
    // Worked cases: 800x600 into 1280x720 is limited by height, giving 720*4/3 = 960 wide. A
    // 190x240 portrait clip turns the box to 720x1280 and is limited by width, giving 720*240/190
    // = 909.5, which becomes 910. PAL 720x576 with 64/45 pixels shows as 1024x576, which is 16:9
    // and fills 1280x720. With 16/15 pixels it shows as 768x576, which is 4:3, so 960x720.
    struct Case {
        const char *name;
        SourceStream source;
        PictureRequest request;
        int width;  // the coded output frame
        int height;
        std::string filter;
    } cases[] = {
        {"16:9 fills a 16:9 box", picture(1920, 1080), {.width = 1280, .height = 720}, 1280, 720,
         "scale=1280:720,setsar=1"},
        {"4:3 keeps its width to height", picture(800, 600), {.width = 1280, .height = 720}, 960, 720,
         "scale=960:720,setsar=1"},
        {"a tiny portrait clip turns the box", picture(190, 240), {.width = 1280, .height = 720}, 720, 910,
         "scale=720:910,setsar=1"},
        {"a phone's portrait by its matrix is turned by the engine", picture(1920, 1080, {1, 1}, 1),
         {.width = 1280, .height = 720}, 720, 1280, "scale=720:1280,setsar=1"},
        {"or goes on turned by the matrix, coded as it came", picture(1920, 1080, {1, 1}, 3),
         {.width = 1280, .height = 720, .keeps_display_matrix = true}, 1280, 720, "scale=1280:720,setsar=1"},
        {"upside down stays landscape", picture(1920, 1080, {1, 1}, 2), {.width = 1280, .height = 720}, 1280,
         720, "scale=1280:720,setsar=1"},
        {"anamorphic PAL widescreen", picture(720, 576, {64, 45}), {.width = 1280, .height = 720}, 1280, 720,
         "scale=1280:720,setsar=1"},
        {"anamorphic PAL 4:3", picture(720, 576, {16, 15}), {.width = 1280, .height = 720}, 960, 720,
         "scale=960:720,setsar=1"},
        {"the user's aspect ratio is the picture's", picture(640, 480),
         {.width = 1280, .height = 720, .aspect_ratio = "16:9"}, 1280, 720, "scale=1280:720,setsar=1"},
        {"a square into a portrait box", picture(500, 500), {.width = 480, .height = 640}, 480, 480,
         "scale=480:480,setsar=1"},
        {"a size the source does not tell fills the box", picture(0, 0), {.width = 640, .height = 480}, 640,
         480, "scale=640:480,setsar=1"},
    };
    // A 0x0 source takes the box as it is, and a user's aspect ratio replaces the shape computed
    // from the source.
    for (const Case &c : cases) {
        const PictureShape shape = shape_picture(c.source, c.request);
        EXPECT_EQ(shape.width, c.width) << c.name;
        EXPECT_EQ(shape.height, c.height) << c.name;
        EXPECT_EQ(shape.filter, c.filter) << c.name;
        // A fitted picture is always coded with square pixels (setsar=1), so no separate aspect is
        // returned.
        EXPECT_EQ(shape.aspect, "") << c.name;
    }
}

TEST(ShapePicture, PadsThePictureIntoBoxesOfFixedSize)
{
    // Worked case: a 1080x1920 upright picture on a 720x480 frame with 8/9 pixels shows as
    // 640x480. The fit is limited by height, so the shown width is 480*1080/1920 = 270, and
    // 270/(8/9) = 303.75 coded pixels becomes 304. A 1920x800 picture on 176x144 with 12/11 pixels
    // shows as 192x144, and the fit is limited by width, giving height 80.
    struct Case {
        const char *name;
        SourceStream source;
        PictureRequest request;
        std::string filter;
    } cases[] = {
        {"16:9 on a DVD frame is shown wide", picture(1920, 1080), {.width = 720, .height = 576},
         "scale=720:576,pad=720:576:-1:-1,setsar=64/45"},
        {"4:3 on a DVD frame fills it", picture(640, 480), {.width = 720, .height = 576},
         "scale=720:576,pad=720:576:-1:-1,setsar=16/15"},
        {"a portrait phone clip on a DVD frame, pillarboxed", picture(1920, 1080, {1, 1}, 1),
         {.width = 720, .height = 480}, "scale=304:480,pad=720:480:-1:-1,setsar=8/9"},
        {"a cinema picture on H.263's 4:3 frame, letterboxed", picture(1920, 800), {.width = 176, .height = 144},
         "scale=176:80,pad=176:144:-1:-1,setsar=12/11"},
        {"4:3 on a Blu-ray frame of square pixels", picture(800, 600), {.width = 1920, .height = 1080},
         "scale=1440:1080,pad=1920:1080:-1:-1,setsar=1/1"},
        {"a kept display matrix never pads a turned picture", picture(1920, 1080, {1, 1}, 1),
         {.width = 1920, .height = 1080, .keeps_display_matrix = true},
         "scale=608:1080,pad=1920:1080:-1:-1,setsar=1/1"},
    };
    for (Case &c : cases) {
        // The rule is set here for every case, so the initialisers only describe the source and
        // the box.
        c.request.rule = BoxRule::pad;
        const PictureShape shape = shape_picture(c.source, c.request);
        // Padding always gives exactly the box's size, with the scaled picture placed inside by
        // pad's -1 offsets, which FFmpeg's pad filter takes as centring.
        EXPECT_EQ(shape.width, c.request.width) << c.name;
        EXPECT_EQ(shape.height, c.request.height) << c.name;
        EXPECT_EQ(shape.filter, c.filter) << c.name;
    }
}

TEST(ShapePicture, WithoutABoxTheSourcesSizeStays)
{
    // With no box, the size is the source's own. A quarter turn done by the engine swaps width and
    // height, while a kept display matrix leaves the coded size. A scale filter appears only when
    // even_size rounds an odd side down, as 321x241 to 320x240.
    struct Case {
        const char *name;
        SourceStream source;
        PictureRequest request;
        int width;
        int height;
        std::string filter;
        std::string aspect;
    } cases[] = {
        {"as it is", picture(1920, 1080), {}, 1920, 1080, "", ""},
        {"turned by the engine", picture(1920, 1080, {1, 1}, 1), {}, 1080, 1920, "", ""},
        {"turned by the kept matrix", picture(1920, 1080, {1, 1}, 1), {.keeps_display_matrix = true}, 1920,
         1080, "", ""},
        {"the user's aspect ratio is passed on", picture(720, 576), {.aspect_ratio = "16:9"}, 720, 576, "",
         "16:9"},
        {"odd sizes made even where the encoder needs it", picture(321, 241), {.even_size = true}, 320, 240,
         "scale=320:240", ""},
        {"and left alone elsewhere", picture(321, 241), {}, 321, 241, "", ""},
    };
    for (const Case &c : cases) {
        const PictureShape shape = shape_picture(c.source, c.request);
        EXPECT_EQ(shape.width, c.width) << c.name;
        EXPECT_EQ(shape.height, c.height) << c.name;
        EXPECT_EQ(shape.filter, c.filter) << c.name;
        // Only this rule passes a user's aspect ratio on as aspect, since no filter reshapes the
        // picture.
        EXPECT_EQ(shape.aspect, c.aspect) << c.name;
    }
}

// Device and site formats must be playable_by_device and name an H.264 profile. Generic containers
// and the empty key get neither.
TEST(OutputDemands, DevicesAndSitesGetPlayableVideo)
{
    struct Case {
        const char *format_key;
        bool device;
        const char *profile;
    } cases[] = {
        {"iphone", true, "high"},   {"ipod", true, "baseline"}, {"psp", true, "main"},
        {"youtube", true, "high"},  {"html5webm", true, "high"}, {"mp4", false, nullptr},
        {"mkv", false, nullptr},    {"mp3", false, nullptr},     {"", false, nullptr},
    };
    for (const Case &c : cases) {
        const OutputDemands demands = output_demands(c.format_key);
        EXPECT_EQ(demands.playable_by_device, c.device) << c.format_key;
        // EXPECT_STREQ counts two null pointers as equal, so the nullptr cases pass only when no
        // profile is named.
        EXPECT_STREQ(demands.h264_profile, c.profile) << c.format_key;
    }
}

TEST(OutputDemands, TheLevelHoldsThePicture)
{
    // Levels are written times ten, so 30 is level 3.0 and 31 is level 3.1.
    EXPECT_EQ(h264_level(640, 480, 30), 30);
    EXPECT_EQ(h264_level(1280, 720, 30), 31);
    // A portrait frame gets the same level as its landscape twin, so orientation does not change
    // the result.
    EXPECT_EQ(h264_level(720, 1280, 30), 31);
    EXPECT_EQ(h264_level(1280, 720, 60), 32);
    EXPECT_EQ(h264_level(1920, 1080, 30), 40);
    EXPECT_EQ(h264_level(1920, 1080, 60), 42);
    EXPECT_EQ(h264_level(3840, 2160, 30), 51);
    EXPECT_EQ(h264_level(1920, 1080, 0), 40) << "an unknown rate counts as 30";
}
