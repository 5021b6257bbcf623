// Choosing a category, a format and a preset by the names a user types, and
// the closest names offered when none matches.
#include "cli/format_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/fixed_text.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// closest_names ignores letter case, allows few slips, puts the nearest names first and returns at
// most count of them; two of the cases show that no names, or nothing close enough, give an empty
// list.
TEST(ClosestNames, OfferThoseWithAPartTypedWithFewSlipsNearestFirst)
{
    // count caps how many names come back, so in the "ogg" case only two are returned.
    const struct {
        const char *typed;
        std::vector<std::string> candidates;
        size_t count;
        std::vector<std::string> closest;
    } cases[] = {
        // One slip in five letters is allowed, two are not.
        {"ipone", {"iphone", "ipod", "ipad", "psp"}, 3, {"iphone"}},
        // Letter case aside.
        {"MP5", {"mp4", "mpg", "mkv", "MPEG-4 Video Files (*.mp4)"}, 3, {"mp4", "mpg", "MPEG-4 Video Files (*.mp4)"}},
        // Equally good parts: the nearer whole name first, ties in their order.
        {"mp", {"mp3 audio", "mp3", "mp2"}, 3, {"mp3", "mp2", "mp3 audio"}},
        // No more than asked for, and a name that differs only in case once.
        {"ogg", {"ogg", "OGG", "ogv", "oga", "ogm"}, 2, {"ogg", "ogv"}},
        {"zzzz", {"mp3", "wav"}, 3, {}},
        {"mp3", {}, 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_THAT(closest_names(c.typed, c.candidates, c.count), ElementsAreArray(c.closest));
    }
}

TEST(FormatChoice, FindsACategoryByItsNameInAnyCase)
{
    // Positions count from 0 in the order the error below lists the categories, so Audio is 1 and
    // "online video" matches Online Video at 3.
    EXPECT_EQ(choose_category("Audio").position, 1);
    EXPECT_EQ(choose_category("online video").position, 3);
    const CategoryChoice unknown = choose_category("Sound");
    EXPECT_EQ(unknown.position, -1);
    EXPECT_EQ(unknown.error, "unknown category \"Sound\"; the categories are \"Video\", \"Audio\", \"Device\", "
                             "\"Online Video\", \"HTML5 Embed Video\"");
}

TEST(FormatChoice, FindsAFormatByKeyNameOrContainer)
{
    // Category positions are looked up rather than written out, so the cases follow the
    // catalogue's order.
    const int video = choose_category("Video").position;
    const int device = choose_category("Device").position;
    const struct {
        int category;
        const char *name;
        const char *format_key;
    } cases[] = {
        {video, "", "mp4"},
        {video, "MKV", "mkv"},
        {video, "matroska video files (*.mkv)", "mkv"},
        {device, "iPhone", "iphone"},
        {device, "Apple TV", "appletv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FormatChoice choice = choose_format(c.category, c.name);
        ASSERT_NE(choice.format, nullptr) << choice.error;
        EXPECT_STREQ(choice.format->format_key, c.format_key);
        EXPECT_EQ(choice.error, "");
    }
}

TEST(FormatChoice, SaysWhyNoFormatIsChosen)
{
    const int video = choose_category("Video").position;
    const int device = choose_category("Device").position;
    // Errors offer the closest keys, point to --list-formats when nothing is close, name the
    // category that holds the format, or list every format writing the same container when the
    // name is ambiguous.
    const struct {
        int category;
        const char *name;
        const char *error;
    } cases[] = {
        {video, "mp5", "unknown format \"mp5\" in category \"Video\"; closest: \"mp4\", \"mpg\""},
        {video, "xyzzy", "unknown format \"xyzzy\" in category \"Video\" (see --list-formats)"},
        {video, "MP3", "unknown format \"MP3\" in category \"Video\"; it is in category \"Audio\" (-c \"Audio\")"},
        {device, "mp4", "several formats of category \"Device\" write \"mp4\" files: \"iphone\", \"ipad\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FormatChoice choice = choose_format(c.category, c.name);
        EXPECT_EQ(choice.format, nullptr);
        EXPECT_THAT(choice.error, HasSubstr(c.error));
    }
}

ProfileCatalogue catalogue_of(std::initializer_list<const char *> names)
{
    ProfileCatalogue catalogue;
    for (const char *name : names) {
        ProfilePreset preset{};
        set_text(preset.name, name);
        catalogue.presets.push_back(preset);
    }
    return catalogue;
}

TEST(FormatChoice, FindsAPresetByNameThenByNumber)
{
    const ProfileCatalogue catalogue = catalogue_of({"High", "high", "2", "Low"});
    // An exact name beats a match in another case, so "high" is position 1 and "HIGH" the first,
    // "High"; a number counts from 1, so "4" is position 3, yet "2" finds the preset named "2"
    // before the second preset; "0", "5", "+1" and "1x" choose nothing.
    const struct {
        const char *name;
        int position;  // -1: none
    } cases[] = {
        {"", 0},      {"High", 0},  {"high", 1},  {"HIGH", 0}, {"low", 3},
        {"2", 2},     // a preset named "2" before the second preset
        {"4", 3},     {"0", -1},    {"5", -1},   {"+1", -1},  {"1x", -1}, {"Middle", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PresetChoice choice = choose_preset(catalogue, c.name);
        if (c.position < 0) {
            EXPECT_EQ(choice.preset, nullptr);
            EXPECT_THAT(choice.error, HasSubstr(std::string("unknown preset \"") + c.name + "\""));
        } else {
            // The chosen preset is compared by address, so it must point into this catalogue.
            EXPECT_EQ(choice.preset, &catalogue.presets[c.position]);
            EXPECT_EQ(choice.error, "");
        }
    }
    // "Hihg" has two letters swapped and is offered "High" alone.
    EXPECT_EQ(choose_preset(catalogue, "Hihg").error, "unknown preset \"Hihg\"; closest: \"High\"");
    // With an empty catalogue even an empty name chooses nothing.
    EXPECT_EQ(choose_preset(catalogue_of({}), "").preset, nullptr);
}

}  // namespace
