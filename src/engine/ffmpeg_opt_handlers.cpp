// Handlers of the options that do more than store a value.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/ffmpeg.h"

// Per-file handlers get the FileOptions being filled for the current file as their untyped
// context, and this cast relies on that calling contract.
static FileOptions *file_options(void *context)
{
    return static_cast<FileOptions *>(context);
}

// Applies key to the same file as if it had been typed.
static int apply_as(void *context, const char *key, const char *argument)
{
    // Going back through the option table lets an alias reach the real option's handler or field
    // with the same context. So "vcodec" ends up exactly where a typed "-codec:v" would.
    return set_option_by_name(context, key, argument, engine_options);
}

namespace {

// Swaps empty process-wide codec and format sets in for the life of the
// scope, so that options routed meanwhile land only where the scope copies
// them; the sets found on entry come back however the scope is left.
class ScratchLibrarySets {
public:
    // The dictionaries found on entry are set aside and the globals start empty, so
    // route_library_option calls inside the scope write only into fresh sets.
    ScratchLibrarySets() : saved_codec_(codec_options), saved_format_(format_options)
    {
        codec_options = nullptr;
        format_options = nullptr;
    }
    ~ScratchLibrarySets()
    {
        // Whatever was routed inside the scope is freed here, so copy_into must run before the
        // scope ends or those entries are lost.
        av_dict_free(&codec_options);
        av_dict_free(&format_options);
        codec_options = saved_codec_;
        format_options = saved_format_;
    }
    // Copying is deleted because two owners of the same saved pointers would free the scratch sets
    // and restore the globals twice.
    ScratchLibrarySets(const ScratchLibrarySets &) = delete;
    ScratchLibrarySets &operator=(const ScratchLibrarySets &) = delete;

    // Copies what was routed into the group's own sets. Returns 0 or
    // AVERROR(ENOMEM).
    int copy_into(OptionGroup *group, int flags)
    {
        // The flags go straight to av_dict_copy. opt_target passes AV_DICT_DONT_OVERWRITE, while
        // opt_channel_layout passes 0, which replaces existing keys.
        int ret = av_dict_copy(&group->codec_options, codec_options, flags);
        if (ret >= 0)
            ret = av_dict_copy(&group->format_options, format_options, flags);
        // Positive results from av_dict_copy are folded to 0, so callers only need to test for a
        // negative value.
        return ret < 0 ? ret : 0;
    }

private:
    // These are the dictionaries in place when the scope began; the destructor puts them back into
    // the globals.
    AVDictionary *saved_codec_;
    AVDictionary *saved_format_;
};

}  // namespace

int opt_codec_alias(void *context, const char *key, const char *argument)
{
    // The key's first letter is the stream type: "vcodec" becomes "codec:v" and "dcodec" becomes
    // "codec:d".
    const char letter[2] = {key[0], '\0'};
    return apply_as(context, (std::string("codec:") + letter).c_str(), argument);
}

int opt_frames_alias(void *context, const char *key, const char *argument)
{
    // Same rule: "aframes" becomes "frames:a" and "dframes" becomes "frames:d".
    const char letter[2] = {key[0], '\0'};
    return apply_as(context, (std::string("frames:") + letter).c_str(), argument);
}

int opt_filter_alias(void *context, const char *key, const char *argument)
{
    // Only the first letter decides: "af" gives filter:a, and any other key, such as "vf", gives
    // filter:v.
    return apply_as(context, key[0] == 'a' ? "filter:a" : "filter:v", argument);
}

int opt_audio_qscale(void *context, const char *, const char *argument)
{
    return apply_as(context, "q:a", argument);
}

// vtag becomes tag:v, absf becomes bsf:a.
int opt_type_suffix_alias(void *context, const char *key, const char *argument)
{
    // The first character is the stream type and the rest is the option name, so "stag" becomes
    // "tag:s" and "vbsf" becomes "bsf:v".
    std::string rebuilt = std::string(key + 1) + ":" + key[0];
    return apply_as(context, rebuilt.c_str(), argument);
}

int opt_qscale(void *context, const char *key, const char *argument)
{
    if (!strcmp(key, "qscale")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
        return apply_as(context, "q:v", argument);
    }
    // Any suffix after "qscale" is kept: "qscale:a" becomes "q:a" and "qscale:v:0" becomes
    // "q:v:0".
    return apply_as(context, (std::string("q") + (key + strlen("qscale"))).c_str(), argument);
}

