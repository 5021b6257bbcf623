// What the linked FFmpeg build says about the codecs and containers that
// the profile files name.
#pragma once

#include "ffmpeg_headers.h"
#include "jobs/conversion_settings.h"

#include <string>

// The encoder the engine finds for name: by encoder name first, then
// through the codec descriptor of that name. nullptr when there is none.
const AVCodec *engine_encoder(const char *name);

// The muxer chosen from an output file's extension.
const AVOutputFormat *muxer_for_container(const std::string &container_name);

// True only when the muxer answers that it cannot store the codec; a muxer
// that cannot tell does not refuse.
bool muxer_refuses(const AVOutputFormat *muxer, AVCodecID codec);

// Opens the encoders of settings as the engine would, for a stand-in source
// of 640x480 at 25 fps where the settings keep the source's size or rate,
// and writes the container's header with their streams into memory.
// Returns "" when all of it succeeded, otherwise what failed.
std::string check_encoders_and_header(const ConversionSettings &settings, const std::string &container_name);
