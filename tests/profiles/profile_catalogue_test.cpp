// Loading a format's catalogue from its profile files.
#include "profiles/executable_folder.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_folders.h"

#include "temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <errno.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// An audio profile file: codec capabilities sit in numbered `audio-N` sections and presets in
// numbered `preset-N` sections. Every list value ends with a semicolon, so each item survives
// `split_value_list`.
const char example_audio_file[] =
    "[audio-0]\n"
    "codec=MP3\n"
    "SampleRate=44100;48000;\n"
    "Channels=Mono;Stereo;\n"
    "[preset-0]\n"
    "name=Standard\n"
    "codec=MP3\n"
    "SampleRate=44100\n"
    "Bitrate=128\n"
    "Channels=Stereo\n";

// A video profile file holds a `video-N` section with frame-size and frame-rate lists and the
// integer limits, plus an `audio-N` section for the audio side. It has no preset sections; video
// presets come from a separate `-preset.ini` file.
const char example_video_file[] =
    "[video-0]\n"
    "codec=H.264\n"
    "FrameSize=Original;640x480;1280x720;Custom;\n"
    "FrameRate=Original;25;30;\n"
    "VideoMinBitrate=100\n"
    "VideoMaxBitrate=8000\n"
    "MinWidth=16\n"
    "MaxWidth=1920\n"
    "MinHeight=16\n"
    "MaxHeight=1080\n"
    "[audio-0]\n"
    "codec=AAC\n"
    "SampleRate=44100;48000;\n"
    "Channels=Mono;Stereo;\n";

// A preset file: the section header is the preset name, and its keys (`VideoCodec`, `FPS`, `Width`
// and so on) differ from those in the audio file's `preset-N` sections. It has no aspect-ratio
// key, so that field reads empty.
const char example_preset_file[] =
    "[iPhone (Standard)]\n"
    "VideoCodec=H.264\n"
    "FPS=25\n"
    "Width=640\n"
    "Height=480\n"
    "VideoBitrate=1200\n"
    "AudioCodec=AAC\n"
    "SampleRate=44100\n"
    "AudioBitrate=128\n"
    "Channels=Stereo\n";

// Builds the smallest section that still counts as a preset, because the preset list stops at a
// section without `VideoCodec` (see the test at 400). For example, `("Zulu", "H.264")` gives
// `"[Zulu]\nVideoCodec=H.264\nAudioCodec=AAC\n"`.
std::string preset_section(const std::string &name, const std::string &video_codec)
{
    return "[" + name + "]\nVideoCodec=" + video_codec + "\nAudioCodec=AAC\n";
}

// Lists preset names in catalogue order so that tests can check both order and count with
// `ElementsAre`.
std::vector<std::string> preset_names(const ProfileCatalogue &catalogue)
{
    std::vector<std::string> names;
    for (const ProfilePreset &preset : catalogue.presets)
        names.push_back(preset.name);
    return names;
}

// Each test gets a fresh temporary folder as the profile root. One catalogue is reused across
// loads, which lets tests check that a reload replaces what was there before.
class ProfileCatalogueTest : public ::testing::Test {
protected:
    // The tests show how the category chooses the files. "Audio" reads `Audio/<format_key>.ini`.
    // Other categories read `Video/<container_name>.ini` for codec profiles and
    // `<format_key>-preset.ini` for presets.
    void load(const char *category, const char *format_key, const char *container_name)
    {
        catalogue_.load_from(folder_.path(), category, format_key, container_name);
    }

    TemporaryFolder folder_;
    ProfileCatalogue catalogue_;
};

}  // namespace

// A fresh preset has `confirmed` set to 0. Only audio profiles are filled; the video list stays
// empty.
TEST_F(ProfileCatalogueTest, AudioFileGivesItsCodecProfilesAndPresets)
{
    folder_.write("Audio/mp3.ini", example_audio_file);
    load("Audio", "mp3", "mp3");

    EXPECT_THAT(catalogue_.video_profiles, IsEmpty());
    ASSERT_THAT(catalogue_.audio_profiles, SizeIs(1));
    EXPECT_STREQ(catalogue_.audio_profiles[0].codec, "MP3");
    EXPECT_THAT(catalogue_.audio_profiles[0].sample_rates, ElementsAre("44100", "48000"));
    EXPECT_THAT(catalogue_.audio_profiles[0].channel_modes, ElementsAre("Mono", "Stereo"));

    ASSERT_THAT(catalogue_.presets, SizeIs(1));
    const ProfilePreset &preset = catalogue_.presets[0];
    EXPECT_EQ(preset.confirmed, 0);
    EXPECT_STREQ(preset.name, "Standard");
    EXPECT_STREQ(preset.audio_codec, "MP3");
    EXPECT_STREQ(preset.sample_rate, "44100");
    EXPECT_STREQ(preset.audio_bitrate, "128");
    EXPECT_STREQ(preset.channels, "Stereo");
}

