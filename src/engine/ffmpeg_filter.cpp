// Filter graphs.
#include "engine/ffmpeg.h"
#include "engine/not_built_yet.h"

int init_complex_filters()
{
    return filter_graph_count ? not_built_yet("Complex filter graphs") : 0;
}

int check_filter_outputs()
{
    return 0;
}
