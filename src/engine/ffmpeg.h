// The engine's entry, its run state and records, the host bridge and the
// end-of-run release.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/ffmpeg_filter.h"
#include "engine/ffmpeg_opt.h"

// Records of the run. Each is created zero-filled; the stages that fill them
// own the fields they name.

// Bits of InputStream::decode_demand.
enum : int {
    DECODE_FOR_OUTPUT = 1,  // feeds an output stream
    DECODE_FOR_FILTER = 2,  // feeds a filter graph
};

// InputStream::hwaccel_kind.
enum HwaccelKind : int { HWACCEL_NONE = 0, HWACCEL_AUTO = 1, HWACCEL_DEVICE_TYPE = 2 };

struct InputStream {
    int file_index;
    AVStream *stream;
    int no_output_yet;     // no output stream or graph takes it yet
    int user_set_discard;  // AVDiscard the user asked for: none, or all when disabled
    int decode_demand;     // DECODE_FOR_* bits
    const AVCodec *decoder;  // null when FFmpeg has none for the stream
    AVCodecContext *decoder_context;
    AVDictionary *decoder_options;  // the codec options that apply to this stream
    double timestamp_scale;
    int autorotate;
    int reinit_filters;  // -1: the default rule
    int64_t min_pts;
    int64_t max_pts;
    int64_t sample_count;
    int64_t filter_rescale_last;
    AVRational forced_frame_rate;  // video: -r on the input; 0/0 when none
    int top_field_first;           // video: -1 automatic
    int hwaccel_kind;
    AVHWDeviceType hwaccel_device_type;  // with HWACCEL_DEVICE_TYPE
    char *hwaccel_device;
    AVPixelFormat hwaccel_output_format;
    AVPixelFormat hwaccel_pixel_format;
    int guess_layout_max;  // audio: most channels whose layout may be guessed
    int fix_sub_duration;
    InputFilter **filter_inputs;  // the graph inputs it feeds; owned by the graphs
    int filter_input_count;
    // Copies a decoded hardware frame into hwaccel_output_format, in place;
    // null until the pixel format negotiation picks a hardware format.
    int (*retrieve_frame)(AVCodecContext *decoder_context, AVFrame *frame);
    // Statistics.
    uint64_t bytes_read;
    uint64_t packets_read;
    uint64_t frames_decoded;
    uint64_t samples_decoded;
    // Zero-size packets of a decoded audio stream dropped on reading; once
    // there is one, the stream is timed by its samples (see read_input).
    uint64_t empty_packets;
    // Reading and decoding state. Times in microseconds; AV_NOPTS_VALUE: none.
    int64_t rate_start;  // relative clock when -re began
    int64_t decode_time;
    int64_t next_decode_time;
    int64_t presentation_time;
    int64_t next_presentation_time;
    int first_seen;      // the first packet has been processed
    int wrap_corrected;  // the timestamp wrap correction is done
    int decoding_failed;  // the last decoding call failed
    int has_output;       // the decoder has produced a frame
    int decoded_format;   // format of the last decoded video frame
    int64_t forced_rate_counter;  // frame number used as timestamp with a forced input rate
    AVFifo *drain_decode_times;   // of int64_t, stream time base: queued while a video decoder drains
    AVFrame *decoder_output_frame;  // allocated on first use
    AVFrame *graph_input_frame;     // allocated on first use
    // Held back by -fix_sub_duration, with its decoder outcome.
    AVSubtitle previous_subtitle;
    int previous_subtitle_output;
    int previous_subtitle_result;
    // Subtitle-to-video canvas (sized by the filter graph set-up).
    AVFrame *canvas_frame;  // null: the stream draws no canvas
    int canvas_width;
    int canvas_height;
    int64_t canvas_last_time;  // stream time base: the last pushed canvas
    int64_t canvas_end_time;   // stream time base: end of the shown subtitle
    int canvas_initialize;     // draw the canvas at the next heartbeat
    AVFifo *canvas_queue;      // of AVSubtitle *: waiting for the canvas; null until needed
};

struct InputFile {
    AVFormatContext *context;
    int stream_base;  // index of its first stream in the input stream list
    int stream_count;  // streams after probing; later ones are ignored
    int loop_count;
    int64_t loop_duration;
    AVRational loop_duration_time_base;
    int64_t user_timestamp_offset;     // -itsoffset, microseconds
    int64_t applied_timestamp_offset;  // added to every timestamp read, microseconds
    int64_t start_time;      // the effective -ss, or AV_NOPTS_VALUE
    int64_t recording_time;  // INT64_MAX: no limit
    int native_rate;
    int accurate_seek;
    // Reading state.
    int at_end;
    int try_again;  // the last read returned AVERROR(EAGAIN)
    int64_t last_time;
    int warned_streams;  // new streams below this index were reported already
};

