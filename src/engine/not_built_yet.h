// Stages of the engine that do not exist yet end the run with this error
// instead of pretending to work.
#pragma once

#include "engine/ffmpeg_libs.h"

inline int not_built_yet(const char *what)
{
    av_log(nullptr, AV_LOG_ERROR, "%s is not built yet in this version of the engine.\n", what);
    return AVERROR(ENOSYS);
}
