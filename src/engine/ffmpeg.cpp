// The engine's entry: run state, the host bridge, signals and the end-of-run
// release.
#include "engine/ffmpeg.h"
#include "engine/ffmpeg_hw.h"
#include "engine/ffmpeg_report.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <unistd.h>

// Each list below is paired with its count and is built up while the options are applied;
// reset_run_state clears both without freeing, so engine_cleanup at the end of the previous run
// must already have released them.
InputFile **input_files;
int input_file_count;
InputStream **input_streams;
int input_stream_count;
OutputFile **output_files;
int output_file_count;
OutputStream **output_streams;
int output_stream_count;
FilterGraph **filter_graphs;
int filter_graph_count;
int step_count;
int frames_duplicated;
int frames_dropped;
// Restored to 1000 by reset_run_state, so a run never inherits a limit raised by an earlier run.
unsigned duplicate_warning_limit = 1000;
AVIOContext *progress_sink;
uint8_t *subtitle_encode_buffer;

int packet_total;
uint64_t audio_channel_layout;
// run_hooks points here between runs, so post_progress and engine_stop_requested can dereference
// it without a null check; its progress is empty and its stop is null.
static const EngineRunHooks no_hooks;
const EngineRunHooks *run_hooks = &no_hooks;

// Written by signal_handler, hence volatile; read by the main loop, by decode_interrupt_check and
// by engine_cleanup.
volatile int last_signal;
volatile int signal_count;
int write_failed;
int setup_done;

FILE *statistics_file;

static EngineHostSettings host_settings;
// Set only by the EngineExit handler in run_engine and cleared by reset_run_state, so after a
// normal return engine_exited reports false.
static bool run_exited;
static int run_exit_status;

// Lock-free, so that a host's signal handler may set a stop token.
static_assert(std::atomic<bool>::is_always_lock_free);

void set_engine_host(const EngineHostSettings &settings)
{
    host_settings = settings;
}

const EngineHostSettings &engine_host()
{
    return host_settings;
}

bool terminal_interaction()
{
    // Both must hold: -stdin being on is not enough when the host has no terminal.
    return stdin_interaction && host_settings.has_terminal;
}

bool engine_stop_requested()
{
    // A null token means no host stop; a relaxed load is enough, since the token is only a flag
    // and guards no other data.
    return run_hooks->stop && run_hooks->stop->load(std::memory_order_relaxed);
}

bool engine_exited()
{
    return run_exited;
}

int engine_exit_status()
{
    return run_exit_status;
}

static void reset_run_state()
{
    input_files = nullptr;
    input_file_count = 0;
    input_streams = nullptr;
    input_stream_count = 0;
    output_files = nullptr;
    output_file_count = 0;
    output_streams = nullptr;
    output_stream_count = 0;
    filter_graphs = nullptr;
    filter_graph_count = 0;
    step_count = 0;
    frames_duplicated = 0;
    frames_dropped = 0;
    duplicate_warning_limit = 1000;
    progress_sink = nullptr;
    subtitle_encode_buffer = nullptr;
    // A failed write belongs to the run it happened in: a later good run
    // must not be reported as failed.
    write_failed = 0;
    // So does a signal: a run in a process that outlives it must not stop
    // before its first step, nor take two signals to interrupt the opening
    // of its files.
    last_signal = 0;
    signal_count = 0;
    setup_done = 0;
    run_exited = false;
    run_exit_status = 0;
}

// Computes the percent in 64 bits so that step_count * 100 cannot overflow int. For example,
// step_count 37 and packet_total 200 give 3700 / 200 = 18; with last_posted 18 nothing is reported
// and 18 is returned. A packet_total of 0 or less never reports.
int post_progress(int last_posted)
{
    if (packet_total <= 0)
        return last_posted;
    int percent = static_cast<int>(static_cast<int64_t>(step_count) * 100 / packet_total);
    if (percent <= last_posted)
        return last_posted;
    if (run_hooks->progress)
        run_hooks->progress(percent);
    return percent;
}

