// The engine's option table, its process-wide settings, FileOptions, the
// per-stream value look-up, and the parsing of an argument vector into
// opened files.
#include "engine/ffmpeg_opt.h"

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstring>

#include "engine/ffmpeg.h"

// Turns the engine's command line into opened input and output files, and holds the process-wide
// settings that some options write directly. engine_options maps each option name to one of three
// kinds of target: a global variable here, a handler function, or a byte offset into FileOptions
// that applies to whichever per-file instance is being filled. parse_engine_arguments drives the
// work. It splits the vector with that table, applies the global group, opens every input group,
// creates the complex graphs, then opens every output group. Each file group gets its own
// FileOptions, which FileOptionsScope initializes and releases around the open. value_for_stream
// and value_for_type read the per-stream lists, and for duplicates the last matching entry wins.
int overwrite_outputs;
int never_overwrite;
int ignore_unknown_streams;
int copy_unknown_streams;
int do_benchmark;
int do_benchmark_all;
// Starts enabled, unlike most flags here, so the boolean "stdin" option is the way to turn it off.
int stdin_interaction = 1;
int dump_packets;
int dump_packets_hex;
float frame_drop_threshold;
int audio_sync_method;
float audio_drift_threshold = 0.1f;
int copy_timestamps;
int start_at_zero;
int copy_time_base = -1;
float dts_delta_threshold = 10;
// 3600 * 30 gives 108000, stored as a float.
float dts_error_threshold = 3600 * 30;
int exit_on_error;
int filter_threads = -1;
int filter_complex_threads;
int print_stats = -1;
int debug_timestamps;
// 2.0f / 3 is about 0.667, within the 0.0 to 1.0 range that the max_error_rate help text
// describes.
float max_error_rate = 2.0f / 3;
int find_stream_info = 1;
int frame_bits_per_raw_sample;
int intra_only;
int do_deinterlace;
int do_psnr;
int vstats_version = 2;
int qp_histogram;
// The default of 256 is the "normal" level named in the vol option's help text.
int audio_volume = 256;
int input_sync;

// No variable entry in the table writes this directly; the "vsync" entry goes through the
// opt_vsync handler.
int video_sync_method = -1;
int abort_on_flags;
char *statistics_file_name;
char *sdp_file_name;
HardwareDevice *filter_device;
int input_stream_possible;

namespace {

// Short aliases for the option flag bits, so each table row fits on a line. FIELD and STREAM mark
// FIELD_OPTION entries, and release_file_options later tests the real names IN_FILE_OPTIONS and
// PER_STREAM to decide what to free.
constexpr int ARG = HAS_ARGUMENT, BOOL = IS_BOOLEAN, EXPERT = IS_EXPERT, TEXT = IS_STRING,
              VIDEO = FOR_VIDEO, AUDIO = FOR_AUDIO, INT = IS_INT, FLOAT = IS_FLOAT,
              SUBTITLE = FOR_SUBTITLE, INT64 = IS_INT64, EXITS = EXITS_AFTER, DATA = FOR_DATA,
              FILE_HANDLER = PER_FILE, FIELD = IN_FILE_OPTIONS, STREAM = PER_STREAM, TIME = IS_TIME,
              DOUBLE = IS_DOUBLE, IN = FOR_INPUT, OUT = FOR_OUTPUT;

// Builds an entry whose target is the address of a global, with no handler and offset 0. Fields
// are in order: name, flags, target pointer, handler, offset, help, argument name.
constexpr OptionDefinition variable(const char *name, int flags, void *target, const char *help,
                                    const char *argument_name = nullptr)
{
    return {name, flags, target, nullptr, 0, help, argument_name};
}

// Builds an entry that calls a handler function instead of writing a variable, so its target
// pointer is null and its offset is 0.
constexpr OptionDefinition handler(const char *name, int flags, OptionHandler target,
                                   const char *help, const char *argument_name = nullptr)
{
    return {name, flags, nullptr, target, 0, help, argument_name};
}

// Stores the field's byte offset inside FileOptions rather than an address, so one constant table
// can fill every FileOptions instance made per file group. Every use passes exactly one trailing
// argument, the argument name, which may be nullptr or "".
#define FIELD_OPTION(name, flags, field, help, ...) \
    OptionDefinition{name, flags, nullptr, nullptr, offsetof(FileOptions, field), help, __VA_ARGS__}

}  // namespace

