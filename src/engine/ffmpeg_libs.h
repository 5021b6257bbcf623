// The one door to the FFmpeg headers. They carry no C++ guards, so every
// engine source includes them through here, together with the few helpers
// whose C macros do not compile as C++.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avassert.h>
#include <libavutil/avstring.h>
#include <libavutil/bprint.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/eval.h>
#include <libavutil/fifo.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libavutil/timestamp.h>
}

// FFmpeg's text for an error code, or the system's when FFmpeg has none.
std::string error_text(int error);

// A timestamp as a number, or "NOPTS".
std::string timestamp_text(int64_t ts);

// A timestamp in seconds of the given time base, or "NOPTS".
std::string timestamp_time_text(int64_t ts, AVRational time_base);

// The mask of a layout in native order, 0 for any other order.
uint64_t mask_of(const AVChannelLayout &layout);

// Replaces *layout by the native layout of mask, or by "channels channels,
// order unknown" when the mask is 0.
void set_layout(AVChannelLayout *layout, uint64_t mask, int channels);

// A bare class around a table of our own options, so that FFmpeg can
// evaluate flags texts ("+a-b") against it.
AVClass options_class(const AVOption *options);
