// The conversion itself: set-up, the steps of the main loop and the end
// sequence.
#include "engine/ffmpeg.h"
#include "engine/not_built_yet.h"

int transcode_setup()
{
    for (int i = 0; i < output_file_count; i++)
        av_dump_format(output_files[i]->context, i, output_files[i]->context->url, 1);
    return not_built_yet("The conversion stage");
}

int needs_more_output()
{
    return 0;
}

int conversion_step()
{
    return AVERROR_EOF;
}

int finish_conversion(int64_t)
{
    return 0;
}

void release_output_stream_extras()
{
}
