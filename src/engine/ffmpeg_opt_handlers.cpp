// Handlers of the options that do more than store a value.
#include <cstring>

#include "engine/ffmpeg_opt.h"
#include "engine/not_built_yet.h"

static FileOptions *file_options(void *context)
{
    return static_cast<FileOptions *>(context);
}

// Applies key to the same file as if it had been typed.
static int apply_as(void *context, const char *key, const char *argument)
{
    return set_option_by_name(context, key, argument, engine_options);
}

int opt_codec_alias(void *context, const char *key, const char *argument)
{
    const char letter[2] = {key[0], '\0'};
    return apply_as(context, (std::string("codec:") + letter).c_str(), argument);
}

int opt_frames_alias(void *context, const char *key, const char *argument)
{
    const char letter[2] = {key[0], '\0'};
    return apply_as(context, (std::string("frames:") + letter).c_str(), argument);
}

int opt_filter_alias(void *context, const char *key, const char *argument)
{
    return apply_as(context, key[0] == 'a' ? "filter:a" : "filter:v", argument);
}

int opt_audio_qscale(void *context, const char *, const char *argument)
{
    return apply_as(context, "q:a", argument);
}

// vtag becomes tag:v, absf becomes bsf:a.
int opt_type_suffix_alias(void *context, const char *key, const char *argument)
{
    std::string rebuilt = std::string(key + 1) + ":" + key[0];
    return apply_as(context, rebuilt.c_str(), argument);
}

int opt_qscale(void *context, const char *key, const char *argument)
{
    if (!strcmp(key, "qscale")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
        return apply_as(context, "q:v", argument);
    }
    return apply_as(context, (std::string("q") + (key + strlen("qscale"))).c_str(), argument);
}

int opt_bitrate(void *context, const char *key, const char *argument)
{
    AVDictionary **codec_set = &file_options(context)->group->codec_options;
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
    if (!strcmp(key, "profile")) {
        av_log(nullptr, AV_LOG_WARNING, "Please use -profile:a or -profile:v, -profile is ambiguous\n");
        key = "profile:v";
    }
    av_dict_set(&file_options(context)->group->codec_options, key, argument, 0);
    return 0;
}

int opt_removed_sameq(void *, const char *key, const char *)
{
    av_log(nullptr, AV_LOG_ERROR,
           "Option '%s' was removed. If you are looking for an option to preserve the quality "
           "(which is not what -%s was for), use -qscale 0 or an equivalent quality factor option.\n",
           key, key);
    return AVERROR(EINVAL);
}

int opt_attach(void *context, const char *, const char *argument)
{
    FileOptions *options = file_options(context);
    options->attachments = grow_array(options->attachments, &options->attachment_count,
                                      options->attachment_count + 1);
    options->attachments[options->attachment_count - 1] = argument;
    return 0;
}

int opt_streamid(void *context, const char *key, const char *argument)
{
    FileOptions *options = file_options(context);
    char index_text[16];
    av_strlcpy(index_text, argument, sizeof index_text);
    char *colon = strchr(index_text, ':');
    if (!colon)
        fatal_error("Invalid value '%s' for option '%s', required syntax is 'index:value'\n", argument, key);
    *colon = '\0';
    int index = static_cast<int>(parse_number_or_exit(key, index_text, IS_INT, 0, 1023));
    int id = static_cast<int>(parse_number_or_exit(key, colon + 1, IS_INT, 0, INT_MAX));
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
    snprintf(name, sizeof name, "vstats_%02d%02d%02d.log", now.tm_hour, now.tm_min, now.tm_sec);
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

int opt_preset(void *, const char *, const char *argument)
{
    if (!strncmp(argument, "libx264-lossless", strlen("libx264-lossless")))
        fatal_error("Please use -preset <speed> -qp 0\n");
    fatal_error("File for preset '%s' not found\n", argument);
}

// Handlers whose machinery lands with the stages they belong to.
int opt_timecode(void *, const char *, const char *) { return not_built_yet("The -timecode option"); }
int opt_channel_layout(void *, const char *, const char *) { return not_built_yet("The -channel_layout option"); }
int opt_video_channel(void *, const char *, const char *) { return not_built_yet("The -vc option"); }
int opt_video_standard(void *, const char *, const char *) { return not_built_yet("The -tvstd option"); }
int opt_recording_timestamp(void *, const char *, const char *) { return not_built_yet("The -timestamp option"); }
int opt_abort_on(void *, const char *, const char *) { return not_built_yet("The -abort_on option"); }
int opt_progress(void *, const char *, const char *) { return not_built_yet("The -progress option"); }
int opt_filter_complex(void *, const char *, const char *) { return not_built_yet("Complex filter graphs"); }
int opt_filter_complex_script(void *, const char *, const char *) { return not_built_yet("Complex filter graphs"); }
int opt_target(void *, const char *, const char *) { return not_built_yet("The -target option"); }
int opt_map(void *, const char *, const char *) { return not_built_yet("Stream mapping"); }
int opt_map_channel(void *, const char *, const char *) { return not_built_yet("Channel mapping"); }
