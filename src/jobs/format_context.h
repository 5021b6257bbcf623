// The owner of an input format context that the jobs open themselves.
#pragma once

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

struct CloseFormatInput {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};

// Closed with avformat_close_input when it goes.
using InputFormatContext = std::unique_ptr<AVFormatContext, CloseFormatInput>;
