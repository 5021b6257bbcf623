// Filter graphs.
#include "engine/ffmpeg_filter.h"

#include "engine/ffmpeg.h"
#include "engine/not_built_yet.h"

int create_simple_graph(InputStream *source, OutputStream *stream)
{
    // Each record joins its owner as soon as it exists, so that the run's
    // release finds it whatever fails next.
    FilterGraph *graph = append_record(&filter_graphs, &filter_graph_count);
    graph->index = filter_graph_count - 1;

    OutputFilter *output = append_record(&graph->outputs, &graph->output_count);
    output->output_stream = stream;
    output->owner = graph;
    output->media_type = stream->stream->codecpar->codec_type;
    output->format = -1;
    stream->graph_output = output;

    InputFilter *input = append_record(&graph->inputs, &graph->input_count);
    input->source_stream = source;
    input->owner = graph;
    input->media_type = source->stream->codecpar->codec_type;
    input->format = -1;
    input->frame_queue = av_fifo_alloc2(8, sizeof(AVFrame *), 0);
    if (!input->frame_queue)
        exit_engine(1);
    source->filter_inputs =
        grow_array(source->filter_inputs, &source->filter_input_count, source->filter_input_count + 1);
    source->filter_inputs[source->filter_input_count - 1] = input;
    return 0;
}

int create_complex_graphs()
{
    return filter_graph_count ? not_built_yet("Complex filter graphs") : 0;
}

int check_graph_outputs()
{
    return 0;
}
