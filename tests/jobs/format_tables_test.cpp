// The five output format tables.
#include "jobs/format_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected row of a table, compared field by field with FormatEntry.
struct ExpectedFormat {
    std::string format_key;
    std::string display_name;
    std::string container_name;
};

const std::vector<ExpectedFormat> expected_video = {
    {"mp4", "MPEG-4 Video Files (*.mp4)", "mp4"},
    {"avi", "AVI Files (*.avi)", "avi"},
    {"flv", "Flash Video (*.flv)", "flv"},
    {"mpg", "MPEG-1/2 Video Files (*.mpg)", "mpg"},
    {"wmv", "Windows Media Files (*.wmv)", "wmv"},
    {"mov", "QuickTime Files (*.mov)", "mov"},
    {"3gp", "3GPP Files (*.3gp)", "3gp"},
    {"swf", "Flash Movie (*.swf)", "swf"},
    {"m2ts", "Blu-ray Video (*.m2ts)", "m2ts"},
    {"rm", "Real Media (*.rm)", "rm"},
    {"mkv", "Matroska Video Files (*.mkv)", "mkv"},
    {"ts", "Transport Steam Format (*.ts)", "ts"},
    {"asf", "Advance Streaming Format (*.asf)", "asf"},
    {"dv", "Digital Video Files (*.dv)", "dv"},
    {"vob", "DVD Video (*.vob)", "vob"},
    {"webm", "WebM Files (*.webm)", "webm"},
    {"ogv", "Ogg Media Files (*.ogv)", "ogv"},
};

const std::vector<ExpectedFormat> expected_audio = {
    {"mp3", "MP3 Files (*.mp3)", "mp3"},
    {"wav", "WAV Files (*.wav)", "wav"},
    {"aac", "AAC Files (*.aac)", "aac"},
    {"ac3", "AC3 Files (*.ac3)", "ac3"},
    {"m4a", "MPEG-4 Audio Files (*.m4a)", "m4a"},
    {"wma", "Windows Media Files (*.wma)", "wma"},
    {"ogg", "Ogg Vorbis Files (*.ogg)", "ogg"},
    {"mp2", "MP2 Files (*.mp2)", "mp2"},
    {"ra", "Real Audio (*.ra)", "ra"},
    {"mka", "MKA Audio (*.mka)", "mka"},
    {"flac", "FLAC Files (*.flac)", "flac"},
};

// Every device and online entry writes mp4, so their keys differ from their container names.
const std::vector<ExpectedFormat> expected_device = {
    {"iphone", "iPhone", "mp4"},
    {"ipad", "iPad", "mp4"},
    {"ipod", "iPod", "mp4"},
    {"android", "Android", "mp4"},
    {"blackberry", "BlackBerry", "mp4"},
    {"winphone", "Windows Phone", "mp4"},
    {"appletv", "Apple TV", "mp4"},
    {"psp", "PSP", "mp4"},
    {"ps3", "PS3", "mp4"},
    {"xbox", "Xbox", "mp4"},
    {"palm", "Palm", "mp4"},
    {"zune", "Microsoft Zune", "mp4"},
};

const std::vector<ExpectedFormat> expected_online_video = {
    {"youtube", "YouTube", "mp4"},
    {"facebook", "Facebook", "mp4"},
    {"twitter", "Twitter", "mp4"},
    {"vimeo", "Vimeo", "mp4"},
    {"dailymotion", "Dailymotion", "mp4"},
    {"flickr", "Flickr", "mp4"},
    {"dropbox", "Dropbox", "mp4"},
};

const std::vector<ExpectedFormat> expected_html5 = {
    {"html5mp4", "HTML5 MP4 Video (*.mp4)", "mp4"},
    {"html5webm", "HTML5 WebM Video (*.webm)", "webm"},
    {"html5ogv", "HTML5 OGG Video (*.ogv)", "ogv"},
};

// Indexed by category position.
const std::vector<ExpectedFormat> *const expected_tables[category_count] = {
    &expected_video, &expected_audio, &expected_device, &expected_online_video, &expected_html5,
};

void expect_table(int category_position)
{
    // expected_tables follows the order of category_names, so the same position selects both.
    const std::vector<ExpectedFormat> &expected = *expected_tables[category_position];
    std::span<const FormatEntry> entries = formats_of_category(category_position);
    // ASSERT ends the helper on a size mismatch, so the loop below never indexes past a short
    // span.
    ASSERT_EQ(entries.size(), expected.size()) << category_names[category_position];
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(category_names[category_position]) + " entry " + std::to_string(i));
        // An entry's index field equals its position in its table.
        EXPECT_EQ(entries[i].index, static_cast<int32_t>(i));
        EXPECT_EQ(entries[i].format_key, expected[i].format_key);
        EXPECT_EQ(entries[i].display_name, expected[i].display_name);
        EXPECT_EQ(entries[i].container_name, expected[i].container_name);
    }
}