int opt_bitrate(void *context, const char *key, const char *argument)
{
    // Bitrates bypass apply_as and are written straight into this file's group codec set.
    AVDictionary **codec_set = &file_options(context)->group->codec_options;
    // Only "ab" and a bare "b" are rewritten; any other key, such as "b:v:1", is stored exactly as
    // typed.
    if (!strcmp(key, "ab")) {
        av_dict_set(codec_set, "b:a", argument, 0);
    } else if (!strcmp(key, "b")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -b:a or -b:v, -b is ambiguous\n");
        av_dict_set(codec_set, "b:v", argument, 0);
    } else {
        av_dict_set(codec_set, key, argument, 0);
    }
    return 0;
}

int opt_profile(void *context, const char *key, const char *argument)
{
    // A bare "profile" is stored as video with a warning; a typed key such as "profile:a" is
    // stored unchanged.
    if (!strcmp(key, "profile")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -profile:a or -profile:v, -profile is ambiguous\n");
        key = "profile:v";
    }
    av_dict_set(&file_options(context)->group->codec_options, key, argument, 0);
    return 0;
}

int opt_timecode(void *context, const char *, const char *argument)
{
    // One timecode sets two things: a global metadata entry such as "timecode=01:00:00:00", and
    // the codec option gop_timecode holding the bare value.
    int ret = apply_as(context, "metadata:g", (std::string("timecode=") + argument).c_str());
    if (ret < 0)
        return ret;
    return av_dict_set(&file_options(context)->group->codec_options, "gop_timecode", argument, 0);
}

int opt_channel_layout(void *context, const char *key, const char *argument)
{
    FileOptions *options = file_options(context);

    // A layout of unknown order ("2C", "2 channels") has no mask to pass on.
    AVChannelLayout layout{};
    // When parsing fails, ret is negative, the mask below is 0, and the unknown-layout error is
    // taken.
    int ret = av_channel_layout_from_string(&layout, argument);
    // For example, "stereo" parses to two channels with mask 3.
    const uint64_t mask = ret < 0 ? 0 : mask_of(layout);
    const int channels = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    if (!mask) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown channel layout: %s\n", argument);
        return AVERROR(EINVAL);
    }

    // 32 bytes hold any 64-bit unsigned value in decimal, which is at most 20 digits.
    char text[32];
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(mask));
    {
        ScratchLibrarySets scratch;
        // The key keeps its specifier, so "channel_layout:a" is routed with the text "3". Routing
        // lands in the scratch sets and is then copied into this file's group only.
        ret = route_library_option(key, text);
        if (ret >= 0)
            ret = scratch.copy_into(options->group, 0);
    }
    if (ret < 0)
        return ret;

    const char *specifier = strchr(key, ':');
    snprintf(text, sizeof text, "%d", channels);
    // The channel count follows with the same specifier: "-channel_layout:a stereo" also applies
    // "ac:a" with "2", and a bare key gives "ac".
    ret = apply_as(context, (std::string("ac") + (specifier ? specifier : "")).c_str(), text);
    return ret < 0 ? ret : 0;
}

int opt_video_channel(void *, const char *, const char *argument)
{
    av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -channel.\n");
    // Unlike the aliases above, these two go to route_library_option rather than through this
    // file's option table.
    return route_library_option("channel", argument);
}

int opt_video_standard(void *, const char *, const char *argument)
{
    av_log(nullptr, AV_LOG_WARNING, "This option is deprecated, use -standard.\n");
    return route_library_option("standard", argument);
}

int opt_removed_sameq(void *, const char *key, const char *)
{
    av_log(nullptr, AV_LOG_ERROR,
           "Option '%s' was removed. If you are looking for an option to preserve the quality "
           "(which is not what -%s was for), use -qscale 0 or an equivalent quality factor option.\n",
           key, key);
    // Both removed options fail with EINVAL whatever their argument.
    return AVERROR(EINVAL);
}