static void signal_handler(int signal_number)
{
    last_signal = signal_number;
    // Read-then-write rather than ++, because the variable is volatile.
    signal_count = signal_count + 1;
    // The fourth signal ends the process at once: write and _exit are used instead of av_log or
    // exit because they can be called from a handler. The size minus 1 leaves out the string's
    // terminating zero.
    if (signal_count > 3) {
        static const char message[] = "Received > 3 system signals, hard exiting\n";
        ssize_t ignored = write(2, message, sizeof message - 1);
        (void)ignored;
        _exit(123);
    }
}

void install_signal_handlers()
{
    if (!host_settings.handles_signals)
        return;
    // Zero-initialized, so sa_flags is 0.
    struct sigaction action {};
    action.sa_handler = signal_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int decode_interrupt_check(void *)
{
    // Non-zero tells FFmpeg to abort a blocking read or write. While setup_done is 0, one signal
    // is enough; if it is 1, only a second signal interrupts I/O, while the first is left to the
    // main loop through last_signal.
    return engine_stop_requested() || signal_count > setup_done;
}

const AVIOInterruptCB interrupt_callback = {decode_interrupt_check, nullptr};

// The outcome of a conversion that ran its course: a stop or a failed write
// leaves a broken file, which must not be reported as done.
static int conversion_result()
{
    // A signal counts even when the loop ended because the outputs were done, since the last step
    // may have been cut short.
    if (last_signal || engine_stop_requested())
        return AVERROR_EXIT;
    if (write_failed)
        return AVERROR(EIO);
    return 0;
}

static int conversion_run()
{
    int ret = transcode_setup();
    if (ret < 0)
        return ret;
    if (terminal_interaction())
        av_log(nullptr, AV_LOG_INFO, "Press [q] to stop, [?] for help\n");

    const int64_t start_time = av_gettime_relative();
    int last_posted = 0;
    // Checked before each step, so a stop set during the set-up performs no step.
    while (!last_signal && !engine_stop_requested()) {
        const int64_t current_time = av_gettime_relative();
        // Posted before the step, so the last step's percent goes out on the next pass or not at
        // all.
        last_posted = post_progress(last_posted);
        // At a terminal, any signal ends the loop, even one that did not set last_signal.
        if (terminal_interaction() && signal_count)
            break;
        if (!needs_more_output()) {
            av_log(nullptr, AV_LOG_VERBOSE, "No more output streams to write to, finishing.\n");
            break;
        }
        ret = conversion_step();
        // AVERROR_EOF from a step is normal and is still counted as a step below.
        if (ret < 0 && ret != AVERROR_EOF) {
            av_log(nullptr, AV_LOG_ERROR, "Error while filtering: %s\n", error_text(ret).c_str());
            break;
        }
        step_count++;
        write_status_report(0, start_time, current_time);
        // Checked again after the report, so a stop during a step does not start another one.
        if (last_signal || engine_stop_requested())
            break;
    }
    // Runs even after a stop or an error break. An error from draining takes precedence over the
    // stop and write-failure checks of conversion_result.
    ret = drain_at_end(start_time);
    return ret < 0 ? ret : conversion_result();
}

int run_engine(int argc, char **argv, int total_packets, uint64_t channel_layout, const EngineRunHooks &hooks)
{
    // Must come first: parsing appends to the lists and may set write_failed or receive signals
    // that belong to this run.
    reset_run_state();
    packet_total = total_packets;
    audio_channel_layout = channel_layout;
    // Keeps only the address, so the hooks must outlive the call; it is put back at the end.
    run_hooks = &hooks;
    if (host_settings.handles_signals)
        setvbuf(stderr, nullptr, _IONBF, 0);
    av_log_set_flags(AV_LOG_SKIP_REPEATED);

    int result;
    // exit_engine throws EngineExit; catching it here lets a fatal error or a listing option
    // return a status instead of ending the process.
    try {
        prescan_arguments(argc, argv, engine_options);
        // Naming no output file is treated like a parse failure.
        if (parse_engine_arguments(argc, argv) < 0 || output_file_count == 0)
            result = -1;
        else
            result = conversion_run();
    } catch (const EngineExit &exit) {
        run_exited = true;
        run_exit_status = exit.status;
        result = exit.status;
    }
    // Runs on both the normal and the EngineExit paths, releasing whatever the run managed to
    // build.
    engine_cleanup();
    // The hooks belong to the caller and end with the call.
    run_hooks = &no_hooks;
    return result;
}

// Frees the subtitles still waiting for a canvas that was never drawn.
static void free_canvas_queue(InputStream *stream)
{
    if (!stream->canvas_queue)
        return;
    AVSubtitle *subtitle;
    // Each entry is a separately allocated AVSubtitle, so both its contents and the record itself
    // are freed.
    while (av_fifo_read(stream->canvas_queue, &subtitle, 1) >= 0) {
        avsubtitle_free(subtitle);
        av_free(subtitle);
    }
    // Clears the pointer, so a second call for the same stream returns at the first check;
    // free_input_filter and free_input_stream may both reach the same stream.
    av_fifo_freep2(&stream->canvas_queue);
}

static void free_input_filter(InputFilter *input)
{
    if (input->frame_queue) {
        AVFrame *frame;
        while (av_fifo_read(input->frame_queue, &frame, 1) >= 0)
            av_frame_free(&frame);
        av_fifo_freep2(&input->frame_queue);
    }
    // The source stream's canvas queue is released here, while the stream still exists: input
    // streams are freed after the graphs.
    if (input->source_stream)
        free_canvas_queue(input->source_stream);
    av_buffer_unref(&input->hw_frames);
    av_freep(&input->name);
    av_free(input);
}

static void free_output_filter(OutputFilter *output)
{
    av_freep(&output->name);
    avfilter_inout_free(&output->pending_link);
    av_freep(&output->formats);
    av_freep(&output->channel_layouts);
    av_freep(&output->sample_rates);
    av_free(output);
}

static void free_filter_graph(FilterGraph *graph)
{
    // The graph itself goes first; inputs and outputs are only the engine's own records of it.
    avfilter_graph_free(&graph->graph);
    for (int i = 0; i < graph->input_count; i++)
        free_input_filter(graph->inputs[i]);
    av_freep(&graph->inputs);
    for (int i = 0; i < graph->output_count; i++)
        free_output_filter(graph->outputs[i]);
    av_freep(&graph->outputs);
    av_freep(&graph->description);
    av_free(graph);
}

static void close_output_file(OutputFile *file)
{
    AVFormatContext *context = file->context;
    if (context) {
        // For AVFMT_NOFILE formats there is no pb opened by the engine to close.
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
    av_dict_free(&file->options);
    av_free(file);
}

// The one place an output stream's fields are released, however far its run
// got.
static void free_output_stream(OutputStream *stream)
{
    for (int i = 0; i < stream->bitstream_filter_count; i++)
        av_bsf_free(&stream->bitstream_filter_contexts[i]);
    av_freep(&stream->bitstream_filter_contexts);
    av_dict_free(&stream->encoder_options);
    av_freep(&stream->forced_key_frames);
    av_freep(&stream->filter_text);
    av_freep(&stream->filter_option);
    av_freep(&stream->filter_script_option);
    av_freep(&stream->log_file_prefix);
    // A failed fclose is only logged, since the run is over; the pointer is cleared either way.
    if (stream->pass_log_file && fclose(stream->pass_log_file))
        av_log(nullptr, AV_LOG_ERROR, "Error closing logfile, loss of information possible: %s\n",
               strerror(errno));
    stream->pass_log_file = nullptr;
    av_freep(&stream->channel_map);
    av_freep(&stream->audio_pad);
    av_freep(&stream->disposition);
    av_freep(&stream->attachment_name);
    av_dict_free(&stream->scaler_options_copy);
    av_dict_free(&stream->resampler_options_copy);
    av_dict_free(&stream->resample_options_copy);
    av_freep(&stream->forced_key_times);
    av_expr_free(stream->forced_key_expression);
    // av_expr_free takes the pointer by value and cannot clear it.
    stream->forced_key_expression = nullptr;
    av_frame_free(&stream->sink_frame);
    av_frame_free(&stream->last_frame);
    if (stream->encoder_context) {
        // Ours, not the codec context's: avcodec_free_context leaves them.
        av_freep(&stream->encoder_context->stats_in);
        av_freep(&stream->encoder_context->chroma_intra_matrix);
        avcodec_free_context(&stream->encoder_context);
    }
    avcodec_parameters_free(&stream->reference_parameters);
    if (stream->pending_packets) {
        AVPacket *packet;
        while (av_fifo_read(stream->pending_packets, &packet, 1) >= 0)
            av_packet_free(&packet);
        av_fifo_freep2(&stream->pending_packets);
    }
    av_free(stream);
}

static void close_input_file(InputFile *file)
{
    avformat_close_input(&file->context);
    av_free(file);
}

static void free_input_stream(InputStream *stream)
{
    av_dict_free(&stream->decoder_options);
    av_freep(&stream->filter_inputs);
    av_freep(&stream->hwaccel_device);
    av_frame_free(&stream->decoder_output_frame);
    av_frame_free(&stream->graph_input_frame);
    avsubtitle_free(&stream->previous_subtitle);
    av_frame_free(&stream->canvas_frame);
    free_canvas_queue(stream);
    av_fifo_freep2(&stream->drain_decode_times);
    avcodec_free_context(&stream->decoder_context);
    av_free(stream);
}

void engine_cleanup()
{
    if (do_benchmark)
        av_log(nullptr, AV_LOG_INFO, "bench: maxrss=%ikB\n", 0);

    // The filter graphs must be released before the input streams, because free_input_filter reads
    // input->source_stream.
    for (int i = 0; i < filter_graph_count; i++)
        free_filter_graph(filter_graphs[i]);
    av_freep(&filter_graphs);
    av_freep(&subtitle_encode_buffer);
    for (int i = 0; i < output_file_count; i++)
        close_output_file(output_files[i]);
    av_freep(&output_files);
    for (int i = 0; i < output_stream_count; i++)
        free_output_stream(output_streams[i]);
    av_freep(&output_streams);
    for (int i = 0; i < input_file_count; i++)
        close_input_file(input_files[i]);
    av_freep(&input_files);
    for (int i = 0; i < input_stream_count; i++)
        free_input_stream(input_streams[i]);
    av_freep(&input_streams);
    release_devices();
    // Zeroed so that a second cleanup, or a later reset, never walks the freed lists.
    filter_graph_count = output_file_count = output_stream_count = 0;
    input_file_count = input_stream_count = 0;

    if (statistics_file) {
        if (fclose(statistics_file))
            av_log(nullptr, AV_LOG_ERROR, "Error closing vstats file, loss of information possible: %s\n",
                   strerror(errno));
        statistics_file = nullptr;
    }
    // Cleared together with the file so the next run can try -vstats again.
    statistics_file_failed = 0;
    av_freep(&statistics_file_name);
    // Opened by -progress while the options were applied; a run that never
    // reached its final report would otherwise keep it open.
    if (progress_sink)
        avio_closep(&progress_sink);

    av_dict_free(&codec_options);
    av_dict_free(&format_options);
    av_dict_free(&resample_options);
    av_dict_free(&scaler_options);
    av_dict_free(&resampler_options);
    avformat_network_deinit();

    if (last_signal)
        av_log(nullptr, AV_LOG_INFO, "Exiting normally, received signal %d.\n", last_signal);
    else if (write_failed && setup_done)
        av_log(nullptr, AV_LOG_INFO, "Conversion failed!\n");
    av_log(nullptr, AV_LOG_QUIET, "%s", "");
}
