// The engine's option vocabulary: the option table, the process-wide settings
// that global options write, the per-file record FileOptions, the last-match
// look-up of per-stream values, the option handlers, and the parsing of an
// argument vector into opened files.
#pragma once

#include "engine/cmdutils.h"

enum SpecifierValueType { TEXT_VALUE, INT_VALUE, INT64_VALUE, DOUBLE_VALUE };

// One -map result. A mapping of a complex graph output carries only its label.
struct StreamMapping {
    int disabled;
    int file_index;
    int stream_index;
    int sync_file_index;
    int sync_stream_index;
    char *link_label;
};

// One -map_channel result; -1 marks a muted channel or "any" output.
struct ChannelMapping {
    int file_index;
    int stream_index;
    int channel_index;
    int output_file_index;
    int output_stream_index;
};

// What one file's option group sets, consumed while that file is opened.
struct FileOptions {
    OptionGroup *group;

    int64_t seek_time;           // -ss, AV_NOPTS_VALUE when unset
    int64_t seek_time_from_end;  // -sseof
    int seek_timestamp;
    char *format_name;

    SpecifierList codec_names;
    SpecifierList channel_counts;
    SpecifierList sample_rates;
    SpecifierList frame_rates;
    SpecifierList frame_sizes;
    SpecifierList pixel_formats;

    int64_t timestamp_offset;
    int loop_count;
    int native_rate;
    int accurate_seek;
    int thread_queue_size;  // stored, never used
    SpecifierList timestamp_scales;
    SpecifierList attachment_dumps;
    SpecifierList hwaccels;
    SpecifierList hwaccel_devices;
    SpecifierList hwaccel_output_formats;
    SpecifierList autorotates;

    StreamMapping *stream_maps;
    int stream_map_count;
    ChannelMapping *channel_maps;
    int channel_map_count;
    int global_metadata_manual;
    int stream_metadata_manual;
    int chapter_metadata_manual;
    const char **attachments;  // the texts belong to the argument vector
    int attachment_count;
    int chapters_input;  // INT_MAX: the first input that has chapters

    int64_t duration;   // -t, INT64_MAX for no limit
    int64_t stop_time;  // -to
    uint64_t size_limit;
    float mux_preload;
    float mux_max_delay;
    int shortest;
    int bitexact;
    int video_disabled;
    int audio_disabled;
    int subtitle_disabled;
    int data_disabled;

    int *stream_ids;
    int stream_id_count;

    SpecifierList metadata;
    SpecifierList max_frames;
    SpecifierList bitstream_filters;
    SpecifierList codec_tags;
    SpecifierList sample_formats;
    SpecifierList quality_scales;
    SpecifierList forced_key_frames;
    SpecifierList force_fps;
    SpecifierList aspect_ratios;
    SpecifierList rc_overrides;
    SpecifierList intra_matrices;
    SpecifierList inter_matrices;
    SpecifierList chroma_intra_matrices;
    SpecifierList top_field_first;
    SpecifierList metadata_maps;
    SpecifierList presets;
    SpecifierList copy_initial_nonkeyframes;
    SpecifierList copy_prior_start;
    SpecifierList filters;
    SpecifierList filter_scripts;
    SpecifierList reinit_filters;
    SpecifierList fix_sub_durations;
    SpecifierList canvas_sizes;
    SpecifierList passes;
    SpecifierList pass_log_prefixes;
    SpecifierList max_muxing_queue_sizes;
    SpecifierList guess_layout_maxes;
    SpecifierList audio_pads;
    SpecifierList discards;
    SpecifierList dispositions;
    SpecifierList programs;
    SpecifierList time_bases;
    SpecifierList encoder_time_bases;
};

struct HardwareDevice;

// The option table, ended by an entry with a null name.
extern const OptionDefinition engine_options[];
extern const int engine_option_count;  // entries before the end entry

// Process-wide settings written by global options; they keep their values for
// the life of the process.
extern int overwrite_outputs;       // -y
extern int never_overwrite;         // -n
extern int ignore_unknown_streams;  // -ignore_unknown
extern int copy_unknown_streams;    // -copy_unknown
extern int do_benchmark;
extern int do_benchmark_all;
extern int stdin_interaction;
extern int dump_packets;
extern int dump_packets_hex;
extern float frame_drop_threshold;
extern int audio_sync_method;  // -async
extern float audio_drift_threshold;
extern int copy_timestamps;  // -copyts
extern int start_at_zero;
extern int copy_time_base;  // -copytb
extern float dts_delta_threshold;
extern float dts_error_threshold;
extern int exit_on_error;  // -xerror
extern int filter_threads;  // -filter_threads; -1 when not given
extern int filter_complex_threads;
extern int print_stats;
extern int debug_timestamps;
extern float max_error_rate;
extern int find_stream_info;
extern int frame_bits_per_raw_sample;
extern int intra_only;
extern int do_deinterlace;
extern int do_psnr;
extern int vstats_version;
extern int qp_histogram;
extern int audio_volume;
extern int input_sync;

