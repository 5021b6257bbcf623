// The filter graph records and their operations: every decoded
// audio or video frame reaches its encoder through one of these graphs. All
// records and their texts belong to the filter graph list and are released
// by engine_cleanup.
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
    AVMediaType media_type;  // video, audio, or subtitle for a subtitle stream on a video input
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
    int configured_once;   // set by the first successful configuration, never cleared
    InputFilter **inputs;  // in the order of the description's open inputs
    int input_count;
    OutputFilter **outputs;  // in the order of the description's open outputs
    int output_count;
};

// A graph is simple exactly when it has no description of its own.
inline bool graph_is_simple(const FilterGraph *graph)
{
    return !graph->description;
}

// Creates the graph that leads source to stream (one input, one output) and
// appends it to the filter graph list. Returns 0; allocation failures end the
// run.
int create_simple_graph(InputStream *source, OutputStream *stream);

// Learns the open inputs and outputs of every -filter_complex graph, binds
// each input to an input stream and keeps each output pending until an
// output stream takes it. Returns 0, or the negative error of a description
// that does not parse; binding errors end the run.
int create_complex_graphs();

// Ends the run ("Filter %s has an unconnected output") when an output of a
// graph feeds no output stream. Returns 0.
int check_graph_outputs();

// (Re)builds graph: the user's description between the source chains of its
// inputs and the sink chains of its outputs; then feeds it what its inputs
// queued. Returns 0 or a negative AVERROR code, leaving the graph
// unconfigured (graph->graph null) on failure.
int configure_graph(FilterGraph *graph);

// True when no audio or video input of graph still has an unknown format.
bool inputs_all_known(const FilterGraph *graph);

// Feeds frame to input, rebuilding the graph first when the frame's
// parameters differ from the input's, or queueing the frame while another
// input of the graph does not know its format yet. On success the frame's
// reference has moved into the graph or the queue (the frame is left
// blank). Returns 0 or a negative AVERROR code; AVERROR_EOF when the input
// takes no more frames.
int send_frame_to_graph(InputFilter *input, AVFrame *frame);

// Feeds a decoded frame to every graph input of stream: a new reference to
// all but the last, the frame's own reference to the last (the frame is
// left blank). Returns 0 or a negative AVERROR code.
int send_frame_to_filters(InputStream *stream, AVFrame *frame);

// Marks end of stream on every graph input of stream, at the stream's
// presentation time. Returns 0 or a negative AVERROR code;
// AVERROR_INVALIDDATA when an unconfigured input's format cannot be known.
int send_eof_to_filters(InputStream *stream);

// Copies the frame's format, size, aspect ratio, rate and channels into
// input, with a new reference to its hardware frames context. Returns 0 or
// AVERROR(ENOMEM).
int parameters_from_frame(InputFilter *input, const AVFrame *frame);

// For an input whose graph never received a frame: takes format, rates,
// channels, size and aspect ratio from its stream's codec parameters.
void parameters_from_stream(InputFilter *input);

// A new text (av_free it): the name of the filter's kind ("overlay"),
// followed by ":" and the pad's name when the filter has more than one pad on
// that side ("overlay:main"). Memory running out ends the run.
char *describe_link(AVFilterContext *context, int pad, bool output);

// Prepares the subtitle-to-video canvas of a subtitle stream that feeds the
// video input: its size, the input's size and format, the canvas frame.
// Returns 0 or AVERROR(ENOMEM).
int prepare_canvas(InputStream *stream, InputFilter *input);

// The pixel format that encoder gives for wanted: wanted itself when the
// encoder takes it or lists no formats, else FFmpeg's best of its list (with
// a warning). encoder_context may be null; with it, its standard compliance
// replaces the MJPEG and lossless JPEG lists.
AVPixelFormat best_pixel_format(const AVCodecContext *encoder_context, const AVCodec *encoder,
                                AVPixelFormat wanted);
