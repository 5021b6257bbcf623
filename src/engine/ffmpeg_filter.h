// The filter graph records: every decoded audio or video frame reaches its
// encoder through one of these graphs. All records and their texts belong to
// the filter graph list and are released by engine_cleanup.
#pragma once

#include <cstdint>

#include "engine/ffmpeg_libs.h"

struct FilterGraph;
struct InputStream;
struct OutputStream;

// One input of a graph.
struct InputFilter {
    AVFilterContext *filter;  // the buffer source, created at configuration
    InputStream *source_stream;
    FilterGraph *owner;
    char *name;  // link description; null in simple graphs
    AVMediaType media_type;
    AVFifo *frame_queue;  // of AVFrame *: frames held until the graph can be configured
    int format;           // pixel or sample format; -1 while unknown
    int width;
    int height;
    AVRational sample_aspect_ratio;
    int sample_rate;
    int channels;
    uint64_t channel_layout;  // 0 when unknown
    AVBufferRef *hw_frames;   // from the last frame that set the parameters
    int eof;                  // end of stream has been sent to this input
};

// One output of a graph, with what its encoder wishes to receive.
struct OutputFilter {
    AVFilterContext *filter;      // the buffer sink, created at configuration
    OutputStream *output_stream;  // null in a complex graph until bound
    FilterGraph *owner;
    char *name;                   // link description; null in simple graphs
    AVFilterInOut *pending_link;  // the parsed open output, until bound
    AVMediaType media_type;
    int width;  // 0: no scaling
    int height;
    AVRational frame_rate;
    int format;               // -1: none asked for
    int sample_rate;          // 0: none asked for
    uint64_t channel_layout;  // 0: none asked for
    // What the encoder accepts, set only when nothing was asked for; ended
    // by -1, 0 and 0 respectively.
    int *formats;
    uint64_t *channel_layouts;
    int *sample_rates;
};

struct FilterGraph {
    int index;             // position in the filter graph list at creation
    char *description;     // the -filter_complex text; null for a simple graph
    AVFilterGraph *graph;  // null until configured, and after a failed configuration
    int configured_once;
    InputFilter **inputs;
    int input_count;
    OutputFilter **outputs;
    int output_count;
};

// Creates the graph that leads source to stream (one input, one output) and
// appends it to the filter graph list. Returns 0; allocation failures end the
// run.
int create_simple_graph(InputStream *source, OutputStream *stream);
