/*
 * Builds the open-file dialog's filter text from the format tables, and checks a chosen source
 * before it is added. The source must be a regular file that FFmpeg can open and analyse, and its
 * duration is given as hh:mm:ss. probe_source opens the file, then hands the opened context to
 * probe_duration, which analyses it.
 */
#include "jobs/source_files.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <span>

#include "ffmpeg_owners/ffmpeg_owners.h"
#include "jobs/format_tables.h"

namespace {

// Extensions the open-file dialog offers beyond the format tables' own, in
// the dialog's order; "m4v" is in it twice.
const char *const extra_source_extensions[] = {
    "ogm",  "rmvb", "mts",  "mpe",   "mpeg", "mpeg2", "dat",    "f4v", "3g2", "3gp2", "3gpp",
    "3gpp2", "m4v", "div",  "divx",  "m4a",  "m4b",   "qt",     "mxf", "ogv", "h264", "wtv",
    "tp",   "trp",  "m2t",  "vro",   "flc",  "fli",   "dvr-ms", "nsv", "avs", "mpv",  "tod",
    "mod",  "dif",  "mjpg", "mjpeg", "m4v",  "m4r",   "m4p",    "aa",  "aax", "amr",  "ape",
};

constexpr int video_category = 0;
constexpr int audio_category = 1;

std::string ffmpeg_error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Joins *.ext patterns with ';'. With first_too, a ';' also goes before the first pattern, so the
// list can follow others. For example, containers "mp4" and "avi" with first_too false give
// "*.mp4;*.avi".
void append_extensions(std::string &filter, std::span<const FormatEntry> formats, bool first_too)
{
    for (const FormatEntry &format : formats) {
        if (first_too || &format != &formats.front())
            filter += ';';
        filter += "*.";
        filter += format.container_name;
    }
}

// Each format becomes its own entry, led by '|', pairing its display name with a single pattern,
// as in "|Name | *.mp4".
void append_format_filters(std::string &filter, std::span<const FormatEntry> formats)
{
    for (const FormatEntry &format : formats) {
        filter += '|';
        filter += format.display_name;
        filter += " | *.";
        filter += format.container_name;
    }
}

// Analyses the streams of an opened input and reads its duration.
SourceProbe probe_duration(InputContextOwner context)
{
    // A failure here is reported as cannot_analyse, separate from cannot_open, with FFmpeg's error
    // text.
    const int error = avformat_find_stream_info(context.get(), nullptr);
    if (error < 0)
        return {SourceStatus::cannot_analyse, "", ffmpeg_error_text(error)};
    return {SourceStatus::readable, duration_text(context->duration), ""};
}

}  // namespace

std::string duration_text(int64_t duration_microseconds)
{
    // An unknown duration (AV_NOPTS_VALUE) or a negative one gives an empty text instead of a
    // time.
    if (duration_microseconds == AV_NOPTS_VALUE || duration_microseconds < 0)
        return "";
    // Fractions of a second are dropped and hours are not wrapped. For example, 3725600000 µs is
    // 3725 s, which gives "01:02:05".
    const int64_t seconds = duration_microseconds / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02d:%02d", seconds / 3600,
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return text;
}

std::string add_file_filter()
{
    const std::span<const FormatEntry> video = formats_of_category(video_category);
    const std::span<const FormatEntry> audio = formats_of_category(audio_category);

    // The all-files entry comes first, then one entry per format, with the two extra source types
    // placed between the video and audio formats.
    std::string filter = SHOWN_TEXT("Formats", "All Supported Files");
    filter += " | ";
    append_extensions(filter, video, false);
    for (const char *extension : extra_source_extensions) {
        filter += ";*.";
        filter += extension;
    }
    append_extensions(filter, audio, true);

    append_format_filters(filter, video);
    filter += "|";
    filter += SHOWN_TEXT("Formats", "Real Media (*.rmvb)");
    filter += " | *.rmvb|";
    filter += SHOWN_TEXT("Formats", "AVCHD Files (*.mts)");
    filter += " | *.mts";
    append_format_filters(filter, audio);
    filter += "||";
    return filter;
}

bool is_local_regular_file(const std::string &path)
{
    struct stat status;
    // stat follows links, so a link to a regular file is accepted. An empty path is refused before
    // stat is called.
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

SourceProbe probe_source(const std::string &path)
{
    if (!is_local_regular_file(path))
        return {SourceStatus::not_regular_file, "", "not a regular file"};

    // The protocol prefix keeps a name such as "concat:x" from being taken
    // for anything but the file that was just checked.
    AVFormatContext *opened = nullptr;
    const int error = avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, nullptr);
    if (error < 0)
        return {SourceStatus::cannot_open, "", ffmpeg_error_text(error)};
    return probe_duration(InputContextOwner(opened));
}

