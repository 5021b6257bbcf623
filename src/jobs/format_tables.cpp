/*
 * Holds the fixed output-format tables, one per category, each closed by a record whose index is
 * -1. The category texts and the tables are paired by position through tables_by_position.
 * find_format turns a category text and a list position into an entry. formats_of_category counts
 * a table up to its end record and returns those entries as a span.
 */
#include "jobs/format_tables.h"

#include <cstring>

#include "jobs/shown_text.h"

// The order here must match tables_by_position: the text at position i names the table at position
// i.
const char *const category_names[category_count] = {
    SHOWN_TEXT("Formats", "Video"),        SHOWN_TEXT("Formats", "Audio"),
    SHOWN_TEXT("Formats", "Device"),       SHOWN_TEXT("Formats", "Online Video"),
    SHOWN_TEXT("Formats", "HTML5 Embed Video"),
};

// The index field equals the row's position; lookups go by position, and the field only marks the
// end record.
const FormatEntry video_formats[] = {
    {0, "mp4", SHOWN_TEXT("Formats", "MPEG-4 Video Files (*.mp4)"), "mp4"},
    {1, "avi", SHOWN_TEXT("Formats", "AVI Files (*.avi)"), "avi"},
    {2, "flv", SHOWN_TEXT("Formats", "Flash Video (*.flv)"), "flv"},
    {3, "mpg", SHOWN_TEXT("Formats", "MPEG-1/2 Video Files (*.mpg)"), "mpg"},
    {4, "wmv", SHOWN_TEXT("Formats", "Windows Media Files (*.wmv)"), "wmv"},
    {5, "mov", SHOWN_TEXT("Formats", "QuickTime Files (*.mov)"), "mov"},
    {6, "3gp", SHOWN_TEXT("Formats", "3GPP Files (*.3gp)"), "3gp"},
    {7, "swf", SHOWN_TEXT("Formats", "Flash Movie (*.swf)"), "swf"},
    {8, "m2ts", SHOWN_TEXT("Formats", "Blu-ray Video (*.m2ts)"), "m2ts"},
    {9, "rm", SHOWN_TEXT("Formats", "Real Media (*.rm)"), "rm"},
    {10, "mkv", SHOWN_TEXT("Formats", "Matroska Video Files (*.mkv)"), "mkv"},
    {11, "ts", SHOWN_TEXT("Formats", "Transport Steam Format (*.ts)"), "ts"},
    {12, "asf", SHOWN_TEXT("Formats", "Advance Streaming Format (*.asf)"), "asf"},
    {13, "dv", SHOWN_TEXT("Formats", "Digital Video Files (*.dv)"), "dv"},
    {14, "vob", SHOWN_TEXT("Formats", "DVD Video (*.vob)"), "vob"},
    {15, "webm", SHOWN_TEXT("Formats", "WebM Files (*.webm)"), "webm"},
    {16, "ogv", SHOWN_TEXT("Formats", "Ogg Media Files (*.ogv)"), "ogv"},
    {-1, "", "", ""},
};

const FormatEntry audio_formats[] = {
    {0, "mp3", SHOWN_TEXT("Formats", "MP3 Files (*.mp3)"), "mp3"},
    {1, "wav", SHOWN_TEXT("Formats", "WAV Files (*.wav)"), "wav"},
    {2, "aac", SHOWN_TEXT("Formats", "AAC Files (*.aac)"), "aac"},
    {3, "ac3", SHOWN_TEXT("Formats", "AC3 Files (*.ac3)"), "ac3"},
    {4, "m4a", SHOWN_TEXT("Formats", "MPEG-4 Audio Files (*.m4a)"), "m4a"},
    {5, "wma", SHOWN_TEXT("Formats", "Windows Media Files (*.wma)"), "wma"},
    {6, "ogg", SHOWN_TEXT("Formats", "Ogg Vorbis Files (*.ogg)"), "ogg"},
    {7, "mp2", SHOWN_TEXT("Formats", "MP2 Files (*.mp2)"), "mp2"},
    {8, "ra", SHOWN_TEXT("Formats", "Real Audio (*.ra)"), "ra"},
    {9, "mka", SHOWN_TEXT("Formats", "MKA Audio (*.mka)"), "mka"},
    {10, "flac", SHOWN_TEXT("Formats", "FLAC Files (*.flac)"), "flac"},
    {-1, "", "", ""},
};

// Every device and site entry writes an mp4 container; their display names are plain text, not
// SHOWN_TEXT.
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

// Each HTML5 entry names its own container, so the output extension follows the entry.
const FormatEntry html5_formats[] = {
    {0, "html5mp4", SHOWN_TEXT("Formats", "HTML5 MP4 Video (*.mp4)"), "mp4"},
    {1, "html5webm", SHOWN_TEXT("Formats", "HTML5 WebM Video (*.webm)"), "webm"},
    {2, "html5ogv", SHOWN_TEXT("Formats", "HTML5 OGG Video (*.ogv)"), "ogv"},
    {-1, "", "", ""},
};

namespace {

// Indexed by category position, in the order of category_names.
const FormatEntry *const tables_by_position[category_count] = {
    video_formats, audio_formats, device_formats, online_video_formats, html5_formats,
};

// Counts rows up to the index -1 record, so every table must end with one. The span leaves that
// record out.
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
    // A null category or a negative position gives nullptr before any text is compared.
    if (!category || position < 0)
        return nullptr;
    for (int i = 0; i < category_count; ++i) {
        // Compared byte by byte with the stored texts, so a caller must pass the same text.
        if (std::strcmp(category, category_names[i]) != 0)
            continue;
        std::span<const FormatEntry> entries = formats_of_category(i);
        // The end record lies outside the span: audio has 11 entries, so position 11 gives
        // nullptr.
        if (static_cast<size_t>(position) >= entries.size())
            return nullptr;
        return &entries[static_cast<size_t>(position)];
    }
    return nullptr;
}

std::span<const FormatEntry> formats_of_category(int category_position)
{
    // Any position outside 0 to 4 gives an empty span, never an out-of-range table.
    if (category_position < 0 || category_position >= category_count)
        return {};
    return entries_before_end(tables_by_position[category_position]);
}
