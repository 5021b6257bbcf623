// Opening input files.
#include "engine/ffmpeg_opt.h"
#include "engine/not_built_yet.h"

int open_input_file(void *, const char *)
{
    return not_built_yet("Opening input files");
}