// Settings written by handlers.
extern int video_sync_method;  // -1 automatic
extern int abort_on_flags;
extern char *statistics_file_name;
extern char *sdp_file_name;
extern HardwareDevice *filter_device;
extern int input_stream_possible;

void init_file_options(FileOptions *options);
void release_file_options(FileOptions *options);

// The value that applies to stream: the last element whose specifier matches
// it, or null. Warns when more than one matched. option_name is the first
// name of the option's list of writers ("c", "tag", "q", ...).
const SpecifierOption *value_for_stream(const SpecifierList &list, AVFormatContext *format,
                                        AVStream *stream, const char *option_name,
                                        SpecifierValueType type);
// The last value typed with exactly this specifier letter ("v", "a", "s", "d").
const SpecifierOption *value_for_type(const SpecifierList &list, const char *letter);

// Opening one input or output file with its options (a FileOptions).
// Return 0; failures end the run.
int open_input_file(void *file_options, const char *file_name);
int open_output_file(void *file_options, const char *file_name);

// Applies each group of list to a FileOptions of its own and opens its file
// with open_one; word ("input", "output") names the kind in the messages.
// Returns 0 or the first negative error.
using FileOpener = int (*)(void *file_options, const char *file_name);
int open_files_of_kind(OptionGroupList *list, const char *word, FileOpener open_one);

// Splits the vector with the engine's option table, applies the global
// options, installs the signal handlers and opens the inputs, the complex
// graphs and the outputs. Returns 0 or a negative error, logged.
int parse_engine_arguments(int argc, char **argv);

// Option handlers. Each has the OptionHandler signature.
#define ENGINE_HANDLER(name) int name(void *context, const char *key, const char *argument)
ENGINE_HANDLER(print_license_notice);
ENGINE_HANDLER(help_by_topic);
ENGINE_HANDLER(select_stdout_logging);
ENGINE_HANDLER(list_formats);
ENGINE_HANDLER(list_muxers);
ENGINE_HANDLER(list_demuxers);
ENGINE_HANDLER(list_devices);
ENGINE_HANDLER(list_codec_descriptors);
ENGINE_HANDLER(list_decoders);
ENGINE_HANDLER(list_encoders);
ENGINE_HANDLER(list_bitstream_filters);
ENGINE_HANDLER(list_protocols);
ENGINE_HANDLER(list_filters);
ENGINE_HANDLER(list_pixel_formats);
ENGINE_HANDLER(list_channel_layouts);
ENGINE_HANDLER(list_sample_formats);
ENGINE_HANDLER(list_color_names);
ENGINE_HANDLER(list_hardware_methods);

ENGINE_HANDLER(opt_codec_alias);      // acodec, vcodec, scodec, dcodec
ENGINE_HANDLER(opt_frames_alias);     // aframes, vframes, dframes
ENGINE_HANDLER(opt_filter_alias);     // af, vf
ENGINE_HANDLER(opt_audio_qscale);     // aq
ENGINE_HANDLER(opt_type_suffix_alias);// atag, vtag, stag, absf, vbsf
ENGINE_HANDLER(opt_qscale);
ENGINE_HANDLER(opt_bitrate);          // ab, b
ENGINE_HANDLER(opt_profile);
ENGINE_HANDLER(opt_timecode);
ENGINE_HANDLER(opt_channel_layout);
ENGINE_HANDLER(opt_video_channel);    // vc
ENGINE_HANDLER(opt_video_standard);   // tvstd
ENGINE_HANDLER(opt_removed_sameq);    // sameq, same_quant
ENGINE_HANDLER(opt_recording_timestamp);
ENGINE_HANDLER(opt_attach);
ENGINE_HANDLER(opt_streamid);
ENGINE_HANDLER(opt_vstats);
ENGINE_HANDLER(opt_vstats_file);
ENGINE_HANDLER(opt_sdp_file);
ENGINE_HANDLER(opt_vsync);
ENGINE_HANDLER(opt_abort_on);
ENGINE_HANDLER(opt_progress);
ENGINE_HANDLER(opt_filter_complex);   // filter_complex, lavfi
ENGINE_HANDLER(opt_filter_complex_script);
ENGINE_HANDLER(opt_init_hw_device);
ENGINE_HANDLER(opt_filter_hw_device);
ENGINE_HANDLER(opt_preset);           // apre, vpre, spre, fpre
ENGINE_HANDLER(opt_target);
ENGINE_HANDLER(opt_map);
ENGINE_HANDLER(opt_map_channel);

// The option table's help, by groups ("long" and "full" show more).
void show_default_help(const char *topic);
