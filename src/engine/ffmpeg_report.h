// What the engine writes about a conversion besides the host's percent: the
// periodic status line and the -progress block, the final statistics, the
// -vstats lines and the -benchmark_all timing lines.
#pragma once

#include <cstdint>

struct OutputStream;

// Writes the status line (to the log, with -stats) and the -progress block
// (to progress_sink), at most every 0.5 s of the relative clock unless
// is_last. Times are microseconds of av_gettime_relative(). The last report
// also closes progress_sink and writes the final statistics.
void write_status_report(int is_last, int64_t start_time, int64_t current_time);

// Logs the sizes written by media type with the muxing overhead against
// total_size (bytes, negative when unknown), the per-file and per-stream
// counts at verbose level, and a warning when nothing was written.
void write_final_statistics(int64_t total_size);

// Appends the -vstats line of a video packet of packet_size bytes that
// stream has just written, opening statistics_file on first use. Writes
// nothing while the file cannot be opened.
void write_video_stats(OutputStream *stream, int packet_size);

// With -benchmark_all, logs the real time since the previous mark with the
// label made from format (printf-style), and starts a new interval; a null
// format only starts the interval.
void benchmark_mark(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The -qphist counters of the status line, kept across runs.
constexpr int QP_HISTOGRAM_SIZE = 52;
extern int qp_histogram_counts[QP_HISTOGRAM_SIZE];

// The relative-clock time of the last periodic report, -1 before the first;
// kept across runs.
extern int64_t last_report_time;

// Set when statistics_file could not be opened in this run, so that the
// failure is reported once and nothing more is tried; engine_cleanup clears
// it with the file.
extern int statistics_file_failed;