// Several names share one target: h, ?, help and -help all call help_by_topic, and c and codec
// both write codec_names. The table ends with the empty {} entry, whose null name stops the walk
// in release_file_options and which engine_option_count leaves out.
const OptionDefinition engine_options[] = {
    handler("L", EXITS, print_license_notice, "show license"),
    handler("h", EXITS, help_by_topic, "show help", "topic"),
    handler("?", EXITS, help_by_topic, "show help", "topic"),
    handler("help", EXITS, help_by_topic, "show help", "topic"),
    handler("-help", EXITS, help_by_topic, "show help", "topic"),
    handler("version", EXITS, select_stdout_logging, "show version"),
    handler("buildconf", EXITS, select_stdout_logging, "show build configuration"),
    handler("formats", EXITS, list_formats, "show available formats"),
    handler("muxers", EXITS, list_muxers, "show available muxers"),
    handler("demuxers", EXITS, list_demuxers, "show available demuxers"),
    handler("devices", EXITS, list_devices, "show available devices"),
    handler("codecs", EXITS, list_codec_descriptors, "show available codecs"),
    handler("decoders", EXITS, list_decoders, "show available decoders"),
    handler("encoders", EXITS, list_encoders, "show available encoders"),
    handler("bsfs", EXITS, list_bitstream_filters, "show available bit stream filters"),
    handler("protocols", EXITS, list_protocols, "show available protocols"),
    handler("filters", EXITS, list_filters, "show available filters"),
    handler("pix_fmts", EXITS, list_pixel_formats, "show available pixel formats"),
    handler("layouts", EXITS, list_channel_layouts, "show standard channel layouts"),
    handler("sample_fmts", EXITS, list_sample_formats, "show available audio sample formats"),
    handler("colors", EXITS, list_color_names, "show available color names"),
    handler("loglevel", ARG, set_log_level, "set logging level", "loglevel"),
    handler("v", ARG, set_log_level, "set logging level", "loglevel"),
    handler("report", 0, open_report_option, "generate a report"),
    handler("max_alloc", ARG, set_max_alloc, "set maximum size of a single allocated block", "bytes"),
    handler("cpuflags", ARG | EXPERT, set_cpu_flags, "force specific cpu flags", "flags"),
    variable("hide_banner", BOOL | EXPERT, &hide_banner, "do not show program banner", "hide_banner"),
    FIELD_OPTION("f", ARG | TEXT | FIELD | IN | OUT, format_name, "force format", "fmt"),
    variable("y", BOOL, &overwrite_outputs, "overwrite output files"),
    variable("n", BOOL, &never_overwrite, "never overwrite output files"),
    variable("ignore_unknown", BOOL, &ignore_unknown_streams, "Ignore unknown stream types"),
    variable("copy_unknown", BOOL | EXPERT, &copy_unknown_streams, "Copy unknown stream types"),
    FIELD_OPTION("c", ARG | TEXT | STREAM | IN | OUT, codec_names, "codec name", "codec"),
    FIELD_OPTION("codec", ARG | TEXT | STREAM | IN | OUT, codec_names, "codec name", "codec"),
    FIELD_OPTION("pre", ARG | TEXT | STREAM | OUT, presets, "preset name", "preset"),
    handler("map", ARG | EXPERT | FILE_HANDLER | OUT, opt_map, "set input stream mapping",
            "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]"),
    handler("map_channel", ARG | EXPERT | FILE_HANDLER | OUT, opt_map_channel,
            "map an audio channel from one stream to another", "file.stream.channel[:syncfile.syncstream]"),
    FIELD_OPTION("map_metadata", ARG | TEXT | STREAM | OUT, metadata_maps,
                 "set metadata information of outfile from infile", "outfile[,metadata]:infile[,metadata]"),
    FIELD_OPTION("map_chapters", ARG | EXPERT | INT | FIELD | OUT, chapters_input,
                 "set chapters mapping", "input_file_index"),
    FIELD_OPTION("t", ARG | FIELD | TIME | IN | OUT, duration,
                 "record or transcode \"duration\" seconds of audio/video", "duration"),
    FIELD_OPTION("to", ARG | FIELD | TIME | IN | OUT, stop_time, "record or transcode stop time", "time_stop"),
    FIELD_OPTION("fs", ARG | INT64 | FIELD | OUT, size_limit, "set the limit file size in bytes", "limit_size"),
    FIELD_OPTION("ss", ARG | FIELD | TIME | IN | OUT, seek_time, "set the start time offset", "time_off"),
    FIELD_OPTION("sseof", ARG | FIELD | TIME | IN, seek_time_from_end,
                 "set the start time offset relative to EOF", "time_off"),
    FIELD_OPTION("seek_timestamp", ARG | INT | FIELD | IN, seek_timestamp,
                 "enable/disable seeking by timestamp with -ss", nullptr),
    FIELD_OPTION("accurate_seek", BOOL | EXPERT | FIELD | IN, accurate_seek,
                 "enable/disable accurate seeking with -ss", nullptr),
    FIELD_OPTION("itsoffset", ARG | EXPERT | FIELD | TIME | IN, timestamp_offset, "set the input ts offset",
                 "time_off"),
    FIELD_OPTION("itsscale", ARG | EXPERT | STREAM | DOUBLE | IN, timestamp_scales,
                 "set the input ts scale", "scale"),
    handler("timestamp", ARG | FILE_HANDLER | OUT, opt_recording_timestamp,
            "set the recording timestamp ('now' to set the current time)", "time"),
    FIELD_OPTION("metadata", ARG | TEXT | STREAM | OUT, metadata, "add metadata", "string=string"),
    FIELD_OPTION("program", ARG | TEXT | STREAM | OUT, programs, "add program with specified streams",
                 "title=string:st=number..."),
    handler("dframes", ARG | EXPERT | FILE_HANDLER | OUT, opt_frames_alias,
            "set the number of data frames to output", "number"),
    variable("benchmark", BOOL | EXPERT, &do_benchmark, "add timings for benchmarking"),
    variable("benchmark_all", BOOL | EXPERT, &do_benchmark_all, "add timings for each task"),
    handler("progress", ARG | EXPERT, opt_progress, "write program-readable progress information", "url"),
    variable("stdin", BOOL | EXPERT, &stdin_interaction, "enable or disable interaction on standard input"),
    handler("timelimit", ARG | EXPERT, set_time_limit, "set max runtime in seconds in CPU user time", "limit"),
    variable("dump", BOOL | EXPERT, &dump_packets, "dump each input packet"),
    variable("hex", BOOL | EXPERT, &dump_packets_hex, "when dumping packets, also dump the payload"),
    FIELD_OPTION("re", BOOL | EXPERT | FIELD | IN, native_rate, "read input at native frame rate", nullptr),
    handler("target", ARG | FILE_HANDLER | OUT, opt_target,
            "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\" or \"dv50\" with optional "
            "prefixes \"pal-\", \"ntsc-\" or \"film-\")",
            "type"),
    handler("vsync", ARG | EXPERT, opt_vsync, "video sync method", "method"),
    variable("frame_drop_threshold", ARG | EXPERT | FLOAT, &frame_drop_threshold,
             "frame drop threshold", "threshold"),
    variable("async", ARG | EXPERT | INT, &audio_sync_method, "audio sync method", "method"),
    variable("adrift_threshold", ARG | EXPERT | FLOAT, &audio_drift_threshold,
             "audio drift threshold", "threshold"),
    variable("copyts", BOOL | EXPERT, &copy_timestamps, "copy timestamps"),
    variable("start_at_zero", BOOL | EXPERT, &start_at_zero,
             "shift input timestamps to start at 0 when using copyts"),
    variable("copytb", ARG | EXPERT | INT, &copy_time_base,
             "copy input stream time base when stream copying", "mode"),
    FIELD_OPTION("shortest", BOOL | EXPERT | FIELD | OUT, shortest,
                 "finish encoding within shortest input", nullptr),
    FIELD_OPTION("bitexact", BOOL | EXPERT | FIELD | IN | OUT, bitexact, "bitexact mode", nullptr),
    FIELD_OPTION("apad", ARG | TEXT | STREAM | OUT, audio_pads, "audio pad", ""),
    variable("dts_delta_threshold", ARG | EXPERT | FLOAT, &dts_delta_threshold,
             "timestamp discontinuity delta threshold", "threshold"),
    variable("dts_error_threshold", ARG | EXPERT | FLOAT, &dts_error_threshold,
             "timestamp error delta threshold", "threshold"),
    variable("xerror", BOOL | EXPERT, &exit_on_error, "exit on error", "error"),
    handler("abort_on", ARG | EXPERT, opt_abort_on, "abort on the given condition flags", "flags"),
    FIELD_OPTION("copyinkf", BOOL | EXPERT | STREAM | OUT, copy_initial_nonkeyframes,
                 "copy initial non-keyframes", nullptr),
    FIELD_OPTION("copypriorss", ARG | EXPERT | INT | STREAM | OUT, copy_prior_start,
                 "copy or discard frames before start time", nullptr),
    FIELD_OPTION("frames", ARG | INT64 | STREAM | OUT, max_frames, "set the number of frames to output",
                 "number"),
    FIELD_OPTION("tag", ARG | EXPERT | TEXT | STREAM | IN | OUT, codec_tags, "force codec tag/fourcc",
                 "fourcc/tag"),
    FIELD_OPTION("q", ARG | EXPERT | STREAM | DOUBLE | OUT, quality_scales,
                 "use fixed quality scale (VBR)", "q"),
    handler("qscale", ARG | EXPERT | FILE_HANDLER | OUT, opt_qscale, "use fixed quality scale (VBR)", "q"),
    handler("profile", ARG | EXPERT | FILE_HANDLER | OUT, opt_profile, "set profile", "profile"),
    FIELD_OPTION("filter", ARG | TEXT | STREAM | OUT, filters, "set stream filtergraph", "filter_graph"),
    variable("filter_threads", ARG | INT, &filter_threads, "number of non-complex filter threads", nullptr),
    FIELD_OPTION("filter_script", ARG | TEXT | STREAM | OUT, filter_scripts,
                 "read stream filtergraph description from a file", "filename"),
    FIELD_OPTION("reinit_filter", ARG | INT | STREAM | IN, reinit_filters,
                 "reinit filtergraph on input parameter changes", ""),
    handler("filter_complex", ARG | EXPERT, opt_filter_complex, "create a complex filtergraph",
            "graph_description"),
    variable("filter_complex_threads", ARG | INT, &filter_complex_threads,
             "number of threads for -filter_complex", nullptr),
    handler("lavfi", ARG | EXPERT, opt_filter_complex, "create a complex filtergraph", "graph_description"),
    handler("filter_complex_script", ARG | EXPERT, opt_filter_complex_script,
            "read complex filtergraph description from a file", "filename"),
    variable("stats", BOOL, &print_stats, "print progress report during encoding"),
    handler("attach", ARG | EXPERT | FILE_HANDLER | OUT, opt_attach,
            "add an attachment to the output file", "filename"),
    FIELD_OPTION("dump_attachment", ARG | EXPERT | TEXT | STREAM | IN, attachment_dumps,
                 "extract an attachment into a file", "filename"),
    FIELD_OPTION("stream_loop", ARG | EXPERT | INT | FIELD | IN, loop_count,
                 "set number of times input stream shall be looped", "loop count"),
    variable("debug_ts", BOOL | EXPERT, &debug_timestamps, "print timestamp debugging info"),
    variable("max_error_rate", ARG | FLOAT, &max_error_rate,
             "ratio of errors (0.0: no errors, 1.0: 100% errors) above which ffmpeg returns an "
             "error instead of success.",
             "maximum error rate"),
    FIELD_OPTION("discard", ARG | TEXT | STREAM | IN, discards, "discard", ""),
    FIELD_OPTION("disposition", ARG | TEXT | STREAM | OUT, dispositions, "disposition", ""),
    FIELD_OPTION("thread_queue_size", ARG | EXPERT | INT | FIELD | IN, thread_queue_size,
                 "set the maximum number of queued packets from the demuxer", nullptr),
    variable("find_stream_info", BOOL | EXPERT | FILE_HANDLER | IN, &find_stream_info,
             "read and decode the streams to fill missing information with heuristics"),

    handler("vframes", ARG | VIDEO | FILE_HANDLER | OUT, opt_frames_alias,
            "set the number of video frames to output", "number"),
    FIELD_OPTION("r", ARG | TEXT | VIDEO | STREAM | IN | OUT, frame_rates,
                 "set frame rate (Hz value, fraction or abbreviation)", "rate"),
    FIELD_OPTION("s", ARG | TEXT | VIDEO | SUBTITLE | STREAM | IN | OUT, frame_sizes,
                 "set frame size (WxH or abbreviation)", "size"),
    FIELD_OPTION("aspect", ARG | TEXT | VIDEO | STREAM | OUT, aspect_ratios,
                 "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)", "aspect"),
    FIELD_OPTION("pix_fmt", ARG | EXPERT | TEXT | VIDEO | STREAM | IN | OUT, pixel_formats,
                 "set pixel format", "format"),
    variable("bits_per_raw_sample", ARG | VIDEO | INT, &frame_bits_per_raw_sample,
             "set the number of bits per raw sample", "number"),
    variable("intra", BOOL | EXPERT | VIDEO, &intra_only, "deprecated use -g 1"),
    FIELD_OPTION("vn", BOOL | VIDEO | FIELD | IN | OUT, video_disabled, "disable video", nullptr),
    FIELD_OPTION("rc_override", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, rc_overrides,
                 "rate control override for specific intervals", "override"),
    handler("vcodec", ARG | VIDEO | FILE_HANDLER | IN | OUT, opt_codec_alias,
            "force video codec ('copy' to copy stream)", "codec"),
    handler("sameq", EXPERT | VIDEO, opt_removed_sameq, "Removed"),
    handler("same_quant", EXPERT | VIDEO, opt_removed_sameq, "Removed"),
    handler("timecode", ARG | VIDEO | FILE_HANDLER | OUT, opt_timecode,
            "set initial TimeCode value.", "hh:mm:ss[:;.]ff"),
    FIELD_OPTION("pass", ARG | VIDEO | INT | STREAM | OUT, passes, "select the pass number (1 to 3)", "n"),
    FIELD_OPTION("passlogfile", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, pass_log_prefixes,
                 "select two pass log file name prefix", "prefix"),
    variable("deinterlace", BOOL | EXPERT | VIDEO, &do_deinterlace,
             "this option is deprecated, use the yadif filter instead"),
    variable("psnr", BOOL | EXPERT | VIDEO, &do_psnr, "calculate PSNR of compressed frames"),
    handler("vstats", EXPERT | VIDEO, opt_vstats, "dump video coding statistics to file"),
    handler("vstats_file", ARG | EXPERT | VIDEO, opt_vstats_file, "dump video coding statistics to file",
            "file"),
    variable("vstats_version", ARG | EXPERT | VIDEO | INT, &vstats_version,
             "Version of the vstats format to use.", nullptr),
    handler("vf", ARG | VIDEO | FILE_HANDLER | OUT, opt_filter_alias, "set video filters", "filter_graph"),
    FIELD_OPTION("intra_matrix", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, intra_matrices,
                 "specify intra matrix coeffs", "matrix"),
    FIELD_OPTION("inter_matrix", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, inter_matrices,
                 "specify inter matrix coeffs", "matrix"),
    FIELD_OPTION("chroma_intra_matrix", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, chroma_intra_matrices,
                 "specify intra matrix coeffs", "matrix"),
    FIELD_OPTION("top", ARG | EXPERT | VIDEO | INT | STREAM | IN | OUT, top_field_first,
                 "top=1/bottom=0/auto=-1 field first", ""),
    handler("vtag", ARG | EXPERT | VIDEO | FILE_HANDLER | IN | OUT, opt_type_suffix_alias,
            "force video tag/fourcc", "fourcc/tag"),
    variable("qphist", BOOL | EXPERT | VIDEO, &qp_histogram, "show QP histogram"),
    FIELD_OPTION("force_fps", BOOL | EXPERT | VIDEO | STREAM | OUT, force_fps,
                 "force the selected framerate, disable the best supported framerate selection", nullptr),
    handler("streamid", ARG | EXPERT | VIDEO | FILE_HANDLER | OUT, opt_streamid,
            "set the value of an outfile streamid", "streamIndex:value"),
    FIELD_OPTION("force_key_frames", ARG | EXPERT | TEXT | VIDEO | STREAM | OUT, forced_key_frames,
                 "force key frames at specified timestamps", "timestamps"),
    handler("ab", ARG | VIDEO | FILE_HANDLER | OUT, opt_bitrate, "audio bitrate (please use -b:a)", "bitrate"),
    handler("b", ARG | VIDEO | FILE_HANDLER | OUT, opt_bitrate, "video bitrate (please use -b:v)", "bitrate"),
    FIELD_OPTION("hwaccel", ARG | EXPERT | TEXT | VIDEO | STREAM | IN, hwaccels,
                 "use HW accelerated decoding", "hwaccel name"),
    FIELD_OPTION("hwaccel_device", ARG | EXPERT | TEXT | VIDEO | STREAM | IN, hwaccel_devices,
                 "select a device for HW acceleration", "devicename"),
    FIELD_OPTION("hwaccel_output_format", ARG | EXPERT | TEXT | VIDEO | STREAM | IN, hwaccel_output_formats,
                 "select output format used with HW accelerated decoding", "format"),
    handler("hwaccels", EXITS, list_hardware_methods, "show available HW acceleration methods"),
    FIELD_OPTION("autorotate", ARG | BOOL | EXPERT | STREAM | IN, autorotates,
                 "automatically insert correct rotate filters", nullptr),

    handler("aframes", ARG | AUDIO | FILE_HANDLER | OUT, opt_frames_alias,
            "set the number of audio frames to output", "number"),
    handler("aq", ARG | AUDIO | FILE_HANDLER | OUT, opt_audio_qscale, "set audio quality (codec-specific)",
            "quality"),
    FIELD_OPTION("ar", ARG | AUDIO | INT | STREAM | IN | OUT, sample_rates, "set audio sampling rate (in Hz)",
                 "rate"),
    FIELD_OPTION("ac", ARG | AUDIO | INT | STREAM | IN | OUT, channel_counts,
                 "set number of audio channels", "channels"),
    FIELD_OPTION("an", BOOL | AUDIO | FIELD | IN | OUT, audio_disabled, "disable audio", nullptr),
    handler("acodec", ARG | AUDIO | FILE_HANDLER | IN | OUT, opt_codec_alias,
            "force audio codec ('copy' to copy stream)", "codec"),
    handler("atag", ARG | EXPERT | AUDIO | FILE_HANDLER | OUT, opt_type_suffix_alias,
            "force audio tag/fourcc", "fourcc/tag"),
    variable("vol", ARG | AUDIO | INT, &audio_volume, "change audio volume (256=normal)", "volume"),
    FIELD_OPTION("sample_fmt", ARG | EXPERT | TEXT | AUDIO | STREAM | IN | OUT, sample_formats,
                 "set sample format", "format"),
    handler("channel_layout", ARG | EXPERT | AUDIO | FILE_HANDLER | IN | OUT, opt_channel_layout,
            "set channel layout", "layout"),
    handler("af", ARG | AUDIO | FILE_HANDLER | OUT, opt_filter_alias, "set audio filters", "filter_graph"),
    FIELD_OPTION("guess_layout_max", ARG | EXPERT | AUDIO | INT | STREAM | IN, guess_layout_maxes,
                 "set the maximum number of channels to try to guess the channel layout", nullptr),

    FIELD_OPTION("sn", BOOL | SUBTITLE | FIELD | IN | OUT, subtitle_disabled, "disable subtitle", nullptr),
    handler("scodec", ARG | SUBTITLE | FILE_HANDLER | IN | OUT, opt_codec_alias,
            "force subtitle codec ('copy' to copy stream)", "codec"),
    handler("stag", ARG | EXPERT | SUBTITLE | FILE_HANDLER | OUT, opt_type_suffix_alias,
            "force subtitle tag/fourcc", "fourcc/tag"),
    FIELD_OPTION("fix_sub_duration", BOOL | EXPERT | SUBTITLE | STREAM | IN, fix_sub_durations,
                 "fix subtitles duration", nullptr),
    FIELD_OPTION("canvas_size", ARG | TEXT | SUBTITLE | STREAM | IN, canvas_sizes,
                 "set canvas size (WxH or abbreviation)", "size"),

    handler("vc", ARG | EXPERT | VIDEO, opt_video_channel, "deprecated, use -channel", "channel"),
    handler("tvstd", ARG | EXPERT | VIDEO, opt_video_standard, "deprecated, use -standard", "standard"),
    variable("isync", BOOL | EXPERT, &input_sync, "this option is deprecated and does nothing", ""),

    FIELD_OPTION("muxdelay", ARG | EXPERT | FLOAT | FIELD | OUT, mux_max_delay,
                 "set the maximum demux-decode delay", "seconds"),
    FIELD_OPTION("muxpreload", ARG | EXPERT | FLOAT | FIELD | OUT, mux_preload,
                 "set the initial demux-decode delay", "seconds"),
    handler("sdp_file", ARG | EXPERT | OUT, opt_sdp_file, "specify a file in which to print sdp information",
            "file"),
    FIELD_OPTION("time_base", ARG | EXPERT | TEXT | STREAM | OUT, time_bases,
                 "set the desired time base hint for output stream (1:24, 1:48000 or 0.04166, 2.0833e-5)",
                 "ratio"),
    FIELD_OPTION("enc_time_base", ARG | EXPERT | TEXT | STREAM | OUT, encoder_time_bases,
                 "set the desired time base for the encoder (1:24, 1:48000 or 0.04166, 2.0833e-5). two "
                 "special values are defined - 0 = use frame rate (video) or sample rate (audio),-1 = "
                 "match source time base",
                 "ratio"),
    FIELD_OPTION("bsf", ARG | EXPERT | TEXT | STREAM | OUT, bitstream_filters,
                 "A comma-separated list of bitstream filters", "bitstream_filters"),
    handler("absf", ARG | EXPERT | AUDIO | FILE_HANDLER | OUT, opt_type_suffix_alias, "deprecated",
            "audio bitstream_filters"),
    handler("vbsf", ARG | EXPERT | VIDEO | FILE_HANDLER | OUT, opt_type_suffix_alias, "deprecated",
            "video bitstream_filters"),
    handler("apre", ARG | EXPERT | AUDIO | FILE_HANDLER | OUT, opt_preset,
            "set the audio options to the indicated preset", "preset"),
    handler("vpre", ARG | EXPERT | VIDEO | FILE_HANDLER | OUT, opt_preset,
            "set the video options to the indicated preset", "preset"),
    handler("spre", ARG | EXPERT | SUBTITLE | FILE_HANDLER | OUT, opt_preset,
            "set the subtitle options to the indicated preset", "preset"),
    handler("fpre", ARG | EXPERT | FILE_HANDLER | OUT, opt_preset,
            "set options from indicated preset file", "filename"),
    FIELD_OPTION("max_muxing_queue_size", ARG | EXPERT | INT | STREAM | OUT, max_muxing_queue_sizes,
                 "maximum number of packets that can be buffered while waiting for all streams to initialize",
                 "packets"),

    handler("dcodec", ARG | EXPERT | DATA | FILE_HANDLER | IN | OUT, opt_codec_alias, "force data codec ('copy' to copy stream)",
            "codec"),
    FIELD_OPTION("dn", BOOL | VIDEO | FIELD | IN | OUT, data_disabled, "disable data", nullptr),

    handler("init_hw_device", ARG | EXPERT, opt_init_hw_device, "initialise hardware device", "args"),
    handler("filter_hw_device", ARG | EXPERT, opt_filter_hw_device, "set hardware device used when filtering",
            "device"),
    {},
};

