#include "jobs/conversions_at_once.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// The encoder the engine takes for name: an encoder of that name, else the
// first encoder of the codec that name describes.
const AVCodec *encoder_named(const char *name)
{
    if (const AVCodec *encoder = avcodec_find_encoder_by_name(name))
        return encoder;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name);
    return descriptor ? avcodec_find_encoder(descriptor->id) : nullptr;
}

// Whether the encoder spreads one conversion over every core by itself: a
// library with threads of its own (libx264, libvpx) or frame threads. Slice
// threads (mpeg4, mpeg2video) leave much of a frame's work on one thread.
bool fills_the_cores(const AVCodec *encoder)
{
    return encoder->capabilities & (AV_CODEC_CAP_OTHER_THREADS | AV_CODEC_CAP_FRAME_THREADS);
}

// libvpx's threads wait for one another by spinning: beside another
// conversion they spin on cores the other needs.
bool spins_when_crowded(const AVCodec *encoder)
{
    return std::string_view(encoder->name).starts_with("libvpx");
}

}  // namespace

int automatic_conversions_at_once(const ConversionSettings &settings, int cores)
{
    cores = std::max(1, cores);
    if (!settings.video_codec[0])
        return cores;
    const AVCodec *encoder = encoder_named(settings.video_codec);
    // An encoder this build lacks fails the file at once; one at a time is
    // as good as any.
    if (!encoder || spins_when_crowded(encoder))
        return 1;
    // A second conversion fills the gaps the first leaves while it decodes,
    // encodes the sound and writes on one thread; more would only add their
    // memory, for the encoders' own threads take the cores.
    if (fills_the_cores(encoder))
        return std::min(cores, 2);
    return cores;
}

int available_cores()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}
