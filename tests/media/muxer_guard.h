// Closes and frees an output context however the writing of a clip ends.
#pragma once

#include "ffmpeg_headers.h"

struct Muxer {
    AVFormatContext *context = nullptr;
    Muxer() = default;
    Muxer(const Muxer &) = delete;
    Muxer &operator=(const Muxer &) = delete;
    ~Muxer()
    {
        if (!context)
            return;
        if (!(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
