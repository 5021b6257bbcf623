// The engine's entry, its run state and records, the host bridge and the
// end-of-run release.
#pragma once

#include <cstdint>

#include "engine/ffmpeg_opt.h"

// The host's window as the engine sees it: an opaque handle that only the
// host's message poster understands. Null means: post nothing.
using HostWindow = void *;

// Posts message to window with two parameters, without waiting. Installed by
// the host; the engine depends on no window system.
using MessagePoster = void (*)(HostWindow window, unsigned message, intptr_t first,
                               intptr_t second);

// The progress message: first parameter the host's row, second the percent.
constexpr unsigned WM_CONVERSION_PROGRESS = 1024 + 100;

void set_message_poster(MessagePoster poster);

// Records of the run. The stages that fill them add their fields.
struct InputStream {
    int file_index;
    AVStream *stream;
    int discard;        // the user's or the mapping's choice not to use it
    int user_set_discard;
};

struct InputFile {
    AVFormatContext *context;
    int stream_base;  // index of its first stream in the input stream list
    int stream_count;
};

struct OutputStream {
    int file_index;
    int index;
};

struct OutputFile {
    AVFormatContext *context;
    AVDictionary *options;
};

struct FilterGraph {
    int index;
    char *description;
};

// Run state: reset at the start of every run, released at its end.
extern InputFile **input_files;
extern int input_file_count;
extern InputStream **input_streams;
extern int input_stream_count;
extern OutputFile **output_files;
extern int output_file_count;
extern OutputStream **output_streams;
extern int output_stream_count;
extern FilterGraph **filter_graphs;
extern int filter_graph_count;
extern int step_count;
extern int frames_duplicated;
extern int frames_dropped;
extern unsigned duplicate_warning_limit;
extern AVIOContext *progress_sink;
extern uint8_t *subtitle_encode_buffer;

// Given by the host on every run.
extern int packet_total;
extern uint64_t audio_channel_layout;
extern HostWindow host_window;
extern int host_row;

// Process state, kept across runs.
extern volatile int last_signal;
extern volatile int signal_count;
extern int write_failed;
extern int setup_done;

// Converts as the argument vector says and returns 0 when the conversion ran
// to its end; -1 when parsing or opening failed or no output was named; the
// negative error of a failed set-up; the status of a fatal exit (1), or 0
// after a listing option. channel_layout is the mask every encoded audio
// stream gets (0: none given).
int run_engine(int argc, char **argv, int total_packets, uint64_t channel_layout,
               HostWindow window, int row);

// Whether the last run ended through exit_engine, and with which status.
bool engine_exited();
int engine_exit_status();

// Releases everything the run holds.
void engine_cleanup();

// The interrupt check given to every format context the engine opens.
int decode_interrupt_check(void *opaque);
extern const AVIOInterruptCB interrupt_callback;

void install_signal_handlers();

// Posts the rising percent of step_count against packet_total; returns the
// percent now posted (or last_posted when nothing was).
int post_progress(int last_posted);

// The -vstats statistics file, opened on first use within a run.
extern FILE *statistics_file;

// The conversion stages behind run_engine.
int transcode_setup();
int needs_more_output();
int conversion_step();
void write_status_report(int is_last, int64_t start_time, int64_t current_time);
int finish_conversion(int64_t start_time);
void release_output_stream_extras();