// The audio `preset-N` section has no video keys, so the text fields come back as empty strings
// and the numbers as 0.
TEST_F(ProfileCatalogueTest, AudioPresetsHaveNoVideoSettings)
{
    folder_.write("Audio/mp3.ini", example_audio_file);
    load("Audio", "mp3", "mp3");

    ASSERT_THAT(catalogue_.presets, SizeIs(1));
    const ProfilePreset &preset = catalogue_.presets[0];
    EXPECT_STREQ(preset.video_codec, "");
    EXPECT_EQ(preset.width, 0);
    EXPECT_EQ(preset.height, 0);
    EXPECT_EQ(preset.video_bitrate, 0);
    EXPECT_STREQ(preset.frame_rate, "");
    EXPECT_STREQ(preset.aspect_ratio, "");
}

// The same catalogue is loaded three times, and each load gives exactly one preset. So the
// category comparison ignores case, and a reload does not add to the earlier presets.
TEST_F(ProfileCatalogueTest, AudioCategoryIsRecognisedWithoutRegardToCase)
{
    folder_.write("Audio/mp3.ini", example_audio_file);
    for (const char *category : {"audio", "AUDIO", "aUdIo"}) {
        load(category, "mp3", "mp3");
        EXPECT_THAT(catalogue_.presets, SizeIs(1)) << category;
    }
}

// The file is chosen by the format key, not the container. A container of "other" still finds
// `mp3.ini`, while a format key of "other" finds nothing.
TEST_F(ProfileCatalogueTest, AudioFileIsNamedByTheFormatKey)
{
    folder_.write("Audio/mp3.ini", example_audio_file);
    load("Audio", "mp3", "other");
    EXPECT_THAT(catalogue_.presets, SizeIs(1));
    load("Audio", "other", "mp3");
    EXPECT_THAT(catalogue_.presets, IsEmpty());
}

// Numbered sections are read from 0 upward and stop at the first gap. `audio-1` is missing, so
// `audio-2` is never reached. For presets, an empty `name` in `preset-1` ends the list just as a
// missing section would, so "Three" is dropped.
TEST_F(ProfileCatalogueTest, GapInNumberedSectionsEndsTheList)
{
    folder_.write("Audio/mp3.ini",
                  "[audio-0]\ncodec=MP3\n[audio-2]\ncodec=MP2\n"
                  "[preset-0]\nname=One\n[preset-1]\nname=\n[preset-2]\nname=Three\n");
    load("Audio", "mp3", "mp3");
    ASSERT_THAT(catalogue_.audio_profiles, SizeIs(1));
    EXPECT_STREQ(catalogue_.audio_profiles[0].codec, "MP3");
    EXPECT_THAT(preset_names(catalogue_), ElementsAre("One"));
}

// Lists go through `split_value_list`, so only a semicolon closes an item. `44100;48000` keeps
// just 44100, and `Channels=Stereo` gives no channel modes at all. The empty item between two
// semicolons is kept.
TEST_F(ProfileCatalogueTest, ValueListWithoutClosingSemicolonLosesItsLastItem)
{
    folder_.write("Audio/mp3.ini",
                  "[audio-0]\ncodec=MP3\nSampleRate=44100;48000\nChannels=Stereo\n"
                  "[audio-1]\ncodec=MP2\nSampleRate=44100;;48000;\n");
    load("Audio", "mp3", "mp3");
    ASSERT_THAT(catalogue_.audio_profiles, SizeIs(2));
    EXPECT_THAT(catalogue_.audio_profiles[0].sample_rates, ElementsAre("44100"));
    EXPECT_THAT(catalogue_.audio_profiles[0].channel_modes, IsEmpty());
    EXPECT_THAT(catalogue_.audio_profiles[1].sample_rates, ElementsAre("44100", "", "48000"));
}