// Element count minus the closing {} sentinel. For example, 10 array slots give a count of 9.
const int engine_option_count = static_cast<int>(sizeof engine_options / sizeof engine_options[0]) - 1;

#undef FIELD_OPTION

// Value-initializes every field, then sets the fields whose starting value is not zero. The seek
// times start at AV_NOPTS_VALUE, duration, stop_time, size_limit and chapters_input start at their
// type's largest value, accurate_seek is on, and mux_max_delay is 0.7.
void init_file_options(FileOptions *options)
{
    *options = FileOptions{};
    options->seek_time = AV_NOPTS_VALUE;
    options->seek_time_from_end = AV_NOPTS_VALUE;
    options->accurate_seek = 1;
    options->chapters_input = INT_MAX;
    options->duration = INT64_MAX;
    options->stop_time = INT64_MAX;
    options->size_limit = UINT64_MAX;
    options->mux_max_delay = 0.7f;
}

// Frees everything a FileOptions owns by walking engine_options, so any new field option with the
// right flags is released with no change here. Only FIELD_OPTION entries carry PER_STREAM or
// IN_FILE_OPTIONS. Other entries have offset 0, but they never reach either branch, so that offset
// is never used.
void release_file_options(FileOptions *options)
{
    // Several options share one list (c and codec): the first visit empties
    // it, so the second finds nothing to free.
    for (const OptionDefinition *definition = engine_options; definition->name; ++definition) {
        // Byte address of this entry's field inside *options, found from the offset that
        // FIELD_OPTION stored.
        char *field = reinterpret_cast<char *>(options) + definition->offset;
        if (definition->flags & PER_STREAM) {
            // Each per-stream field is a SpecifierList: a count plus items that each own a
            // specifier string and a value. The value is freed only for IS_STRING entries, because
            // int, int64 and double values hold no allocation.
            auto *list = reinterpret_cast<SpecifierList *>(field);
            for (int i = 0; i < list->count; i++) {
                av_freep(&list->items[i].specifier);
                if (definition->flags & IS_STRING)
                    av_freep(&list->items[i].value.text);
            }
            av_freep(&list->items);
            // Zeroing the count here is what lets a second entry that points at the same list skip
            // it.
            list->count = 0;
        } else if ((definition->flags & IN_FILE_OPTIONS) && (definition->flags & IS_STRING)) {
            // A file-level string option, such as "f" into format_name, is a single char * and not
            // a list. av_freep frees it and sets it to null.
            av_freep(reinterpret_cast<char **>(field));
        }
    }
    // Each stream map owns its link_label, so the labels are freed before the array that holds
    // them.
    for (int i = 0; i < options->stream_map_count; i++)
        av_freep(&options->stream_maps[i].link_label);
    // Each array is freed and its count zeroed, leaving the struct empty rather than dangling.
    av_freep(&options->stream_maps);
    options->stream_map_count = 0;
    av_freep(&options->channel_maps);
    options->channel_map_count = 0;
    av_freep(&options->stream_ids);
    options->stream_id_count = 0;
    av_freep(&options->attachments);
    options->attachment_count = 0;
}

