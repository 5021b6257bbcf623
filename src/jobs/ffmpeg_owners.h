// Owners of the FFmpeg objects that the jobs open themselves, each released
// with the library's own free function.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

struct CloseFormatInput {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using InputFormatContext = std::unique_ptr<AVFormatContext, CloseFormatInput>;

struct FreePacket {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using PacketOwner = std::unique_ptr<AVPacket, FreePacket>;