// Frame sizes and rates are split like the audio lists, and the bounds are read as integers. The
// `audio-0` section of the video file supplies the audio profiles. No preset file exists, so there
// are no presets.
TEST_F(ProfileCatalogueTest, VideoFileGivesVideoAndAudioCodecProfiles)
{
    folder_.write("Video/mp4.ini", example_video_file);
    load("Video", "mp4", "mp4");

    ASSERT_THAT(catalogue_.video_profiles, SizeIs(1));
    const VideoCodecProfile &video = catalogue_.video_profiles[0];
    EXPECT_STREQ(video.codec, "H.264");
    EXPECT_THAT(video.frame_sizes, ElementsAre("Original", "640x480", "1280x720", "Custom"));
    EXPECT_THAT(video.frame_rates, ElementsAre("Original", "25", "30"));
    EXPECT_EQ(video.min_bitrate, 100);
    EXPECT_EQ(video.max_bitrate, 8000);
    EXPECT_EQ(video.min_width, 16);
    EXPECT_EQ(video.max_width, 1920);
    EXPECT_EQ(video.min_height, 16);
    EXPECT_EQ(video.max_height, 1080);

    ASSERT_THAT(catalogue_.audio_profiles, SizeIs(1));
    EXPECT_STREQ(catalogue_.audio_profiles[0].codec, "AAC");
    EXPECT_THAT(catalogue_.presets, IsEmpty());
}

// Absent integer keys read as 0 and an absent list reads as empty, rather than failing the load.
TEST_F(ProfileCatalogueTest, MissingIntegerKeysOfAVideoProfileReadAsZero)
{
    folder_.write("Video/mp4.ini", "[video-0]\ncodec=H.264\n");
    load("Video", "mp4", "mp4");
    ASSERT_THAT(catalogue_.video_profiles, SizeIs(1));
    const VideoCodecProfile &video = catalogue_.video_profiles[0];
    EXPECT_EQ(video.min_bitrate, 0);
    EXPECT_EQ(video.max_bitrate, 0);
    EXPECT_EQ(video.max_width, 0);
    EXPECT_EQ(video.max_height, 0);
    EXPECT_THAT(video.frame_sizes, IsEmpty());
}

// `FPS` is kept as text in `frame_rate`, while `Width`, `Height` and `VideoBitrate` become
// numbers. The missing aspect-ratio key leaves that field empty.
TEST_F(ProfileCatalogueTest, PresetFileGivesOnePresetPerSection)
{
    folder_.write("iphone-preset.ini", example_preset_file);
    load("Device", "iphone", "mp4");

    ASSERT_THAT(catalogue_.presets, SizeIs(1));
    const ProfilePreset &preset = catalogue_.presets[0];
    EXPECT_EQ(preset.confirmed, 0);
    EXPECT_STREQ(preset.name, "iPhone (Standard)");
    EXPECT_STREQ(preset.video_codec, "H.264");
    EXPECT_STREQ(preset.frame_rate, "25");
    EXPECT_EQ(preset.width, 640);
    EXPECT_EQ(preset.height, 480);
    EXPECT_EQ(preset.video_bitrate, 1200);
    EXPECT_STREQ(preset.aspect_ratio, "");
    EXPECT_STREQ(preset.audio_codec, "AAC");
    EXPECT_STREQ(preset.sample_rate, "44100");
    EXPECT_STREQ(preset.audio_bitrate, "128");
    EXPECT_STREQ(preset.channels, "Stereo");
}

// With `Device/ipad` the container's video file is still read. No `ipad-preset.ini` exists, so
// presets are empty.
TEST_F(ProfileCatalogueTest, OtherCategoriesReadTheContainersVideoFileAndTheKeysPresetFile)
{
    folder_.write("Video/mp4.ini", example_video_file);
    folder_.write("iphone-preset.ini", example_preset_file);
    load("Online Video", "iphone", "mp4");
    EXPECT_THAT(catalogue_.video_profiles, SizeIs(1));
    EXPECT_THAT(catalogue_.presets, SizeIs(1));

    load("Device", "ipad", "mp4");
    EXPECT_THAT(catalogue_.video_profiles, SizeIs(1));
    EXPECT_THAT(catalogue_.presets, IsEmpty());
}

// The preset order follows the file's section order and is not sorted, so "Zulu" stays ahead of
// "alpha".
TEST_F(ProfileCatalogueTest, PresetsFollowTheSectionOrderOfTheFile)
{
    folder_.write("mp4-preset.ini", preset_section("Zulu", "H.264") + preset_section("alpha", "MPEG-2") +
                                        preset_section("Mike", "VP8"));
    load("Video", "mp4", "mp4");
    EXPECT_THAT(preset_names(catalogue_), ElementsAre("Zulu", "alpha", "Mike"));
}