struct OutputStream {
    int file_index;
    int index;  // within its output file
    AVStream *stream;
    int source_index;  // in the input stream list; -1 for attachments and graph outputs
    InputStream *sync_stream;
    const AVCodec *encoder;  // null when copied
    AVCodecContext *encoder_context;
    AVCodecParameters *reference_parameters;
    int needs_encoding;
    int stream_copy;
    int finished;
    AVDictionary *encoder_options;  // the codec options that apply to this stream
    AVRational encoder_time_base;   // 0/0: none asked for
    int64_t max_frames;
    int copy_prior_start;
    AVBSFContext **bitstream_filter_contexts;
    int bitstream_filter_count;
    char *disposition;
    int pending_packets_limit;  // bytes: packets times the size of one packet record
    AVDictionary *scaler_options_copy;
    AVDictionary *resampler_options_copy;
    AVDictionary *resample_options_copy;
    int64_t last_muxed_decode_time;  // stream time base; AV_NOPTS_VALUE before the first
    int64_t forced_key_frame_reference;
    AVFifo *pending_packets;  // of AVPacket *, waiting for the header
    // Video.
    AVRational frame_rate;
    AVRational frame_aspect_ratio;
    int keep_pixel_format;
    char *forced_key_frames;
    int force_fps;
    int top_field_first;
    char *log_file_prefix;
    FILE *pass_log_file;
    int copy_initial_nonkeyframes;  // video and subtitles, when copied
    // Video and audio.
    char *filter_option;         // -filter, -vf, -af
    char *filter_script_option;  // -filter_script
    char *filter_text;           // the description to build, when encoded
    // Audio.
    char *audio_pad;
    int *channel_map;  // input channel per output channel; -1 mutes
    int channel_map_count;
    char *attachment_name;  // attachments: the attached file
    int rotation_overridden;  // a "rotate" metadata entry replaces the input's rotation
    double rotation_override;
    OutputFilter *graph_output;  // the graph output that feeds it; owned by the graph
    int frame_count;  // video frames output, or packets counted for other streams
    int previous_frame_dropped;
    // Of the last video packet, from the encoder's quality side data.
    int quality;                  // lambda; -1 when unknown
    AVPictureType picture_type;   // AV_PICTURE_TYPE_NONE when unknown
    int64_t error_sums[4];        // per plane, for PSNR; -1 when unknown
    // Statistics.
    uint64_t bytes_written;
    uint64_t packets_written;
    uint64_t frames_encoded;
    uint64_t samples_encoded;
    // Encoding and muxing state.
    int initialized;       // the encoder is open (or the copy prepared)
    int all_inputs_ended;  // no input of its graph can deliver more
    int unavailable;       // its input is in try-again state
    AVRational mux_time_base;  // of the packets handed to route_packet
    int64_t sync_time;     // encoder time base: the next output timestamp; only grows
    AVFrame *last_frame;   // the last frame given to the encoder, kept for duplication
    int recent_copy_counts[3];  // copies of the previous frame for the last three frames, newest first
    int constant_rate;     // the effective sync method is cfr or vscfr
    int64_t *forced_key_times;  // encoder time base, ascending
    int forced_key_count;
    int forced_key_index;  // the next one due
    AVExpr *forced_key_expression;
    double forced_key_variables[5];  // n, n_forced, prev_forced_n, prev_forced_t, t
    AVFrame *sink_frame;   // reused to take frames out of the filter sink
    int encoder_failed;    // failed to open, or failed while being drained: not asked again
};

struct OutputFile {
    AVFormatContext *context;
    AVDictionary *options;  // format options for the header, with "preload"
    int stream_base;  // index of its first stream in the output stream list
    int64_t recording_time;  // INT64_MAX: no limit
    int64_t start_time;      // AV_NOPTS_VALUE when none
    uint64_t size_limit;     // UINT64_MAX: no limit
    int shortest;
    int header_written;
};

// Appends a zero-filled record to a list of records and returns it. Memory
// running out ends the run, with the list as it was.
template <typename T>
T *append_record(T ***list, int *count)
{
    *list = grow_array(*list, count, *count + 1);
    auto *record = static_cast<T *>(av_mallocz(sizeof(T)));
    if (!record) {
        --*count;
        exit_engine(1);
    }
    (*list)[*count - 1] = record;
    return record;
}

// Run state: reset at the start of every run, released at its end.
extern InputFile **input_files;
extern int input_file_count;
extern InputStream **input_streams;
extern int input_stream_count;
extern OutputFile **output_files;
extern int output_file_count;
extern OutputStream **output_streams;
extern int output_stream_count;
extern FilterGraph **filter_graphs;
extern int filter_graph_count;
extern int step_count;
extern int frames_duplicated;
extern int frames_dropped;
extern unsigned duplicate_warning_limit;
extern AVIOContext *progress_sink;
extern uint8_t *subtitle_encode_buffer;

// Given by the host on every run.
extern int packet_total;
extern uint64_t audio_channel_layout;
// The hooks of the run in progress; an empty record between runs.
extern const EngineRunHooks *run_hooks;

// Set while a run goes on, cleared when the next begins.
extern volatile int last_signal;   // the last signal received
extern volatile int signal_count;  // signals received
extern int write_failed;           // a packet could not be written
extern int setup_done;             // the transcode set-up has finished