// The options that write the same list, for the multiple-value warning.
static const char *const *writers_of(const char *option_name)
{
    // Seven slots fit the longest row: "c" plus five aliases plus the nullptr terminator. Rows
    // group the option names that write the same list.
    static const char *const lists[][7] = {
        {"c", "codec", "acodec", "vcodec", "scodec", "dcodec", nullptr},
        {"tag", "atag", "vtag", "stag", nullptr},
        {"pre", "apre", "vpre", "spre", nullptr},
        {"filter", "af", "vf", nullptr},
        {"q", "qscale", nullptr},
        {"frames", "aframes", "vframes", "dframes", nullptr},
        {"bsf", "absf", "vbsf", nullptr},
    };
    // Only the first name of each row is compared. So "q" finds its row, while "qscale" or "codec"
    // return nullptr and writers_text falls back to the single name.
    for (const auto &list : lists)
        if (!strcmp(list[0], option_name))
            return list;
    return nullptr;
}

// "-c, -codec, -acodec, -vcodec, -scodec or -dcodec", within 128 bytes.
static std::string writers_text(const char *option_name)
{
    // Fallback one-name list, so an option with no row is still printed, as "-name".
    const char *const single[] = {option_name, nullptr};
    const char *const *names = writers_of(option_name);
    if (!names)
        names = single;
    // Counts the names up to the nullptr terminator, so the loop below knows which name is last.
    int count = 0;
    while (names[count])
        count++;
    std::string text;
    // Commas go between names and " or " goes before the last one. For "q" with count 2, i=1 is
    // the last, giving "-q or -qscale". For "tag" it gives "-tag, -atag, -vtag or -stag".
    for (int i = 0; i < count; i++) {
        if (i)
            text += i == count - 1 ? " or " : ", ";
        text += "-";
        text += names[i];
    }
    // Capped at 127 characters.
    if (text.size() > 127)
        text.resize(127);
    return text;
}

