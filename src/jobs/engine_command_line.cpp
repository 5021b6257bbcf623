#include "jobs/engine_command_line.h"

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavutil/parseutils.h>
}

#include "ffmpeg_owners/ffmpeg_owners.h"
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

enum class CoverForm { none, stream, attachment };

// How an audio-only output keeps a cover: as a picture stream (ID3 of MP3,
// the iTunes atom of MP4, the picture block of FLAC), as an attached file
// (Matroska), or not at all (FFmpeg 5.1 writes none into WAV, ADTS, AC-3,
// ASF, Ogg, MP2 or RealMedia).
CoverForm cover_form(const AVOutputFormat *container)
{
    for (const char *name : {"mp3", "ipod", "mp4", "mov", "flac"})
        if (named(container, name))
            return CoverForm::stream;
    return named(container, "matroska") ? CoverForm::attachment : CoverForm::none;
}

bool jpeg_or_png(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG;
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
ExpectedStream add_video_options(JobPlan &plan, const ConversionSettings &settings, const SourceStream &video,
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
    return {.type = AVMEDIA_TYPE_VIDEO, .width = shape.width, .height = shape.height};
}

void add_cover_options(JobPlan &plan, const SourceMedia &media, const SourceStream &audio,
                       const SourceStream &cover, CoverForm form)
{
    add(plan.arguments, {"-map", "0:" + std::to_string(audio.index)});
    if (form == CoverForm::stream) {
        add(plan.arguments, {"-map", "0:" + std::to_string(cover.index), "-c:v",
                             jpeg_or_png(cover.codec) ? "copy" : "png"});
    } else {
        plan.attached_picture = media.picture_data;
        plan.attached_picture_type = cover.codec == AV_CODEC_ID_PNG ? "image/png" : "image/jpeg";
    }
    plan.expected.streams.push_back({.type = AVMEDIA_TYPE_VIDEO, .picture = true});
}

// The Ogg muxer writes no chapters; Vorbis comments hold them as
// CHAPTER001=00:01:02.500 and CHAPTER001NAME=title, as players read them.
void add_chapter_comments(std::vector<std::string> &arguments, const std::vector<SourceChapter> &chapters)
{
    for (size_t i = 0; i < chapters.size(); i++) {
        const int64_t milliseconds = std::max<int64_t>(chapters[i].start, 0) / 1000;
        char key[32];
        char time[40];
        std::snprintf(key, sizeof key, "CHAPTER%03zu", i + 1);
        std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(milliseconds / 3600000), static_cast<long long>(milliseconds / 60000 % 60),
                      static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
        add(arguments, {"-metadata", std::string(key) + "=" + time});
        if (!chapters[i].title.empty())
            add(arguments, {"-metadata", std::string(key) + "NAME=" + chapters[i].title});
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
    const SourceStream *audio = media.audio();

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
            plan.expected.streams.push_back(add_video_options(plan, settings, *video, request, demands));
        } else {
            if (settings.width != 0)
                add(arguments, {"-s", std::to_string(settings.width) + "x" + std::to_string(settings.height)});
            if (settings.aspect_ratio[0])
                add(arguments, {"-aspect", settings.aspect_ratio});
        }
    } else {
        const SourceStream *cover = media.cover();
        const CoverForm form = cover_form(container);
        if (has_audio && audio && cover && form != CoverForm::none &&
            (form == CoverForm::stream || jpeg_or_png(cover->codec)))
            add_cover_options(plan, media, *audio, *cover, form);
        else
            // An audio-only job: without this the container's default video
            // codec would be added for a video source.
            arguments.push_back("-vn");
    }

    if (audio && audio->tagged && !media.tagged)
        add(arguments, {"-map_metadata", "0:s:" + std::to_string(audio->index)});
    // The engine drops the source's creation time from the tags it copies,
    // as a new file's own; a recording's date is the user's.
    if (!media.creation_time.empty())
        add(arguments, {"-metadata", "creation_time=" + media.creation_time});
    if (named(container, "ogg"))
        add_chapter_comments(arguments, media.chapters);
    if (named(container, "adts"))
        add(arguments, {"-write_id3v2", "1"});
    arguments.push_back(output);

    // Channels and a rate the job does not name are the encoder's choice.
    if (has_audio && audio)
        plan.expected.streams.push_back({.type = AVMEDIA_TYPE_AUDIO,
                                         .channels = av_popcount64(settings.channel_layout),
                                         .sample_rate = std::max(settings.sample_rate, 0)});
    // The source's length as its packets give it, of the streams the output
    // takes, and as its container gives it: where one is wrong (Ogg files
    // with runs of empty packets, time stamps that jump), the other is not.
    const int64_t span = SourceMedia::span({video, has_audio ? audio : nullptr});
    for (int64_t length : {span, media.duration})
        if (length != AV_NOPTS_VALUE && length > 0)
            plan.expected.lengths.push_back(length);
    return plan;
}

void attach_picture_file(JobPlan &plan, const std::string &path)
{
    const bool png = plan.attached_picture_type == "image/png";
    plan.arguments.insert(plan.arguments.end() - 1,
                          {"-attach", path, "-metadata:s:t:0", "mimetype=" + plan.attached_picture_type,
                           "-metadata:s:t:0", png ? "filename=cover.png" : "filename=cover.jpg"});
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

// A file in the system's temporary folder that holds some bytes while it
// lives.
class TemporaryFile {
public:
    TemporaryFile(const std::string &data, const char *suffix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-XXXXXX").string() + suffix;
        const int descriptor = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
        if (descriptor < 0)
            return;
        const bool written = write(descriptor, data.data(), data.size()) == static_cast<ssize_t>(data.size());
        close(descriptor);
        if (written)
            path_ = pattern;
        else
            unlink(pattern.c_str());
    }
    ~TemporaryFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::string &path() const { return path_; }  // empty when it could not be written

private:
    std::string path_;
};

}  // namespace

int convert_file(const ConversionSettings &settings, const char *source, const char *output,
                 const EngineRunHooks &hooks, EngineEntry engine)
{
    const SourceMedia media = probe_source_media(source, hooks.stop);
    if (media.packets <= 0 || stopped(hooks.stop))
        return -1;

    JobPlan plan = plan_job(settings, media, source, output);
    std::unique_ptr<TemporaryFile> picture;
    if (!plan.attached_picture.empty()) {
        picture = std::make_unique<TemporaryFile>(plan.attached_picture,
                                                  plan.attached_picture_type == "image/png" ? ".png" : ".jpg");
        // Without a file the output goes without its cover, as its
        // container would without one.
        if (!picture->path().empty())
            attach_picture_file(plan, picture->path());
        else
            std::erase_if(plan.expected.streams, [](const ExpectedStream &stream) { return stream.picture; });
    }
    std::vector<char *> vector;
    for (std::string &argument : plan.arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    const int result = engine(static_cast<int>(plan.arguments.size()), vector.data(), media.packets,
                              settings.channel_layout, hooks);
    if (result != 0)
        return result;
    const std::string finding = check_output(output, plan.expected);
    if (finding.empty())
        return 0;
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    av_log(nullptr, AV_LOG_ERROR, "%s\n", finding.c_str());
    return -1;
}