// Releases everything the run holds.
void engine_cleanup();

// The interrupt check given to every format context the engine opens.
int decode_interrupt_check(void *opaque);
extern const AVIOInterruptCB interrupt_callback;

// Installs the engine's signal handlers, unless the host keeps its signals.
void install_signal_handlers();

// The host's settings (set_engine_host).
const EngineHostSettings &engine_host();
// Whether the run may use standard input: -stdin is on and the host has a
// terminal.
bool terminal_interaction();
// Whether the host's stop token of the run in progress is set.
bool engine_stop_requested();

// Reports the rising percent of step_count against packet_total to the run's
// progress hook; returns the percent now reported (or last_posted when
// nothing was).
int post_progress(int last_posted);

// The -vstats statistics file, opened on first use within a run.
extern FILE *statistics_file;

// The conversion stages behind run_engine.
int transcode_setup();
int needs_more_output();
int conversion_step();
void write_status_report(int is_last, int64_t start_time, int64_t current_time);
// The end sequence after the main loop; 0, or why the output is not a
// complete file.
int drain_at_end(int64_t start_time);
// Pulls every filtered frame the sinks hold and encodes it (flushing: the
// graphs have ended). Returns 0 or AVERROR(ENOMEM).
int drain_filters(int flushing);
// Draws subtitle (null: none) onto the stream's canvas and pushes the canvas
// into the stream's graph inputs.
void canvas_update(InputStream *stream, int64_t heartbeat_time, AVSubtitle *subtitle);

// ---------------------------------------------------------------------------
// Opening files and creating their streams. Every function here ends the run
// through exit_engine after its fatal messages.

// "-t" and "-to" of one file: keeps -t when both are given and turns -to into
// a duration from -ss.
void apply_stop_time(FileOptions *options);

// A codec tag given as a number in any base, or else as up to four
// characters read little-endian.
uint32_t parse_codec_tag(const char *text);

// The codec named name, of type, as an encoder or a decoder: by name first,
// then by descriptor.
const AVCodec *find_codec_or_exit(const char *name, AVMediaType type, bool encoder);
// The decoder the options name for stream (forcing the stream's codec id to
// it), else FFmpeg's decoder for the stream's codec, which may be null.
const AVCodec *select_decoder(FileOptions *options, AVFormatContext *context, AVStream *stream);
// Appends one InputStream per stream of context.
void create_input_streams(FileOptions *options, AVFormatContext *context);
// Writes the attachment data of stream to file_name ("": its "filename" tag).
void write_attachment_file(AVStream *stream, const char *file_name);
// Gives the decoder context of an audio stream FFmpeg's default layout for
// its channel count when it has none. Returns whether it has a layout now.
bool guess_channel_layout(InputStream *stream);
// Reports codec options of a file's group that no stream took: a fatal
// error for options of the wrong direction, a warning for the others.
void check_unused_codec_options(AVDictionary *group_options, AVDictionary *const *used,
                                int used_count, bool output, int file_index,
                                const char *file_name);

// Returns when file_name may be written; otherwise ends the run.
void check_output_overwrite(const char *file_name);

// A metadata specifier: 'g' (global), 's' (streams matching
// stream_specifier), 'c' or 'p' (chapter or program index).
struct MetadataSpecifier {
    char type;
    int index;
    const char *stream_specifier;  // points into the parsed text
};
MetadataSpecifier parse_metadata_spec(const char *text);
// Copies metadata from input (null: only turn the automatic copies off).
void copy_metadata_map(const char *output_specifier, const char *input_specifier, AVFormatContext *output,
                       AVFormatContext *input, FileOptions *options);
// Returns 0, or AVERROR(ENOMEM).
int copy_chapters(InputFile *input, OutputFile *output, bool copy_metadata);

// Creates a stream of type in the output file being opened, fed by the input
// stream at source_index (-1: none).
OutputStream *create_output_stream(FileOptions *options, AVFormatContext *context, AVMediaType type,
                                   int source_index);
OutputStream *create_video_stream(FileOptions *options, AVFormatContext *context, int source_index);
OutputStream *create_audio_stream(FileOptions *options, AVFormatContext *context, int source_index);
OutputStream *create_subtitle_stream(FileOptions *options, AVFormatContext *context,
                                     int source_index);
// Returns 0 or AVERROR_ENCODER_NOT_FOUND.
int select_encoder(FileOptions *options, AVFormatContext *context, OutputStream *stream);
// Creates the stream that the complex graph output feeds.
OutputStream *bind_graph_output(OutputFilter *output, FileOptions *options, AVFormatContext *context);
// The filter description of an encoded stream; null when a script cannot be read.
char *stream_filter_text(OutputStream *stream);
// The whole file as a zero-terminated text (av_free it); null when it cannot
// be read.
char *read_text_file(const char *file_name);
// Reads 64 comma-separated coefficients into table.
void parse_matrix(uint16_t *table, const char *text);