int opt_recording_timestamp(void *context, const char *key, const char *argument)
{
    // The parsed time is in microseconds; dividing by 1000000 drops the fraction, so 1500000
    // becomes 1 second since the epoch.
    const time_t seconds = static_cast<time_t>(parse_time_or_exit(key, argument, 0) / 1000000);
    tm utc{};
    char text[128];
    // The text is built from the UTC broken-down time; a failed conversion or format returns -1
    // before any metadata is set.
    if (!gmtime_r(&seconds, &utc) ||
        !strftime(text, sizeof text, "creation_time=%Y-%m-%dT%H:%M:%S%z", &utc))
        return -1;
    // The warning is logged only after the creation_time entry has been applied successfully.
    int ret = apply_as(context, "metadata", text);
    if (ret < 0)
        return ret;
    av_log(nullptr, AV_LOG_WARNING, "%s is deprecated, set the 'creation_time' metadata tag instead.\n",
           key);
    return 0;
}

int opt_attach(void *context, const char *, const char *argument)
{
    FileOptions *options = file_options(context);
    // Each -attach appends one entry at the end, so the command-line order is kept.
    options->attachments = grow_array(options->attachments, &options->attachment_count,
                                      options->attachment_count + 1);
    options->attachments[options->attachment_count - 1] = argument;
    return 0;
}

int opt_streamid(void *context, const char *key, const char *argument)
{
    FileOptions *options = file_options(context);
    char index_text[16];
    // The argument is copied to a 16-byte buffer, and the colon is overwritten with a terminator
    // so the buffer holds only the index text.
    av_strlcpy(index_text, argument, sizeof index_text);
    char *colon = strchr(index_text, ':');
    if (!colon)
        fatal_error("Invalid value '%s' for option '%s', required syntax is 'index:value'\n", argument, key);
    *colon = '\0';
    // The index must be 0..1023 and the id 0..INT_MAX; a value outside ends the run. For example,
    // "2:301" sets stream_ids[2] to 301.
    int index = static_cast<int>(parse_number_or_exit(key, index_text, IS_INT, 0, 1023));
    int id = static_cast<int>(parse_number_or_exit(key, colon + 1, IS_INT, 0, INT_MAX));
    // The array is grown to index + 1 entries so that the index can be written directly.
    options->stream_ids = grow_array(options->stream_ids, &options->stream_id_count, index + 1);
    options->stream_ids[index] = id;
    return 0;
}

int opt_vstats(void *, const char *, const char *)
{
    time_t seconds = time(nullptr);
    tm now{};
    if (!localtime_r(&seconds, &now))
        fatal_error("Unable to get current time: %s\n", strerror(errno));
    char name[32];
    // For example, a run at 14:05:09 local time gives "vstats_140509.log".
    snprintf(name, sizeof name, "vstats_%02d%02d%02d.log", now.tm_hour, now.tm_min, now.tm_sec);
    // Any earlier name, from -vstats or -vstats_file, is freed first, so the last of these options
    // wins.
    av_free(statistics_file_name);
    statistics_file_name = av_strdup(name);
    return statistics_file_name ? 0 : AVERROR(ENOMEM);
}

int opt_vstats_file(void *, const char *, const char *argument)
{
    av_free(statistics_file_name);
    statistics_file_name = av_strdup(argument);
    return statistics_file_name ? 0 : AVERROR(ENOMEM);
}

int opt_sdp_file(void *, const char *, const char *argument)
{
    av_free(sdp_file_name);
    sdp_file_name = av_strdup(argument);
    return sdp_file_name ? 0 : AVERROR(ENOMEM);
}

int opt_vsync(void *, const char *, const char *argument)
{
    // Names are compared without regard to case: cfr sets 1, vfr 2, passthrough 0 and drop 255.
    if (!av_strcasecmp(argument, "cfr"))
        video_sync_method = 1;
    else if (!av_strcasecmp(argument, "vfr"))
        video_sync_method = 2;
    else if (!av_strcasecmp(argument, "passthrough"))
        video_sync_method = 0;
    else if (!av_strcasecmp(argument, "drop"))
        video_sync_method = 255;
    else if (video_sync_method == -1)
        video_sync_method = static_cast<int>(parse_number_or_exit("vsync", argument, IS_INT, -1, 2));
    return 0;
}

namespace {

// One flags option in unit "flags" and one constant, empty_output, worth 1 in that unit; the empty
// entry ends the table.
const AVOption abort_on_options[] = {
    {"abort_on", "", 0, AV_OPT_TYPE_FLAGS, {.i64 = 0}, static_cast<double>(INT_MIN),
     static_cast<double>(INT_MAX), 0, "flags"},
    {"empty_output", "", 0, AV_OPT_TYPE_CONST, {.i64 = 1}, 0, 0, 0, "flags"},
    {},
};

const AVClass abort_on_class = options_class(abort_on_options);

}  // namespace