// table[count] is the record just past the last entry: index -1 and three empty strings.
void expect_end_record(const FormatEntry *table, size_t count)
{
    EXPECT_EQ(table[count].index, -1);
    EXPECT_STREQ(table[count].format_key, "");
    EXPECT_STREQ(table[count].display_name, "");
    EXPECT_STREQ(table[count].container_name, "");
}

}  // namespace

TEST(FormatTables, CategoriesAreInTheOrderOfTheCategoryList)
{
    EXPECT_STREQ(category_names[0], "Video");
    EXPECT_STREQ(category_names[1], "Audio");
    EXPECT_STREQ(category_names[2], "Device");
    EXPECT_STREQ(category_names[3], "Online Video");
    EXPECT_STREQ(category_names[4], "HTML5 Embed Video");
}

TEST(FormatTables, EveryTableHoldsItsEntriesInOrder)
{
    for (int position = 0; position < category_count; ++position)
        expect_table(position);
}

TEST(FormatTables, EveryTableEndsWithAnEmptyRecord)
{
    // The counts match the expected vectors: 17, 11, 12, 7 and 3.
    expect_end_record(video_formats, 17);
    expect_end_record(audio_formats, 11);
    expect_end_record(device_formats, 12);
    expect_end_record(online_video_formats, 7);
    expect_end_record(html5_formats, 3);
}

TEST(FormatTables, WalkNeverYieldsTheEndRecord)
{
    for (int position = 0; position < category_count; ++position) {
        // formats_of_category's span stops before the end record.
        for (const FormatEntry &entry : formats_of_category(position)) {
            EXPECT_NE(entry.index, -1);
            EXPECT_STRNE(entry.display_name, "");
        }
    }
}

TEST(FormatTables, WalkOfAnUnknownPositionIsEmpty)
{
    // -1 and 5, one past the last of the five categories, both give an empty span.
    EXPECT_TRUE(formats_of_category(-1).empty());
    EXPECT_TRUE(formats_of_category(5).empty());
}

TEST(FormatTables, DeviceFormatsRunFromIPhoneToZuneAndAllWriteMp4)
{
    std::span<const FormatEntry> devices = formats_of_category(2);
    ASSERT_EQ(devices.size(), 12u);
    EXPECT_STREQ(devices.front().display_name, "iPhone");
    EXPECT_STREQ(devices.back().display_name, "Microsoft Zune");
    for (const FormatEntry &entry : devices)
        EXPECT_STREQ(entry.container_name, "mp4") << entry.format_key;
}

TEST(FormatTables, Html5WebmWritesWebm)
{
    // find_format takes the category's display name and a position in its table, so 1 is the
    // second entry.
    const FormatEntry *entry = find_format("HTML5 Embed Video", 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->format_key, "html5webm");
    EXPECT_STREQ(entry->container_name, "webm");
}

TEST(FormatTables, VideoAndAudioKeysAreTheirContainerNames)
{
    for (int position : {0, 1}) {
        // This holds for video and audio only; device and later tables use names such as iphone
        // with container mp4.
        for (const FormatEntry &entry : formats_of_category(position))
            EXPECT_STREQ(entry.format_key, entry.container_name);
    }
}

TEST(FormatTables, LookUpFindsTheEntryAtThePositionOfEachCategory)
{
    // Each position is the last in its table, such as 16 of 17 video entries and 11 of 12 device
    // entries.
    EXPECT_STREQ(find_format("Video", 16)->format_key, "ogv");
    EXPECT_STREQ(find_format("Audio", 0)->format_key, "mp3");
    EXPECT_STREQ(find_format("Device", 11)->format_key, "zune");
    EXPECT_STREQ(find_format("Online Video", 6)->format_key, "dropbox");
    EXPECT_STREQ(find_format("HTML5 Embed Video", 2)->format_key, "html5ogv");
}

TEST(FormatTables, LookUpComparesTheCategoryExactly)
{
    // Category names are compared exactly, so a different case, a trailing space, an empty name
    // and a null pointer all find nothing.
    EXPECT_EQ(find_format("audio", 0), nullptr);
    EXPECT_EQ(find_format("Video ", 0), nullptr);
    EXPECT_EQ(find_format("", 0), nullptr);
    EXPECT_EQ(find_format(nullptr, 0), nullptr);
}

TEST(FormatTables, LookUpOutsideTheTableGivesNoEntry)
{
    // 11 and 3 are the entry counts of their tables, one past the last position.
    EXPECT_EQ(find_format("Audio", 11), nullptr);
    EXPECT_EQ(find_format("HTML5 Embed Video", 3), nullptr);
    EXPECT_EQ(find_format("Video", -1), nullptr);
}
