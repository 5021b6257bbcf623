/*
 * Thin C++ helpers over FFmpeg's C calls: each text helper fills a zeroed stack buffer through the
 * C function and returns it as a std::string, so no buffer outlives the call. The layout helpers
 * move between a native channel mask and an AVChannelLayout, and options_class returns by value an
 * AVClass built around a caller's option table.
 */
#include "engine/ffmpeg_libs.h"

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, error);
    return text;
}

std::string timestamp_text(int64_t ts)
{
    char text[AV_TS_MAX_STRING_SIZE] = {};
    av_ts_make_string(text, ts);
    return text;
}

std::string timestamp_time_text(int64_t ts, AVRational time_base)
{
    char text[AV_TS_MAX_STRING_SIZE] = {};
    av_ts_make_time_string(text, ts, &time_base);
    return text;
}

uint64_t mask_of(const AVChannelLayout &layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

void set_layout(AVChannelLayout *layout, uint64_t mask, int channels)
{
    // The old layout is uninitialised first so any map it held is released; when the mask is 0 or
    // from_mask fails, the layout keeps only the channel count with unspecified order.
    av_channel_layout_uninit(layout);
    if (mask != 0 && av_channel_layout_from_mask(layout, mask) == 0)
        return;
    layout->order = AV_CHANNEL_ORDER_UNSPEC;
    layout->nb_channels = channels;
}

AVClass options_class(const AVOption *options)
{
    return AVClass{
        .class_name = "",
        .item_name = av_default_item_name,
        .option = options,
        .version = LIBAVUTIL_VERSION_INT,
        .log_level_offset_offset = 0,
        .parent_log_context_offset = 0,
        .category = AV_CLASS_CATEGORY_NA,
        .get_category = nullptr,
        .query_ranges = nullptr,
        .child_next = nullptr,
        .child_class_iterate = nullptr,
    };
}