int opt_abort_on(void *, const char *, const char *argument)
{
    // av_opt_eval_flags wants an object whose first member is its class.
    const AVClass *object = &abort_on_class;
    // The text is evaluated against the table's constants and the result is written into
    // abort_on_flags; for example, "empty_output" gives 1.
    const AVOption *option = av_opt_find(&object, "abort_on", nullptr, 0, 0);
    return av_opt_eval_flags(&object, option, argument, &abort_on_flags);
}

int opt_progress(void *, const char *, const char *argument)
{
    // "-" means standard output, opened through the pipe protocol.
    const char *url = strcmp(argument, "-") ? argument : "pipe:";
    AVIOContext *sink = nullptr;
    int ret = avio_open2(&sink, url, AVIO_FLAG_WRITE, &interrupt_callback, nullptr);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to open progress URL \"%s\": %s\n", url,
               error_text(ret).c_str());
        return ret;
    }
    // A second -progress replaces the first, which would otherwise stay open.
    if (progress_sink)
        avio_closep(&progress_sink);
    // The new sink is opened before the old one is closed, so a failed -progress leaves the
    // previous sink in place.
    progress_sink = sink;
    return 0;
}

// Appends a complex filter graph that takes over description (av_malloc'ed).
// Returns 0, or AVERROR(ENOMEM) after freeing description.
static int add_filter_graph(char *description)
{
    // av_mallocz zeroes the record, so every field not set below starts at zero.
    auto *graph = static_cast<FilterGraph *>(av_mallocz(sizeof(FilterGraph)));
    // A null description counts as out of memory; for example, av_strdup may have failed in
    // opt_filter_complex.
    if (!graph || !description) {
        av_free(graph);
        av_free(description);
        return AVERROR(ENOMEM);
    }
    // The new graph's index is the count before growth, which is the position it will take in
    // filter_graphs.
    graph->index = filter_graph_count;
    graph->description = description;
    // Grown only once the record exists, so that the list never holds a null.
    try {
        filter_graphs = grow_array(filter_graphs, &filter_graph_count, filter_graph_count + 1);
    } catch (const EngineExit &) {
        av_free(description);
        av_free(graph);
        throw;
    }
    filter_graphs[filter_graph_count - 1] = graph;
    // input_stream_possible is set after each graph is added.
    input_stream_possible = 1;
    return 0;
}

int opt_filter_complex(void *, const char *, const char *argument)
{
    // -filter_complex takes the graph text itself, copied; the copy belongs to the graph from here
    // on.
    return add_filter_graph(av_strdup(argument));
}

// Reads the whole file into a zero-terminated buffer. Returns 0 with *content
// set (av_free it), or a negative AVERROR code.
static int read_whole_file(const char *file_name, char **content)
{
    AVIOContext *input = nullptr;
    // Any open failure is reported as EINVAL, whatever code avio_open gave.
    if (avio_open(&input, file_name, AVIO_FLAG_READ) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error opening file %s.\n", file_name);
        return AVERROR(EINVAL);
    }
    AVIOContext *buffer = nullptr;
    int ret = avio_open_dyn_buf(&buffer);
    if (ret < 0) {
        avio_closep(&input);
        return ret;
    }
    // The file is read in 1024-byte blocks until avio_read returns 0 or a negative value.
    uint8_t block[1024];
    while ((ret = avio_read(input, block, sizeof block)) > 0)
        avio_write(buffer, block, ret);
    avio_closep(&input);
    // A read error would leave a cut-off graph that might still parse.
    const int read_error = ret < 0 && ret != AVERROR_EOF ? ret : 0;
    // The trailing zero makes the content a C string, and it makes a successful buffer at least 1
    // byte long, so a size of 0 or less means the buffer failed.
    avio_w8(buffer, 0);
    uint8_t *data = nullptr;
    const int size = avio_close_dyn_buf(buffer, &data);
    // On failure the buffer is freed and *content is left as it was.
    if (read_error < 0 || size <= 0 || !data) {
        av_free(data);
        return read_error < 0 ? read_error : AVERROR(ENOMEM);
    }
    *content = reinterpret_cast<char *>(data);
    return 0;
}

