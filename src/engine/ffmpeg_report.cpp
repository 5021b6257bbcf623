// The periodic status report, the final statistics and the -vstats lines.
#include "engine/ffmpeg_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/ffmpeg.h"

// Counts status reports by the first video stream's rounded q. Values outside the array are not
// counted, and only the first 32 bins are printed.
int qp_histogram_counts[QP_HISTOGRAM_SIZE];
// -1 means no periodic report has been timed yet. The first call only records the time.
int64_t last_report_time = -1;
// Set once opening the -vstats file has failed, so that no further attempts are made.
int statistics_file_failed;

namespace {

// The real time of the previous benchmark mark, microseconds.
int64_t benchmark_previous_real;

// The smallest end time, so that any stream's end time is larger; stays
// while no stream has one.
constexpr int64_t UNKNOWN_TIME = INT64_MIN + 1;

// The format attribute lets the compiler check each call's arguments against its printf format.
void append_format(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a 1024-byte buffer first. When the output would be longer, it formats again into an
// exact-size string, restarting the va_list because the first pass used it up. For example, a
// length of 1500 allocates 1501 bytes, then drops the NUL. An encoding error appends nothing.
void append_format(std::string &text, const char *format, ...)
{
    char piece[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof piece) {
        text.append(piece, static_cast<size_t>(length));
        return;
    }
    std::string long_piece(static_cast<size_t>(length) + 1, '\0');
    va_start(arguments, format);
    vsnprintf(long_piece.data(), long_piece.size(), format, arguments);
    va_end(arguments);
    long_piece.resize(static_cast<size_t>(length));
    text += long_piece;
}

double psnr(double mean_square_error)
{
    // The error is already divided by 255², so this is 10·log10(255²/error). Zero error gives
    // +infinity.
    return -10.0 * log10(mean_square_error);
}

AVMediaType media_type_of(const OutputStream *stream)
{
    // The encoder context's type is preferred; without one, the muxer stream's type is used, and
    // the result is unknown when neither is set.
    if (stream->encoder_context)
        return stream->encoder_context->codec_type;
    return stream->stream ? stream->stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

AVMediaType media_type_of(const InputStream *stream)
{
    if (stream->decoder_context)
        return stream->decoder_context->codec_type;
    return stream->stream ? stream->stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

const char *media_type_name(AVMediaType type)
{
    const char *name = av_get_media_type_string(type);
    // av_get_media_type_string returns null for types it does not know.
    return name ? name : "unknown";
}

// The bytes the first output file holds so far; negative when unknown. A
// format without a file of its own (AVFMT_NOFILE) has no I/O context.
int64_t first_output_size()
{
    // No output file, or a file without a format or I/O context, gives -1, which the reports print
    // as N/A.
    if (output_file_count < 1 || !output_files[0]->context || !output_files[0]->context->pb)
        return -1;
    AVIOContext *io = output_files[0]->context->pb;
    int64_t size = avio_size(io);
    // When avio_size gives no positive size, the current write position counts as the size.
    if (size <= 0)
        size = avio_tell(io);
    return size;
}

// Appends the PSNR of the three planes and of the whole picture to the status
// text and the progress block.
void append_psnr(std::string &status, std::string &progress, const OutputStream *stream,
                 const AVCodecContext *encoder, bool is_last)
{
    // Upper-case letters label the status line; lower-case names label the progress keys.
    static const char plane_letters[3] = {'Y', 'U', 'V'};
    static const char plane_names[3] = {'y', 'u', 'v'};
    double error_sum = 0;
    double scale_sum = 0;
    status += "PSNR=";
    for (int plane = 0; plane < 3; plane++) {
        double error;
        // Per frame, the luma scale is width*height*255². For 640x480 that is about 2.0e10, and
        // each chroma plane gets a quarter of it. The last report uses the encoder's error totals,
        // so the scale is multiplied by the frame count.
        double scale = encoder->width * encoder->height * 255.0 * 255.0;
        if (is_last) {
            error = static_cast<double>(encoder->error[plane]);
            scale *= stream->frame_count;
        } else {
            error = static_cast<double>(stream->error_sums[plane]);
        }
        if (plane)
            scale /= 4;
        error_sum += error;
        scale_sum += scale;
        double value = psnr(error / scale);
        append_format(status, "%c:%2.2f ", plane_letters[plane], value);
        append_format(progress, "stream_%d_%d_psnr_%c=%2.2f\n", stream->file_index, stream->index,
                      plane_names[plane], value);
    }
    // The overall value comes from the summed errors over the summed scales, not from averaging
    // the three plane PSNRs.
    double value = psnr(error_sum / scale_sum);
    append_format(status, "*:%2.2f ", value);
    append_format(progress, "stream_%d_%d_psnr_all=%2.2f\n", stream->file_index, stream->index, value);
}

}  // namespace

// Emits the throttled status line and the key=value progress block. The first video stream reports
// frames, fps, q, histogram and PSNR; later video streams add only q. The time is the latest muxed
// end time of any stream. The final call counts dropped frames, closes the progress sink and
// writes the final statistics.
void write_status_report(int is_last, int64_t start_time, int64_t current_time)
{
    if (!print_stats && !is_last && !progress_sink)
        return;

    // At most one report every half second; the last one always.
    if (!is_last) {
        // The first periodic call only starts the timer, so the first periodic report comes at
        // least 0.5 s later.
        if (last_report_time == -1) {
            last_report_time = current_time;
            return;
        }
        if (current_time - last_report_time < 500000)
            return;
        last_report_time = current_time;
    }

    // Elapsed wall time in seconds, from microsecond timestamps.
    const float t = static_cast<float>(current_time - start_time) / 1000000;
    const int64_t total_size = first_output_size();

    // What each output stream adds to the status line and the progress block.
    std::string status;
    std::string progress;
    bool first_video_seen = false;
    int64_t pts = UNKNOWN_TIME;
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *stream = output_streams[i];
        const AVCodecContext *encoder = stream->encoder_context;
        // A copied stream has no quantizer, so its q is -1.
        const float q = stream->stream_copy ? -1 : stream->quality / static_cast<float>(FF_QP2LAMBDA);
        const bool is_video = media_type_of(stream) == AVMEDIA_TYPE_VIDEO;

        if (first_video_seen && is_video) {
            append_format(status, "q=%2.1f ", q);
            append_format(progress, "stream_%d_%d_q=%.1f\n", stream->file_index, stream->index, q);
        }
        if (!first_video_seen && is_video) {
            const int frames = stream->frame_count;
            // fps stays 0 during the first second, so early reports do not show inflated rates.
            const float fps = t > 1 ? frames / t : 0;
            // The precision argument is 1 below 9.95 fps and 0 otherwise: 7.5 prints as "7.5" and
            // 25 as " 25".
            append_format(status, "frame=%5d fps=%3.*f q=%3.1f ", frames, fps < 9.95, fps, q);
            append_format(progress, "frame=%d\n", frames);
            append_format(progress, "fps=%.2f\n", fps);
            append_format(progress, "stream_%d_%d_q=%.1f\n", stream->file_index, stream->index, q);
            if (is_last)
                status += "L";
            if (qp_histogram) {
                const long qp = lrintf(q);
                if (qp >= 0 && qp < QP_HISTOGRAM_SIZE)
                    qp_histogram_counts[qp]++;
                // Each of the first 32 bins prints as one hex digit, av_log2(count+1): a count of
                // 0 gives 0, and a count of 5 gives 2.
                for (int j = 0; j < 32; j++)
                    append_format(status, "%X", av_log2(qp_histogram_counts[j] + 1));
            }
            // PSNR is shown only when the encoder computes it, and only once a picture type is
            // recorded, or always on the last report.
            if (encoder && (encoder->flags & AV_CODEC_FLAG_PSNR) &&
                (stream->picture_type != AV_PICTURE_TYPE_NONE || is_last))
                append_psnr(status, progress, stream, encoder, is_last);
            first_video_seen = true;
        }
        // The muxer knows an end time only once it has written a packet.
        if (stream->stream) {
            // The end time is rescaled to microseconds, and the latest one across all streams is
            // kept.
            const int64_t end = av_stream_get_end_pts(stream->stream);
            if (end != AV_NOPTS_VALUE)
                pts = FFMAX(pts, av_rescale_q(end, stream->stream->time_base, AV_TIME_BASE_Q));
        }
        // Dropped frames are added only on the last report, so each stream's count is added once.
        if (is_last)
            frames_dropped += stream->previous_frame_dropped;
    }

    // The output time in hours down to microseconds, the bitrate and the speed.
    const bool time_known = pts != UNKNOWN_TIME;
    // For example, pts 3723500000 µs becomes 1 h 2 min 3 s and 500000 µs. The status line shows
    // "01:02:03.50", and the progress block shows "01:02:03.500000".
    const int64_t magnitude = FFABS(pts);
    int64_t seconds = magnitude / AV_TIME_BASE;
    const int64_t microseconds = magnitude % AV_TIME_BASE;
    int64_t minutes = seconds / 60;
    seconds %= 60;
    const int64_t hours = minutes / 60;
    minutes %= 60;
    const char *sign = pts < 0 ? "-" : "";
    // Bytes*8 divided by milliseconds gives kbit/s: 1000000 bytes at 8000000 µs is 8e6 bits / 8000
    // ms = 1000. An unknown time or size, or a zero time, gives -1, printed as N/A.
    const double bitrate =
        time_known && pts && total_size >= 0 ? total_size * 8 / (pts / 1000.0) : -1;
    // Output seconds per wall-clock second; an unknown time or zero elapsed time gives -1, printed
    // as N/A.
    const double speed = time_known && t != 0 ? static_cast<double>(pts) / AV_TIME_BASE / t : -1;

    // The status text.
    if (total_size < 0)
        status += "size=N/A time=";
    else
        append_format(status, "size=%8.0fkB time=", total_size / 1024.0);
    if (!time_known)
        status += "N/A ";
    else
        append_format(status, "%s%02d:%02d:%02d.%02d ", sign, static_cast<int>(hours),
                      static_cast<int>(minutes), static_cast<int>(seconds),
                      static_cast<int>(100 * microseconds / AV_TIME_BASE));
    if (bitrate < 0)
        status += "bitrate=N/A";
    else
        append_format(status, "bitrate=%6.1fkbits/s", bitrate);
    if (frames_duplicated || frames_dropped)
        append_format(status, " dup=%d drop=%d", frames_duplicated, frames_dropped);
    if (speed < 0)
        status += " speed=N/A";
    else
        append_format(status, " speed=%4.3gx", speed);

    // The progress block.
    if (bitrate < 0)
        progress += "bitrate=N/A\n";
    else
        append_format(progress, "bitrate=%6.1fkbits/s\n", bitrate);
    if (total_size < 0)
        progress += "total_size=N/A\n";
    else
        append_format(progress, "total_size=%lld\n", static_cast<long long>(total_size));
    if (!time_known) {
        progress += "out_time_us=N/A\n";
        progress += "out_time_ms=N/A\n";
        progress += "out_time=N/A\n";
    } else {
        append_format(progress, "out_time_us=%lld\n", static_cast<long long>(pts));
        append_format(progress, "out_time_ms=%lld\n", static_cast<long long>(pts));
        append_format(progress, "out_time=%s%02d:%02d:%02d.%06d\n", sign, static_cast<int>(hours),
                      static_cast<int>(minutes), static_cast<int>(seconds),
                      static_cast<int>(microseconds));
    }
    append_format(progress, "dup_frames=%d\n", frames_duplicated);
    append_format(progress, "drop_frames=%d\n", frames_dropped);
    if (speed < 0)
        progress += "speed=N/A\n";
    else
        append_format(progress, "speed=%4.3gx\n", speed);

    // The status line.
    if (print_stats || is_last) {
        // '\r' lets the next report overwrite the same console line; the last one ends the line.
        const char end = is_last ? '\n' : '\r';
        // With print_stats at 1 and a log level below info, the line goes straight to stderr so
        // that it still appears.
        if (print_stats == 1 && av_log_get_level() < AV_LOG_INFO)
            fprintf(stderr, "%s    %c", status.c_str(), end);
        else
            av_log(nullptr, AV_LOG_INFO, "%s    %c", status.c_str(), end);
        fflush(stderr);
    }

    // The progress block goes out whole.
    if (progress_sink) {
        // Each block ends with "progress=continue", and the final one with "progress=end". The
        // sink is closed only after that final block.
        append_format(progress, "progress=%s\n", is_last ? "end" : "continue");
        avio_write(progress_sink, reinterpret_cast<const unsigned char *>(progress.data()),
                   static_cast<int>(progress.size()));
        avio_flush(progress_sink);
        if (is_last) {
            int ret = avio_closep(&progress_sink);
            if (ret < 0)
                av_log(nullptr, AV_LOG_ERROR, "Error closing progress log, loss of information possible: %s\n",
                       error_text(ret).c_str());
        }
    }

    if (is_last)
        write_final_statistics(total_size);
}

// Logs the per-type size totals and the muxing overhead, then per-stream packet and frame counts
// at verbose level, and warns when nothing was written.
void write_final_statistics(int64_t total_size)
{
    // Sizes by media type.
    uint64_t video_size = 0;
    uint64_t audio_size = 0;
    uint64_t subtitle_size = 0;
    uint64_t other_size = 0;
    uint64_t extra_size = 0;
    uint64_t data_size = 0;
    // Stays true only when every output stream has an encoder with the pass-1 flag and without
    // pass 2 (it is also true with no streams). It only chooses the wording of the empty-output
    // warning.
    bool first_pass_used = true;
    for (int i = 0; i < output_stream_count; i++) {
        const OutputStream *stream = output_streams[i];
        switch (media_type_of(stream)) {
        case AVMEDIA_TYPE_VIDEO:
            video_size += stream->bytes_written;
            break;
        case AVMEDIA_TYPE_AUDIO:
            audio_size += stream->bytes_written;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            subtitle_size += stream->bytes_written;
            break;
        default:
            other_size += stream->bytes_written;
            break;
        }
        const AVCodecContext *encoder = stream->encoder_context;
        if (encoder)
            extra_size += static_cast<uint64_t>(FFMAX(encoder->extradata_size, 0));
        data_size += stream->bytes_written;
        const int pass_flags = encoder ? encoder->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2) : 0;
        if (pass_flags != AV_CODEC_FLAG_PASS1)
            first_pass_used = false;
    }

    std::string line;
    append_format(line,
                  "video:%1.0fkB audio:%1.0fkB subtitle:%1.0fkB other streams:%1.0fkB global headers:%1.0fkB "
                  "muxing overhead: ",
                  video_size / 1024.0, audio_size / 1024.0, subtitle_size / 1024.0, other_size / 1024.0,
                  extra_size / 1024.0);
    // Overhead is (total - data) / data as a percentage: a total of 1050000 bytes with 1000000
    // data bytes prints 5.000000%. It is "unknown" with no data, an unknown size, or a total
    // smaller than the data.
    if (data_size && total_size > 0 && static_cast<uint64_t>(total_size) >= data_size)
        append_format(line, "%f%%", 100.0 * (static_cast<uint64_t>(total_size) - data_size) / data_size);
    else
        line += "unknown";
    line += "\n";
    av_log(nullptr, AV_LOG_INFO, "%s", line.c_str());

    // Per input file and stream, at verbose level.
    for (int i = 0; i < input_file_count; i++) {
        const InputFile *file = input_files[i];
        uint64_t total_packets = 0;
        uint64_t total_bytes = 0;
        av_log(nullptr, AV_LOG_VERBOSE, "Input file #%d (%s):\n", i, file->context ? file->context->url : "");
        for (int j = 0; j < file->stream_count; j++) {
            // A file's input streams sit next to each other in the global array, starting at
            // stream_base.
            const InputStream *stream = input_streams[file->stream_base + j];
            const AVMediaType type = media_type_of(stream);
            total_bytes += stream->bytes_read;
            total_packets += stream->packets_read;
            line.clear();
            append_format(line, "  Input stream #%d:%d (%s): ", i, j, media_type_name(type));
            append_format(line, "%llu packets read (%llu bytes); ",
                          static_cast<unsigned long long>(stream->packets_read),
                          static_cast<unsigned long long>(stream->bytes_read));
            // Decoded frame counts are shown only for streams that were decoded.
            if (stream->decode_demand) {
                append_format(line, "%llu frames decoded", static_cast<unsigned long long>(stream->frames_decoded));
                if (type == AVMEDIA_TYPE_AUDIO)
                    append_format(line, " (%llu samples)", static_cast<unsigned long long>(stream->samples_decoded));
                line += "; ";
            }
            line += "\n";
            av_log(nullptr, AV_LOG_VERBOSE, "%s", line.c_str());
        }
        av_log(nullptr, AV_LOG_VERBOSE, "  Total: %llu packets (%llu bytes) demuxed\n",
               static_cast<unsigned long long>(total_packets), static_cast<unsigned long long>(total_bytes));
    }

    // Per output file and stream, at verbose level.
    for (int i = 0; i < output_file_count; i++) {
        const OutputFile *file = output_files[i];
        uint64_t total_packets = 0;
        uint64_t total_bytes = 0;
        av_log(nullptr, AV_LOG_VERBOSE, "Output file #%d (%s):\n", i, file->context ? file->context->url : "");
        const int stream_count = file->context ? static_cast<int>(file->context->nb_streams) : 0;
        // Bounded both by the muxer's stream count and by the global array, so stream_base + j
        // never runs past the array.
        for (int j = 0; j < stream_count && file->stream_base + j < output_stream_count; j++) {
            const OutputStream *stream = output_streams[file->stream_base + j];
            const AVMediaType type = media_type_of(stream);
            total_bytes += stream->bytes_written;
            total_packets += stream->packets_written;
            line.clear();
            append_format(line, "  Output stream #%d:%d (%s): ", i, j, media_type_name(type));
            if (stream->needs_encoding) {
                append_format(line, "%llu frames encoded", static_cast<unsigned long long>(stream->frames_encoded));
                if (type == AVMEDIA_TYPE_AUDIO)
                    append_format(line, " (%llu samples)", static_cast<unsigned long long>(stream->samples_encoded));
                line += "; ";
            }
            append_format(line, "%llu packets muxed (%llu bytes); ",
                          static_cast<unsigned long long>(stream->packets_written),
                          static_cast<unsigned long long>(stream->bytes_written));
            line += "\n";
            av_log(nullptr, AV_LOG_VERBOSE, "%s", line.c_str());
        }
        av_log(nullptr, AV_LOG_VERBOSE, "  Total: %llu packets (%llu bytes) muxed\n",
               static_cast<unsigned long long>(total_packets), static_cast<unsigned long long>(total_bytes));
    }

    // data_size already includes every stream's bytes, so the sum is zero only when no packet
    // bytes and no extradata were written.
    if (video_size + data_size + subtitle_size + extra_size + audio_size == 0)
        av_log(nullptr, AV_LOG_WARNING, "Output file is empty, nothing was encoded %s",
               first_pass_used ? "\n" : "(check -ss / -t / -frames parameters if used)\n");
}

// Opens the -vstats file on the first call only. Once the open has failed, or when no name is set,
// every later call returns at once. The file is opened even when the stream turns out not to be
// video.
void write_video_stats(OutputStream *stream, int packet_size)
{
    // One attempt per run: a file that cannot be opened is reported once,
    // and no line is written for the rest of the run.
    if (!statistics_file) {
        if (statistics_file_failed || !statistics_file_name)
            return;
        statistics_file = fopen(statistics_file_name, "w");
        if (!statistics_file) {
            statistics_file_failed = 1;
            perror("fopen");
            return;
        }
    }

    const AVCodecContext *encoder = stream->encoder_context;
    if (media_type_of(stream) != AVMEDIA_TYPE_VIDEO || !encoder || !stream->stream)
        return;

    // The frame number is the muxer stream's frame count at the time of the call.
    const int frame_number = static_cast<int>(stream->stream->nb_frames);
    const float q = stream->quality / static_cast<float>(FF_QP2LAMBDA);
    if (vstats_version <= 1)
        fprintf(statistics_file, "frame= %5d q= %2.1f ", frame_number, q);
    else
        fprintf(statistics_file, "out= %2d st= %2d frame= %5d q= %2.1f ", stream->file_index, stream->index,
                frame_number, q);

    // An error sum of -1 means the value is not available, so the PSNR field is left out.
    if (stream->error_sums[0] != -1 && (encoder->flags & AV_CODEC_FLAG_PSNR))
        fprintf(statistics_file, "PSNR= %6.2f ",
                psnr(stream->error_sums[0] / (encoder->width * encoder->height * 255.0 * 255.0)));

    fprintf(statistics_file, "f_size= %6d ", packet_size);

    // Seconds of muxed output so far; it is clamped to 0.01 so the average bitrate never divides
    // by zero or by a tiny time.
    double time = av_stream_get_end_pts(stream->stream) * av_q2d(stream->stream->time_base);
    if (time < 0.01)
        time = 0.01;
    // Takes the packet as one encoder time-base tick. For example, 5000 bytes with a time base of
    // 1/25 gives 40000 bits * 25 / 1000 = 1000 kbit/s.
    const double bitrate = packet_size * 8 / av_q2d(encoder->time_base) / 1000.0;
    const double average_bitrate = static_cast<double>(stream->bytes_written * 8) / time / 1000.0;
    fprintf(statistics_file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
            static_cast<double>(stream->bytes_written) / 1024, time, bitrate, average_bitrate);

    fprintf(statistics_file, "type= %c\n", av_get_picture_type_char(stream->picture_type));
}

// Does nothing unless do_benchmark_all is set. It logs the real time since the previous mark under
// the formatted label; a null format only moves the mark forward.
void benchmark_mark(const char *format, ...)
{
    if (!do_benchmark_all)
        return;
    const int64_t now = av_gettime_relative();
    if (format) {
        char label[1024];
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(label, sizeof label, format, arguments);
        va_end(arguments);
        // Only real time is measured: user and system times stay 0.
        av_log(nullptr, AV_LOG_INFO, "bench: %8llu user %8llu sys %8llu real %s \n", 0ULL, 0ULL,
               static_cast<unsigned long long>(now - benchmark_previous_real), label);
    }
    benchmark_previous_real = now;
}