// The list ends at "Second", which has no `VideoCodec`, so "Third" is never read even though it is
// complete. An empty `VideoCodec`, as in "Fourth", would end it the same way.
TEST_F(ProfileCatalogueTest, PresetListStopsAtTheFirstSectionWithoutVideoCodec)
{
    folder_.write("mp4-preset.ini", preset_section("First", "H.264") + "[Second]\nAudioCodec=AAC\n" +
                                        preset_section("Third", "H.264") + "[Fourth]\nVideoCodec=\n");
    load("Video", "mp4", "mp4");
    EXPECT_THAT(preset_names(catalogue_), ElementsAre("First"));
}

// Each text lands in a fixed-length field and is cut to fit. The name keeps 254 of 300 characters,
// the video codec 29 of 40, and the sample rate 19 of 30. The frame rate is short enough to stay
// whole, unit included.
TEST_F(ProfileCatalogueTest, TextsAreCutToTheirFields)
{
    std::string long_name(300, 'n');
    folder_.write("mp4-preset.ini", "[" + long_name + "]\nVideoCodec=" + std::string(40, 'v') +
                                        "\nFPS=29.97 fps\nSampleRate=" + std::string(30, '4') + "\n");
    load("Video", "mp4", "mp4");
    ASSERT_THAT(catalogue_.presets, SizeIs(1));
    const ProfilePreset &preset = catalogue_.presets[0];
    EXPECT_EQ(std::string(preset.name), long_name.substr(0, 254));
    EXPECT_EQ(std::string(preset.video_codec), std::string(29, 'v'));
    EXPECT_STREQ(preset.frame_rate, "29.97 fps");
    EXPECT_EQ(std::string(preset.sample_rate), std::string(19, '4'));
}

// Check of the count: 405 × 101 + 1 = 40906 bytes fit in the buffer, but a 406th name would need
// 41007. So names past the 405th are never seen.
TEST_F(ProfileCatalogueTest, SectionNamesBeyondTheirBufferAreNotSeen)
{
    // 101 bytes per name: 405 names and the closing zero fit into 40960 bytes.
    std::string contents;
    for (int i = 0; i < 500; ++i) {
        std::string number = std::to_string(1000 + i);
        contents += preset_section(number + std::string(96, 'p'), "H.264");
    }
    folder_.write("mp4-preset.ini", contents);
    load("Video", "mp4", "mp4");
    EXPECT_THAT(catalogue_.presets, SizeIs(405));
}

// The audio load after the device load must clear the video profiles and the iPhone preset. Only
// what `mp3.ini` supplies remains.
TEST_F(ProfileCatalogueTest, ReloadingLeavesNothingOfTheFormerFormat)
{
    folder_.write("Video/mp4.ini", example_video_file);
    folder_.write("iphone-preset.ini", example_preset_file);
    folder_.write("Audio/mp3.ini", example_audio_file);
    load("Device", "iphone", "mp4");
    load("Audio", "mp3", "mp3");

    EXPECT_THAT(catalogue_.video_profiles, IsEmpty());
    ASSERT_THAT(catalogue_.audio_profiles, SizeIs(1));
    EXPECT_STREQ(catalogue_.audio_profiles[0].codec, "MP3");
    EXPECT_THAT(preset_names(catalogue_), ElementsAre("Standard"));
}

// A load whose files are missing empties all three lists rather than keeping the previous audio
// results. An unknown category with empty keys also gives no presets and no failure.
TEST_F(ProfileCatalogueTest, MissingFilesGiveAnEmptyCatalogue)
{
    folder_.write("Audio/mp3.ini", example_audio_file);
    load("Audio", "mp3", "mp3");
    load("Video", "mp4", "mp4");
    EXPECT_THAT(catalogue_.presets, IsEmpty());
    EXPECT_THAT(catalogue_.video_profiles, IsEmpty());
    EXPECT_THAT(catalogue_.audio_profiles, IsEmpty());

    load("Unknown", "", "");
    EXPECT_THAT(catalogue_.presets, IsEmpty());
}

// Each semicolon closes one item, and the semicolons themselves are not kept.
TEST(SplitValueList, EverySemicolonEndsAnItem)
{
    std::vector<std::string> items;
    split_value_list("Mono;Stereo;", items);
    EXPECT_THAT(items, ElementsAre("Mono", "Stereo"));
}