// Checks every entry against the stream and keeps the last one that matches, so a later entry in
// the list overrides an earlier one. It returns null when none match. A spec that
// match_stream_spec rejects ends the engine with exit status 1 rather than being skipped.
const SpecifierOption *value_for_stream(const SpecifierList &list, AVFormatContext *format,
                                        AVStream *stream, const char *option_name,
                                        SpecifierValueType type)
{
    const SpecifierOption *found = nullptr;
    int matches = 0;
    for (int i = 0; i < list.count; i++) {
        // A negative result is an error, a positive one a match, and 0 means this specifier does
        // not select the stream.
        int ret = match_stream_spec(format, stream, list.items[i].specifier);
        if (ret < 0)
            exit_engine(1);
        if (ret > 0) {
            found = &list.items[i];
            matches++;
        }
    }
    // The warning is only issued when two or more entries matched. Because the loop keeps
    // overwriting found, found here is the last match.
    if (matches > 1) {
        std::string names = writers_text(option_name);
        // With an empty specifier the option prints bare, as "-c copy". With specifier "a" it
        // prints as "-c:a copy".
        const char *separator = found->specifier[0] ? ":" : "";
        // A shared format prefix. Each case below appends the conversion that fits the value's
        // type, then passes the whole string as the av_log format.
        const char *prefix = "Multiple %s options specified for stream %d, only the last option '-%s%s%s ";
        std::string message;
        switch (type) {
        case TEXT_VALUE:
            message = std::string(prefix) + "%s' will be used.\n";
            // Arguments follow the prefix's order: the writer names, the stream index, the option
            // name, the separator, the specifier, then the value.
            av_log(nullptr, AV_LOG_WARNING, message.c_str(), names.c_str(), stream->index, option_name,
                   separator, found->specifier, found->value.text);
            break;
        case INT_VALUE:
            message = std::string(prefix) + "%i' will be used.\n";
            av_log(nullptr, AV_LOG_WARNING, message.c_str(), names.c_str(), stream->index, option_name,
                   separator, found->specifier, found->value.int_value);
            break;
        case INT64_VALUE:
            message = std::string(prefix) + "%lld' will be used.\n";
            av_log(nullptr, AV_LOG_WARNING, message.c_str(), names.c_str(), stream->index, option_name,
                   separator, found->specifier, static_cast<long long>(found->value.int64_value));
            break;
        case DOUBLE_VALUE:
            message = std::string(prefix) + "%lf' will be used.\n";
            av_log(nullptr, AV_LOG_WARNING, message.c_str(), names.c_str(), stream->index, option_name,
                   separator, found->specifier, found->value.double_value);
            break;
        }
    }
    return found;
}

