#include "jobs/engine_command_line.h"

#include <strings.h>

#include <cstring>

extern "C" {
#include <libavutil/parseutils.h>
}

#include "jobs/ffmpeg_owners.h"
#include "jobs/output_demands.h"
#include "jobs/picture_shape.h"

namespace {

// The DV muxer packs a fixed share of sound into every video frame from the
// first on and fails when the sound starts late or drifts, as it does in
// many camera and phone recordings; resampling pads and stretches the sound
// to start with the picture and follow it.
const char dv_audio_filter[] = "aresample=async=1:first_pts=0";

bool named(const AVOutputFormat *container, const char *name)
{
    return container && std::strcmp(container->name, name) == 0;
}

// Containers whose players turn the picture by the display matrix they carry.
bool holds_display_matrix(const AVOutputFormat *container)
{
    for (const char *name : {"mp4", "mov", "ipod", "3gp", "3g2", "ismv"})
        if (named(container, name))
            return true;
    return false;
}

// Codecs that take a few fixed frame sizes only (DV, H.263), and those of
// discs and broadcasts (MPEG-1, MPEG-2, Blu-ray) whose players expect them.
bool takes_fixed_frame_sizes(const char *video_codec, const char *output_extension)
{
    for (const char *codec : {"dvvideo", "h263", "mpeg1video", "mpeg2video"})
        if (std::strcmp(video_codec, codec) == 0)
            return true;
    return strcasecmp(output_extension, "m2ts") == 0;
}

const char *extension_of(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot + 1 : "";
}

double frames_per_second(const ConversionSettings &settings, const SourceStream &video)
{
    AVRational rate{0, 1};
    if (settings.frame_rate[0] && av_parse_video_rate(&rate, settings.frame_rate) >= 0 && rate.den > 0)
        return av_q2d(rate);
    return video.frame_rate.num > 0 && video.frame_rate.den > 0 ? av_q2d(video.frame_rate) : 0;
}

void add(std::vector<std::string> &arguments, std::initializer_list<std::string> words)
{
    arguments.insert(arguments.end(), words);
}

// The video options for a source whose picture is known.
void add_video_options(JobPlan &plan, const ConversionSettings &settings, const SourceStream &video,
                                 const PictureRequest &request, const OutputDemands &demands)
{
    const PictureShape shape = shape_picture(video, request);
    if (!shape.filter.empty())
        add(plan.arguments, {"-vf", shape.filter});
    if (!shape.aspect.empty())
        add(plan.arguments, {"-aspect", shape.aspect});
    if (demands.playable_by_device) {
        add(plan.arguments, {"-pix_fmt", "yuv420p"});
        if (demands.h264_profile && std::strcmp(settings.video_codec, "h264") == 0) {
            const int level = h264_level(shape.width, shape.height, frames_per_second(settings, video));
            add(plan.arguments, {"-profile:v", demands.h264_profile, "-level:v", std::to_string(level)});
        }
    }
}

}  // namespace

int count_packets(const char *path, const std::atomic<bool> *stop)
{
    return probe_source_media(path, stop).packets;
}

JobPlan plan_job(const ConversionSettings &settings, const SourceMedia &media, const char *source,
                 const char *output)
{
    JobPlan plan;
    std::vector<std::string> &arguments = plan.arguments;
    // The engine picks the container from the output name the same way.
    const AVOutputFormat *container = av_guess_format(nullptr, output, nullptr);
    const OutputDemands demands = output_demands(settings.format_key);
    const bool has_video = settings.video_codec[0] != '\0';
    const bool has_audio = settings.audio_codec[0] != '\0';
    const bool takes_video =
        container && av_guess_codec(container, nullptr, output, nullptr, AVMEDIA_TYPE_VIDEO) != AV_CODEC_ID_NONE;
    const SourceStream *video = has_video && takes_video ? media.video() : nullptr;

    PictureRequest request{.width = settings.width,
                           .height = settings.height,
                           .aspect_ratio = settings.aspect_ratio,
                           .even_size = demands.playable_by_device};
    if (has_video && takes_fixed_frame_sizes(settings.video_codec, extension_of(output)))
        request.rule = BoxRule::pad;
    request.keeps_display_matrix = video && video->quarter_turns != 0 && holds_display_matrix(container) &&
                                   (settings.width == 0 || request.rule == BoxRule::fit);

    arguments.push_back("start");
    if (request.keeps_display_matrix)
        add(arguments, {"-autorotate", "0"});
    add(arguments, {"-i", source, "-strict", "-2"});
    // An empty encoder name would make the engine look for the encoder "";
    // "No Audio" means no audio stream at all.
    if (has_audio)
        add(arguments, {"-acodec", settings.audio_codec});
    else
        arguments.push_back("-an");
    add(arguments, {"-ar", std::to_string(settings.sample_rate), "-ab", std::to_string(settings.audio_bitrate)});
    if (has_audio && named(container, "dv"))
        add(arguments, {"-af", dv_audio_filter});

    if (has_video) {
        add(arguments, {"-vcodec", settings.video_codec, "-b:v", std::to_string(settings.video_bitrate)});
        if (settings.frame_rate[0])
            add(arguments, {"-r", settings.frame_rate});
        if (video) {
            add_video_options(plan, settings, *video, request, demands);
        } else {
            if (settings.width != 0)
                add(arguments, {"-s", std::to_string(settings.width) + "x" + std::to_string(settings.height)});
            if (settings.aspect_ratio[0])
                add(arguments, {"-aspect", settings.aspect_ratio});
        }
    } else {
        // An audio-only job: without this the container's default video
        // codec would be added for a video source.
        arguments.push_back("-vn");
    }

    arguments.push_back(output);
    return plan;
}

std::vector<std::string> engine_arguments(const ConversionSettings &settings, const char *source,
                                          const char *output)
{
    return plan_job(settings, probe_source_media(source), source, output).arguments;
}

namespace {

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

// Whether the file at path opens as media and yields at least one packet.
bool holds_a_packet(const char *path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0)
        return false;
    InputFormatContext opened(context);
    PacketOwner packet(av_packet_alloc());
    return packet && av_read_frame(context, packet.get()) >= 0;
}

}  // namespace

int convert_file(const ConversionSettings &settings, const char *source, const char *output,
                 HostWindow window, int row, const std::atomic<bool> *stop)
{
    const SourceMedia media = probe_source_media(source, stop);
    if (media.packets <= 0 || stopped(stop))
        return -1;

    JobPlan plan = plan_job(settings, media, source, output);
    std::vector<char *> vector;
    for (std::string &argument : plan.arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    const int result = run_engine(static_cast<int>(plan.arguments.size()), vector.data(), media.packets,
                                  settings.channel_layout, window, row);
    // The engine ends a run in which no packet could be decoded with success
    // and only a warning; the row would say "Done" over an empty file.
    if (result == 0 && !holds_a_packet(output)) {
        av_log(nullptr, AV_LOG_ERROR, "%s: nothing of the source could be converted\n", output);
        return -1;
    }
    return result;
}