// Text after the last semicolon is dropped. A value with no semicolon, or an empty value, adds
// nothing to the list.
TEST(SplitValueList, TextAfterTheLastSemicolonIsNotAnItem)
{
    std::vector<std::string> items;
    split_value_list("44100;48000", items);
    EXPECT_THAT(items, ElementsAre("44100"));

    std::vector<std::string> none;
    split_value_list("Stereo", none);
    split_value_list("", none);
    EXPECT_THAT(none, IsEmpty());
}

// Items are not trimmed. Empty items between semicolons and blanks inside an item are both kept.
TEST(SplitValueList, KeepsEmptyItemsAndInnerBlanks)
{
    std::vector<std::string> items;
    split_value_list(";; 29.97 fps ;", items);
    EXPECT_THAT(items, ElementsAre("", "", " 29.97 fps "));
}

// The function appends to the caller's list instead of replacing it, so "Original" stays first.
TEST(SplitValueList, AppendsToTheList)
{
    std::vector<std::string> items = {"Original"};
    split_value_list("640x480;", items);
    EXPECT_THAT(items, ElementsAre("Original", "640x480"));
}

// The folder has no trailing slash. It is checked by finding the running program's own file in it,
// using glibc's `program_invocation_short_name`, which `<errno.h>` declares.
TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram)
{
    std::string folder = executable_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + program_invocation_short_name)) << folder;
}

// The first catalogue of each pair uses the default folders and the second the source tree's
// `data/profiles`. Matching preset names and video-profile counts show that the copy beside the
// program agrees with the source tree.
TEST(ProfileCatalogueLoad, ReadsTheProfileFilesBesideTheProgram)
{
    const std::string shipped = QUORVANE_SOURCE_DIR "/data/profiles";
    for (const char *key : {"mp4", "iphone"}) {
        ProfileCatalogue beside_program, in_source;
        // `mp4` is loaded as a Video format and `iphone` as a Device, both with the mp4 container.
        const char *category = std::string(key) == "mp4" ? "Video" : "Device";
        beside_program.load(category, key, "mp4");
        in_source.load_from(shipped, category, key, "mp4");
        EXPECT_EQ(preset_names(beside_program), preset_names(in_source))
            << "the build copies data/profiles/ beside the programs (target quorvane_profiles_data)";
        EXPECT_EQ(beside_program.video_profiles.size(), in_source.video_profiles.size());
        EXPECT_FALSE(beside_program.presets.empty());
    }
    ProfileCatalogue audio;
    audio.load("Audio", "mp3", "mp3");
    EXPECT_FALSE(audio.presets.empty());
}

// Exactly two folders, in this order: the program's folder, then `share/quorvane` under its
// parent. For example, a program in `/usr/bin` gives `/usr/share/quorvane`.
TEST(ProfileFolders, BesideTheProgramFirstThenTheInstalledDataFolder)
{
    const std::string program_folder = executable_folder();
    const std::vector<std::string> folders = profile_folders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], program_folder);
    const std::filesystem::path program_prefix = std::filesystem::path(program_folder).parent_path();
    EXPECT_EQ(folders[1], (program_prefix / "share/quorvane").string());
}

// Each file is looked up through the folders in order, one file at a time. `mp4-preset.ini` comes
// from the first folder, while `Video/mp4.ini` and `Audio/mp3.ini` come from the second, which
// alone holds them. A file found in neither folder gives an empty catalogue.
TEST(ProfileFolders, EachFileComesFromTheFirstFolderThatHoldsIt)
{
    TemporaryFolder beside_program, installed;
    beside_program.write("mp4-preset.ini", preset_section("Beside", "H.264"));
    installed.write("mp4-preset.ini", preset_section("Installed", "H.264"));
    installed.write("Video/mp4.ini", example_video_file);
    installed.write("Audio/mp3.ini", example_audio_file);
    const std::vector<std::string> folders = {beside_program.path(), installed.path()};

    ProfileCatalogue catalogue;
    catalogue.load_from(folders, "Video", "mp4", "mp4");
    EXPECT_THAT(preset_names(catalogue), ElementsAre("Beside"));
    EXPECT_THAT(catalogue.video_profiles, SizeIs(1));

    catalogue.load_from(folders, "Audio", "mp3", "mp3");
    EXPECT_THAT(preset_names(catalogue), ElementsAre("Standard"));

    catalogue.load_from(folders, "Audio", "wav", "wav");
    EXPECT_THAT(catalogue.presets, IsEmpty());
}
