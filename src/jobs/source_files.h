// What the source list needs to know of a file before it lists it: whether
// it may be opened at all, whether FFmpeg reads it, and its playing time.
// Plain functions without Qt; the probe may run on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "jobs/shown_text.h"

// The Duration column's text of a container duration in microseconds:
// "%02d:%02d:%02d" of whole seconds, the hours unbounded ("100:00:00").
// Empty when the duration is unknown (FFmpeg's no-time-stamp marker) or
// negative, which no real file has.
std::string duration_text(int64_t duration_microseconds);

// The open-file dialog's filter in the platform's form: descriptions and
// patterns in turn, each ended by '|', one more '|' at the end. Built afresh
// from the Video and Audio format tables on every call.
std::string add_file_filter();

// Whether path names a regular file on the file system once symbolic links
// are resolved. Nothing is opened: a FIFO, a device or a folder answers false
// without the wait that opening a FIFO for reading would start.
bool is_local_regular_file(const std::string &path);

enum class SourceStatus {
    readable,          // FFmpeg opened it and analysed its streams
    not_regular_file,  // refused before opening: see is_local_regular_file
    cannot_open,       // no demuxer took it, or it could not be read
    cannot_analyse,    // opened, but its streams could not be analysed
};

struct SourceProbe {
    SourceStatus status;
    std::string duration;  // the Duration column's text; empty unless readable with a known duration
    std::string error;     // why it is not readable, FFmpeg's text where there is one
};

// Opens path with FFmpeg (no forced format, no options), analyses its streams
// and closes it again. Refuses anything but a local regular file first, so it
// never blocks on a FIFO or a device. Shares nothing with a running
// conversion; safe on any thread.
SourceProbe probe_source(const std::string &path);

// Whether a dropped file may join the list: FFmpeg opens and analyses it.
inline bool is_supported_media(const SourceProbe &probe)
{
    return probe.status == SourceStatus::readable;
}

// The caption of the warning shown for a dropped file that is not listed.
inline constexpr const char *unsupported_file_caption = SHOWN_TEXT("Messages", "Warning");
