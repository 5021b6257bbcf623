#include "jobs/engine_command_line.h"

#include <cstring>

#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// The DV muxer packs a fixed share of sound into every video frame from the
// first on and fails when the sound starts late or drifts, as it does in
// many camera and phone recordings; resampling pads and stretches the sound
// to start with the picture and follow it.
const char dv_audio_filter[] = "aresample=async=1:first_pts=0";

// The engine picks the container from the output name the same way.
bool writes_dv(const char *output)
{
    const AVOutputFormat *format = av_guess_format(nullptr, output, nullptr);
    return format && std::strcmp(format->name, "dv") == 0;
}

int stop_requested(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load();
}

// Opens path with the stop flag as its interrupt check; null on failure.
InputContextOwner open_for_counting(const char *path, const std::atomic<bool> *stop)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    if (stop)
        context->interrupt_callback = {stop_requested, const_cast<std::atomic<bool> *>(stop)};
    // Frees the context itself when it fails.
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0)
        return nullptr;
    return InputContextOwner(context);
}

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

// Whether the file at path opens as media and yields at least one packet.
bool holds_a_packet(const char *path)
{
    InputContextOwner context = open_for_counting(path, nullptr);
    PacketOwner packet(av_packet_alloc());
    return context && packet && av_read_frame(context.get(), packet.get()) >= 0;
}

}  // namespace

int count_packets(const char *path, const std::atomic<bool> *stop)
{
    InputContextOwner context = open_for_counting(path, stop);
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return -1;
    PacketOwner packet(av_packet_alloc());
    if (!packet)
        return -1;
    int count = 0;
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        count++;
        av_packet_unref(packet.get());
    }
    return stopped(stop) ? -1 : count;
}

std::vector<std::string> engine_arguments(const ConversionSettings &settings, const char *source,
                                          const char *output)
{
    std::vector<std::string> arguments = {"start", "-i", source, "-strict", "-2"};
    // An empty encoder name would make the engine look for the encoder "";
    // "No Audio" means no audio stream at all.
    if (settings.audio_codec[0]) {
        arguments.insert(arguments.end(), {"-acodec", settings.audio_codec});
    } else {
        arguments.push_back("-an");
    }
    arguments.insert(arguments.end(), {"-ar", std::to_string(settings.sample_rate), "-ab",
                                       std::to_string(settings.audio_bitrate)});
    if (settings.audio_codec[0] && writes_dv(output))
        arguments.insert(arguments.end(), {"-af", dv_audio_filter});

    const bool has_video = settings.video_codec[0] != '\0';
    if (has_video) {
        arguments.insert(arguments.end(), {"-vcodec", settings.video_codec, "-b:v",
                                           std::to_string(settings.video_bitrate)});
        if (settings.frame_rate[0])
            arguments.insert(arguments.end(), {"-r", settings.frame_rate});
        if (settings.width != 0)
            arguments.insert(arguments.end(), {"-s", std::to_string(settings.width) + "x" +
                                                         std::to_string(settings.height)});
        if (settings.aspect_ratio[0])
            arguments.insert(arguments.end(), {"-aspect", settings.aspect_ratio});
    } else {
        // An audio-only job: without this the container's default video
        // codec would be added for a video source.
        arguments.push_back("-vn");
    }
    arguments.push_back(output);
    return arguments;
}

int convert_file(const ConversionSettings &settings, const char *source, const char *output,
                 const EngineRunHooks &hooks)
{
    const int packets = count_packets(source, hooks.stop);
    if (packets <= 0 || stopped(hooks.stop))
        return -1;

    std::vector<std::string> arguments = engine_arguments(settings, source, output);
    std::vector<char *> vector;
    for (std::string &argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);
    const int result =
        run_engine(static_cast<int>(arguments.size()), vector.data(), packets, settings.channel_layout, hooks);
    // The engine ends a run in which no packet could be decoded with success
    // and only a warning; the row would say "Done" over an empty file.
    if (result == 0 && !holds_a_packet(output)) {
        av_log(nullptr, AV_LOG_ERROR, "%s: nothing of the source could be converted\n", output);
        return -1;
    }
    return result;
}