int opt_filter_complex_script(void *, const char *, const char *argument)
{
    char *content = nullptr;
    int ret = read_whole_file(argument, &content);
    if (ret < 0)
        return ret;
    // The file's text becomes the graph description just as a -filter_complex argument would.
    return add_filter_graph(content);
}

int opt_preset(void *, const char *, const char *argument)
{
    // Both paths end the run: a libx264-lossless name gets a hint, and any other name is reported
    // as not found.
    if (!strncmp(argument, "libx264-lossless", strlen("libx264-lossless")))
        fatal_error("Please use -preset <speed> -qp 0\n");
    fatal_error("File for preset '%s' not found\n", argument);
}

// ---------------------------------------------------------------------------
// Targets

namespace {

// The enum order indexes frame_rates in opt_target: PAL 0, NTSC 1, FILM 2.
enum Norm { PAL, NTSC, FILM, UNKNOWN_NORM };

// The norm of the first video stream among the opened inputs whose time base
// reads as 25, 29.97 or 23.976 per second.
Norm norm_from_inputs()
{
    for (int f = 0; f < input_file_count; f++) {
        const InputFile *file = input_files[f];
        for (int i = 0; i < file->stream_count; i++) {
            // input_streams is one flat array over all inputs, and each file's streams start at
            // its stream_base.
            const AVStream *stream = input_streams[file->stream_base + i]->stream;
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // A stream without a time base says nothing, and must not divide by 0.
            if (stream->time_base.num <= 0)
                continue;
            // The rate is in thousandths per second: 1/25 gives 25000, 1001/30000 gives 29970, and
            // 1001/24000 gives 23976. Other time bases, such as 1/90000, match nothing, and the
            // search continues.
            const int64_t rate = stream->time_base.den * INT64_C(1000) / stream->time_base.num;
            // 23.976 is read as NTSC, so this search never yields FILM.
            if (rate == 25000)
                return PAL;
            if (rate == 29970 || rate == 23976)
                return NTSC;
        }
    }
    return UNKNOWN_NORM;
}

// One key and value pair, applied or routed by opt_target.
struct TargetOption {
    const char *key;
    const char *value;
};

}  // namespace