// Exact string comparison only, with no stream matching, so "v" matches an entry whose specifier
// is "v" but not one whose specifier is "v:0". The last equal entry wins, no warning is given for
// duplicates, and null means none was found.
const SpecifierOption *value_for_type(const SpecifierList &list, const char *letter)
{
    const SpecifierOption *found = nullptr;
    for (int i = 0; i < list.count; i++)
        if (!strcmp(list.items[i].specifier, letter))
            found = &list.items[i];
    return found;
}

// ---------------------------------------------------------------------------
// Parsing the argument vector and opening its files

// Releases a FileOptions however its scope is left, fatal exits included.
namespace {
// Ties a FileOptions to a scope: the constructor resets it and records its group, and the
// destructor frees it. That includes leaving the scope through an exception. Copying is deleted so
// two destructors can never free the same lists.
struct FileOptionsScope {
    FileOptions options;
    explicit FileOptionsScope(OptionGroup *group)
    {
        init_file_options(&options);
        options.group = group;
    }
    ~FileOptionsScope() { release_file_options(&options); }
    FileOptionsScope(const FileOptionsScope &) = delete;
    FileOptionsScope &operator=(const FileOptionsScope &) = delete;
};
}  // namespace

// Opens each group in the list in order, each with a fresh FileOptions, so options given for one
// file never carry over to the next. It stops at the first failure and returns that code, and
// files opened before it stay open. It returns 0 when every group succeeds, including when the
// list is empty.
int open_files_of_kind(OptionGroupList *list, const char *word, FileOpener open_one)
{
    for (int i = 0; i < list->group_count; i++) {
        OptionGroup *group = &list->groups[i];
        int ret;
        {
            FileOptionsScope scope(group);
            // Fills the fresh options from this group's parsed options. A negative result is a
            // parse error and stops before the file is opened.
            ret = apply_option_group(&scope.options, group);
            if (ret < 0) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing options for %s file %s.\n", word,
                       group->argument);
                return ret;
            }
            av_log(nullptr, AV_LOG_DEBUG, "Opening an %s file: %s.\n", word, group->argument);
            // group->argument is the file name. The opener receives the filled options, which the
            // scope frees once it returns.
            ret = open_one(&scope.options, group->argument);
        }
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error opening %s file %s.\n", word, group->argument);
            return ret;
        }
        av_log(nullptr, AV_LOG_DEBUG, "Successfully opened the file.\n");
    }
    return 0;
}

