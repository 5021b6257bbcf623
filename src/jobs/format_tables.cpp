#include "jobs/format_tables.h"

#include <cstring>

const char *const category_names[category_count] = {
    "Video", "Audio", "Device", "Online Video", "HTML5 Embed Video",
};

const FormatEntry video_formats[] = {
    {0, "mp4", "MPEG-4 Video Files (*.mp4)", "mp4"},
    {1, "avi", "AVI Files (*.avi)", "avi"},
    {2, "flv", "Flash Video (*.flv)", "flv"},
    {3, "mpg", "MPEG-1/2 Video Files (*.mpg)", "mpg"},
    {4, "wmv", "Windows Media Files (*.wmv)", "wmv"},
    {5, "mov", "QuickTime Files (*.mov)", "mov"},
    {6, "3gp", "3GPP Files (*.3gp)", "3gp"},
    {7, "swf", "Flash Movie (*.swf)", "swf"},
    {8, "m2ts", "Blu-ray Video (*.m2ts)", "m2ts"},
    {9, "rm", "Real Media (*.rm)", "rm"},
    {10, "mkv", "Matroska Video Files (*.mkv)", "mkv"},
    {11, "ts", "Transport Steam Format (*.ts)", "ts"},
    {12, "asf", "Advance Streaming Format (*.asf)", "asf"},
    {13, "dv", "Digital Video Files (*.dv)", "dv"},
    {14, "vob", "DVD Video (*.vob)", "vob"},
    {15, "webm", "WebM Files (*.webm)", "webm"},
    {16, "ogv", "Ogg Media Files (*.ogv)", "ogv"},
    {-1, "", "", ""},
};

const FormatEntry audio_formats[] = {
    {0, "mp3", "MP3 Files (*.mp3)", "mp3"},
    {1, "wav", "WAV Files (*.wav)", "wav"},
    {2, "aac", "AAC Files (*.aac)", "aac"},
    {3, "ac3", "AC3 Files (*.ac3)", "ac3"},
    {4, "m4a", "MPEG-4 Audio Files (*.m4a)", "m4a"},
    {5, "wma", "Windows Media Files (*.wma)", "wma"},
    {6, "ogg", "Ogg Vorbis Files (*.ogg)", "ogg"},
    {7, "mp2", "MP2 Files (*.mp2)", "mp2"},
    {8, "ra", "Real Audio (*.ra)", "ra"},
    {9, "mka", "MKA Audio (*.mka)", "mka"},
    {10, "flac", "FLAC Files (*.flac)", "flac"},
    {-1, "", "", ""},
};

const FormatEntry device_formats[] = {
    {0, "iphone", "iPhone", "mp4"},
    {1, "ipad", "iPad", "mp4"},
    {2, "ipod", "iPod", "mp4"},
    {3, "android", "Android", "mp4"},
    {4, "blackberry", "BlackBerry", "mp4"},
    {5, "winphone", "Windows Phone", "mp4"},
    {6, "appletv", "Apple TV", "mp4"},
    {7, "psp", "PSP", "mp4"},
    {8, "ps3", "PS3", "mp4"},
    {9, "xbox", "Xbox", "mp4"},
    {10, "palm", "Palm", "mp4"},
    {11, "zune", "Microsoft Zune", "mp4"},
    {-1, "", "", ""},
};

const FormatEntry online_video_formats[] = {
    {0, "youtube", "YouTube", "mp4"},
    {1, "facebook", "Facebook", "mp4"},
    {2, "twitter", "Twitter", "mp4"},
    {3, "vimeo", "Vimeo", "mp4"},
    {4, "dailymotion", "Dailymotion", "mp4"},
    {5, "flickr", "Flickr", "mp4"},
    {6, "dropbox", "Dropbox", "mp4"},
    {-1, "", "", ""},
};

const FormatEntry html5_formats[] = {
    {0, "html5mp4", "HTML5 MP4 Video (*.mp4)", "mp4"},
    {1, "html5webm", "HTML5 WebM Video (*.webm)", "webm"},
    {2, "html5ogv", "HTML5 OGG Video (*.ogv)", "ogv"},
    {-1, "", "", ""},
};

namespace {

// Indexed by category position, in the order of category_names.
const FormatEntry *const tables_by_position[category_count] = {
    video_formats, audio_formats, device_formats, online_video_formats, html5_formats,
};

std::span<const FormatEntry> entries_before_end(const FormatEntry *table)
{
    size_t count = 0;
    while (table[count].index != -1)
        ++count;
    return {table, count};
}

}  // namespace

const FormatEntry *find_format(const char *category, int position)
{
    if (!category || position < 0)
        return nullptr;
    for (int i = 0; i < category_count; ++i) {
        if (std::strcmp(category, category_names[i]) != 0)
            continue;
        std::span<const FormatEntry> entries = formats_of_category(i);
        if (static_cast<size_t>(position) >= entries.size())
            return nullptr;
        return &entries[static_cast<size_t>(position)];
    }
    return nullptr;
}

std::span<const FormatEntry> formats_of_category(int category_position)
{
    if (category_position < 0 || category_position >= category_count)
        return {};
    return entries_before_end(tables_by_position[category_position]);
}