int opt_target(void *context, const char *, const char *argument)
{
    FileOptions *options = file_options(context);

    // The norm: from the prefix, else from the inputs.
    Norm norm = UNKNOWN_NORM;
    // A known prefix is stripped from type, so "pal-dvd" gives norm PAL and type "dvd".
    const char *type = argument;
    if (!strncmp(type, "pal-", 4)) {
        norm = PAL;
        type += 4;
    } else if (!strncmp(type, "ntsc-", 5)) {
        norm = NTSC;
        type += 5;
    } else if (!strncmp(type, "film-", 5)) {
        norm = FILM;
        type += 5;
    } else {
        // Inference runs only without a prefix, and the message can name only PAL or NTSC, the two
        // values the search returns.
        norm = norm_from_inputs();
        if (norm != UNKNOWN_NORM)
            av_log(nullptr, AV_LOG_INFO, "Assuming %s for target.\n", norm == PAL ? "PAL" : "NTSC");
    }
    if (norm == UNKNOWN_NORM) {
        av_log(nullptr, AV_LOG_FATAL, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
        av_log(nullptr, AV_LOG_FATAL, "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
        av_log(nullptr, AV_LOG_FATAL, "or set a framerate with \"-r xxx\".\n");
        exit_engine(1);
    }

    // What the norm fixes.
    static const char *const frame_rates[] = {"25", "30000/1001", "24000/1001"};
    const char *rate = frame_rates[norm];
    // The GOP is 15 for PAL and 18 for both NTSC and film.
    const char *gop = norm == PAL ? "15" : "18";
    const bool pal = norm == PAL;

    // The options of the type: applied to this file, routed to the libraries.
    std::vector<TargetOption> applied;
    // Applied pairs go through the option table with this file's context; routed pairs go through
    // route_library_option into scratch sets.
    std::vector<TargetOption> routed;
    // For example, "ntsc-vcd" gives 352x240 at 30000/1001 with g 18, and a mux preload of
    // 39600/90000, which is 0.44 seconds.
    if (!strcmp(type, "vcd")) {
        applied = {{"codec:v", "mpeg1video"}, {"codec:a", "mp2"}, {"f", "vcd"},
                   {"s", pal ? "352x288" : "352x240"}, {"r", rate}, {"ar", "44100"}, {"ac", "2"}};
        routed = {{"g", gop},           {"b:v", "1150000"}, {"maxrate:v", "1150000"},
                  {"minrate:v", "1150000"}, {"bufsize:v", "327680"}, {"b:a", "224000"},
                  {"packetsize", "2324"}, {"muxrate", "1411200"}};
        // The start of the data: 36000 plus 3 times 1200 ticks of the 90 kHz clock.
        options->mux_preload = (36000 + 3 * 1200) / 90000.0f;
    } else if (!strcmp(type, "svcd")) {
        applied = {{"codec:v", "mpeg2video"}, {"codec:a", "mp2"}, {"f", "svcd"},
                   {"s", pal ? "480x576" : "480x480"}, {"r", rate}, {"pix_fmt", "yuv420p"},
                   {"ar", "44100"}};
        routed = {{"g", gop},           {"b:v", "2040000"},   {"maxrate:v", "2516000"},
                  {"minrate:v", "0"},   {"bufsize:v", "1835008"}, {"scan_offset", "1"},
                  {"b:a", "224000"},    {"packetsize", "2324"}};
    } else if (!strcmp(type, "dvd")) {
        applied = {{"codec:v", "mpeg2video"}, {"codec:a", "ac3"}, {"f", "dvd"},
                   {"s", pal ? "720x576" : "720x480"}, {"r", rate}, {"pix_fmt", "yuv420p"},
                   {"ar", "48000"}};
        routed = {{"g", gop},         {"b:v", "6000000"},     {"maxrate:v", "9000000"},
                  {"minrate:v", "0"}, {"bufsize:v", "1835008"}, {"packetsize", "2048"},
                  {"muxrate", "10080000"}, {"b:a", "448000"}};
    } else if (!strncmp(type, "dv", 2)) {
        // The "dv" prefix is tested after "dvd", so only other dv names reach this branch. "dv50"
        // uses yuv422p, and the rest use yuv420p for PAL or yuv411p otherwise. This branch sets no
        // codecs and routes nothing.
        const char *pixel_format = !strncmp(type, "dv50", 4) ? "yuv422p" : pal ? "yuv420p" : "yuv411p";
        applied = {{"f", "dv"}, {"s", pal ? "720x576" : "720x480"}, {"pix_fmt", pixel_format},
                   {"r", rate}, {"ar", "48000"}, {"ac", "2"}};
    } else {
        av_log(nullptr, AV_LOG_ERROR, "Unknown target: %s\n", type);
        return AVERROR(EINVAL);
    }

    // Pairs are applied in list order; the first failure is returned, and the pairs before it stay
    // applied.
    for (const TargetOption &option : applied) {
        int ret = apply_as(context, option.key, option.value);
        if (ret < 0)
            return ret;
    }
    // Options typed for the file win over the target's. The routing goes
    // through scratch sets so that nothing of this file's target stays behind
    // for the next output file.
    ScratchLibrarySets scratch;
    for (const TargetOption &option : routed)
        route_library_option(option.key, option.value);
    // With AV_DICT_DONT_OVERWRITE, a key the group already holds, such as a typed -b:v, keeps its
    // value.
    return scratch.copy_into(options->group, AV_DICT_DONT_OVERWRITE);
}

// ---------------------------------------------------------------------------
// Stream and channel mapping

namespace {

bool discarded_by_user(int file_index, int stream_index)
{
    // A stream whose user_set_discard is AVDISCARD_ALL counts as disabled for mapping.
    return input_streams[input_files[file_index]->stream_base + stream_index]->user_set_discard ==
           AVDISCARD_ALL;
}

AVStream *input_stream_of(int file_index, int stream_index)
{
    return input_streams[input_files[file_index]->stream_base + stream_index]->stream;
}

// The file index a map text starts with, read as strtol with base 0 does;
// *end is set past it.
long read_file_index(const char *text, const char **end)
{
    char *stop = nullptr;
    // Base 0 reads "0x1" as hex and a leading 0 as octal. With no digits, the result is 0 and end
    // points at the start of the text.
    long index = strtol(text, &stop, 0);
    *end = stop;
    return index;
}

StreamMapping *append_stream_mapping(FileOptions *options)
{
    // grow_array may move the array, so the returned pointer holds only until the next append.
    options->stream_maps =
        grow_array(options->stream_maps, &options->stream_map_count, options->stream_map_count + 1);
    return &options->stream_maps[options->stream_map_count - 1];
}

}  // namespace

int opt_map(void *context, const char *, const char *argument)
{
    FileOptions *options = file_options(context);

    // A negative map disables earlier ones; messages show the map without '-'.
    const bool negative = argument[0] == '-';
    const char *map = negative ? argument + 1 : argument;
    // copy is cut at ',' and '?', while map stays whole for the messages.
    std::string copy = map;

    // The sync stream after ','.
    int sync_file = -1, sync_stream = -1;
    // For example, "0:a,1:v" gives sync file 1 with the specifier "v".
    const size_t comma = copy.find(',');
    if (comma != std::string::npos) {
        const char *sync = map + comma + 1;
        const char *rest = nullptr;
        const long index = read_file_index(sync, &rest);
        if (index < 0 || index >= input_file_count)
            fatal_error("Invalid sync file index: %d.\n", static_cast<int>(index));
        if (*rest)
            rest++;
        // The character after the sync index, normally ':', has been skipped; an index alone
        // leaves an empty specifier.
        sync_file = static_cast<int>(index);
        AVFormatContext *format = input_files[sync_file]->context;
        // The first stream that matches is the sync stream, and later matches are ignored.
        for (int i = 0; i < input_files[sync_file]->stream_count; i++) {
            if (match_stream_spec(format, input_stream_of(sync_file, i), rest) == 1) {
                sync_stream = i;
                break;
            }
        }
        if (sync_stream < 0)
            fatal_error("Sync stream specification in map %s does not match any streams.\n", map);
        if (discarded_by_user(sync_file, sync_stream))
            fatal_error("Sync stream specification in map %s matches a disabled input stream.\n", map);
        // The sync part is dropped so the rest parses as a plain stream map.
        copy.resize(comma);
    }

    // An output of a complex filter graph.
    if (copy[0] == '[') {
        const char *label_text = copy.c_str() + 1;
        // The label is read up to ']', so "[out0]" gives "out0"; an empty or failed label ends the
        // run.
        char *label = av_get_token(&label_text, "]");
        if (!label || !*label) {
            av_free(label);
            av_log(nullptr, AV_LOG_ERROR, "Invalid output link label: %s.\n", map);
            exit_engine(1);
        }
        // A graph-output mapping sets only link_label, needs no input file index, and returns
        // before any file checks.
        StreamMapping *mapping = append_stream_mapping(options);
        mapping->link_label = label;
        return 0;
    }

    // Streams of an input file.
    const size_t question = copy.find('?');
    // Everything from the first '?' on is cut, so any text after it is ignored.
    const bool allow_unused = question != std::string::npos;
    if (allow_unused)
        copy.resize(question);
    const char *rest = nullptr;
    const long index = read_file_index(copy.c_str(), &rest);
    if (index < 0 || index >= input_file_count)
        fatal_error("Invalid input file index: %d.\n", static_cast<int>(index));
    const int file = static_cast<int>(index);
    // "0:v:1" leaves the specifier "v:1", and "0" leaves an empty one.
    const char *specifier = *rest == ':' ? rest + 1 : rest;
    AVFormatContext *format = input_files[file]->context;

    bool matched = false;
    bool matched_disabled = false;
    // A negative map adds nothing; it marks existing mappings of the same file whose stream
    // matches as disabled.
    if (negative) {
        // Mappings of a graph output belong to no file, whatever their zero indices say.
        for (int i = 0; i < options->stream_map_count; i++) {
            StreamMapping &mapping = options->stream_maps[i];
            if (!mapping.link_label && mapping.file_index == file &&
                match_stream_spec(format, input_stream_of(file, mapping.stream_index), specifier) > 0)
                mapping.disabled = 1;
        }
        // A negative map counts as matched whenever any mapping exists, even if none was disabled,
        // so it fails only on an empty list.
        matched = options->stream_map_count > 0;
    } else {
        for (int i = 0; i < input_files[file]->stream_count; i++) {
            if (match_stream_spec(format, input_stream_of(file, i), specifier) <= 0)
                continue;
            if (discarded_by_user(file, i)) {
                matched_disabled = true;
                continue;
            }
            // Each matching stream that is not discarded gets its own mapping, in stream order.
            StreamMapping *mapping = append_stream_mapping(options);
            mapping->file_index = file;
            mapping->stream_index = i;
            // Without a sync part, each stream syncs to itself.
            mapping->sync_file_index = sync_file >= 0 ? sync_file : file;
            mapping->sync_stream_index = sync_file >= 0 ? sync_stream : i;
            matched = true;
        }
    }

    // Nothing mapped.
    if (!matched) {
        // A '?' turns "no match" into a verbose note; otherwise the message tells apart matches
        // that were all discarded from no match at all.
        if (allow_unused) {
            av_log(nullptr, AV_LOG_VERBOSE, "Stream map '%s' matches no streams; ignoring.\n", map);
        } else if (matched_disabled) {
            fatal_error("Stream map '%s' matches disabled streams.\n"
                        "To ignore this, add a trailing '?' to the map.\n",
                        map);
        } else {
            fatal_error("Stream map '%s' matches no streams.\n"
                        "To ignore this, add a trailing '?' to the map.\n",
                        map);
        }
    }
    return 0;
}

int opt_map_channel(void *context, const char *, const char *argument)
{
    FileOptions *options = file_options(context);
    // The entry is appended before parsing, and every path that returns keeps it in the list.
    options->channel_maps =
        grow_array(options->channel_maps, &options->channel_map_count, options->channel_map_count + 1);
    ChannelMapping *mapping = &options->channel_maps[options->channel_map_count - 1];

    // A muted channel: -1, optionally with the output file and stream.
    int count = sscanf(argument, "%d:%d.%d", &mapping->channel_index, &mapping->output_file_index,
                       &mapping->output_stream_index);
    // "-1" gives count 1 and "-1:0.1" gives count 3. A normal "0.1.2" reads 0, stops at '.', and
    // gives count 1 with channel 0, so it falls through.
    if ((count == 1 || count == 3) && mapping->channel_index == -1) {
        // A muted channel has no input, so its file and stream are -1.
        mapping->file_index = mapping->stream_index = -1;
        if (count == 1)
            mapping->output_file_index = mapping->output_stream_index = -1;
        return 0;
    }

    // file.stream.channel, optionally with the output file and stream.
    count = sscanf(argument, "%d.%d.%d:%d.%d", &mapping->file_index, &mapping->stream_index,
                   &mapping->channel_index, &mapping->output_file_index, &mapping->output_stream_index);
    // "0.1.2" gives count 3 and "0.1.2:0.0" gives count 5; any other count is a syntax error.
    if (count != 3 && count != 5)
        fatal_error("Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n");
    if (count == 3)
        mapping->output_file_index = mapping->output_stream_index = -1;

    // The input stream must exist and carry audio.
    const int file = mapping->file_index;
    const int stream = mapping->stream_index;
    // The bounds are checked before input_stream_of indexes the arrays.
    if (file < 0 || file >= input_file_count)
        fatal_error("mapchan: invalid input file index: %d\n", file);
    if (stream < 0 || stream >= input_files[file]->stream_count)
        fatal_error("mapchan: invalid input file stream index #%d.%d\n", file, stream);
    const AVCodecParameters *parameters = input_stream_of(file, stream)->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_AUDIO)
        fatal_error("mapchan: stream #%d.%d is not an audio stream.\n", file, stream);

    // A trailing '?' lets a channel the stream lacks pass.
    const int channel = mapping->channel_index;
    // A stereo stream accepts channels 0 and 1, so "0.1.2" fails here, as does any channel of a
    // discarded stream.
    if (channel < 0 || channel >= parameters->ch_layout.nb_channels || discarded_by_user(file, stream)) {
        // A '?' anywhere in the argument makes the failure verbose only, and the entry stays in
        // the list with its parsed values.
        if (strchr(argument, '?')) {
            av_log(nullptr, AV_LOG_VERBOSE, "mapchan: invalid audio channel #%d.%d.%d\n", file, stream,
                   channel);
        } else {
            fatal_error("mapchan: invalid audio channel #%d.%d.%d\n"
                        "To ignore this, add a trailing '?' to the map_channel.\n",
                        file, stream, channel);
        }
    }
    return 0;
}
