// What a job needs to know of its source, read in one pass before the
// engine runs: the streams as the engine will pick them, the shape of the
// picture, the sound's channels, the tags' whereabouts, the cover, the
// chapters, the source's length and its packet count.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

struct SourceStream {
    int index = -1;  // in the source file
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool picture = false;     // an attached picture: cover art, not a film
    bool is_default = false;  // marked as the default of its type
    bool tagged = false;      // holds any of the tags a listener reads (title, artist, ...)
    // Video.
    int width = 0;  // coded
    int height = 0;
    AVRational sample_aspect{0, 1};  // 0/1: unknown, taken as square
    // How many quarter turns clockwise the display matrix gives the picture
    // (0 to 3). A matrix turning by another angle counts as none.
    int quarter_turns = 0;
    AVRational frame_rate{0, 1};  // average; 0/1 when unknown
    // Audio.
    int channels = 0;
    int sample_rate = 0;
    // From when to when the stream's packets run, by their time stamps, in
    // microseconds; AV_NOPTS_VALUE when no packet has one. Pictures keep none.
    int64_t start = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    // The forward jumps of its time stamps in a container that allows them
    // (MPEG-TS, Ogg): gaps of more than 10 s, which the engine closes.
    int64_t jumps = 0;
};

struct SourceChapter {
    int64_t start = 0;  // microseconds
    std::string title;
};

struct SourceMedia {
    int packets = -1;  // of every stream; -1 when the file cannot be read
    int64_t duration = AV_NOPTS_VALUE;  // microseconds, as the container gives it
    bool tagged = false;  // the file's own tags hold any a listener reads
    std::string creation_time;  // the file's "creation_time" tag; empty: none
    std::vector<SourceChapter> chapters;
    std::vector<SourceStream> streams;
    // The first attached picture's bytes, as the file holds them.
    std::string picture_data;

    // The stream the engine picks when it picks a video stream by itself:
    // the largest picture, default streams first, and a cover only when
    // there is nothing else. Null when there is no video at all.
    const SourceStream *video() const;
    // The film: as video(), but never a cover. Null when there is none.
    const SourceStream *film() const;
    // The audio stream the engine picks: the most channels, default streams first.
    const SourceStream *audio() const;
    // The first attached picture; null when there is none.
    const SourceStream *cover() const;
    // How long the given streams last together by their packets, in
    // microseconds, the jumps the engine closes left out; AV_NOPTS_VALUE
    // when none of them has a time stamp. Null streams are left out.
    static int64_t span(std::initializer_list<const SourceStream *> streams);
};

// Opens path once with FFmpeg, analyses its streams and reads every packet.
// packets stays -1 when the file cannot be opened or analysed, or when *stop
// turns true before the reading is over. Safe on any thread.
SourceMedia probe_source_media(const char *path, const std::atomic<bool> *stop = nullptr);