// Splits the vector, applies the global options and opens the inputs, the
// complex graphs and the outputs, logging the step that failed.
static int run_parse_steps(ArgumentSplit *split, int argc, char **argv)
{
    // Splits the vector into the global group and one list of groups for each file kind, using
    // engine_options to recognise options. The message ends in ": " with no newline, because
    // parse_engine_arguments completes it with the error text.
    int ret = split_arguments(argc, argv, engine_options, file_group_kinds, 2, split);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error splitting the argument list: ");
        return ret;
    }
    // Global options are applied with no FileOptions, so they can only write variables or call
    // handlers.
    ret = apply_option_group(nullptr, &split->global_group);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error parsing global options: ");
        return ret;
    }
    // Installed once the global options have been applied and before the first input is opened.
    install_signal_handlers();
    ret = open_files_of_kind(&split->lists[INPUT_GROUP], "input", open_input_file);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error opening input files: ");
        return ret;
    }
    // Complex graphs are created after all inputs are open and before any output. This message
    // already ends its line, so the error text that follows goes on a line of its own.
    ret = create_complex_graphs();
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error initializing complex filters.\n");
        return ret;
    }
    ret = open_files_of_kind(&split->lists[OUTPUT_GROUP], "output", open_output_file);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_FATAL, "Error opening output files: ");
        return ret;
    }
    // Returned as is. A failure here has no step message of its own, only the error text.
    return check_graph_outputs();
}

// Returns 0 on success or the first negative code from the steps, after logging its text. The
// split is zero-initialized so that release_split can run even if splitting failed partway.
int parse_engine_arguments(int argc, char **argv)
{
    ArgumentSplit split{};
    int ret;
    try {
        ret = run_parse_steps(&split, argc, argv);
    } catch (const EngineExit &) {
        release_split(&split);
        throw;
    }
    // On a normal return the split is released whether or not the steps succeeded.
    release_split(&split);
    if (ret < 0)
        av_log(nullptr, AV_LOG_FATAL, "%s\n", error_text(ret).c_str());
    return ret;
}
