// The main loop's steps: which output to serve, which input to read, the
// timestamp corrections of what is read, looping inputs, decoding into the
// filter graphs, copying packets, the subtitle canvas and the end sequence.
#include <cstring>

#include "engine/ffmpeg_hw.h"
#include "engine/ffmpeg_report.h"
#include "engine/ffmpeg_transcode.h"

// First error recorded during the run; drain_at_end returns it and sets it back to 0, so a
// following run starts with no failure.
int run_failure;

// Only the first nonzero code is kept: later calls leave an earlier failure in place, and passing
// 0 records nothing.
void fail_run(int error)
{
    if (!run_failure)
        run_failure = error;
}

namespace {

bool is_audio_or_video(const AVStream *st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO || st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

// Whether some output waits for an input whose last read said "try again".
bool some_output_unavailable()
{
    for (int i = 0; i < output_stream_count; i++)
        if (output_streams[i]->unavailable)
            return true;
    return false;
}

// Clears every file's try_again and every output's unavailable flag; called after a successful
// read and after the idle sleep in conversion_step, so inputs that answered EAGAIN are asked
// again.
void clear_try_again()
{
    for (int i = 0; i < input_file_count; i++)
        input_files[i]->try_again = 0;
    for (int i = 0; i < output_stream_count; i++)
        output_streams[i]->unavailable = 0;
}

// A stream neither initialized nor with all inputs ended is returned at once, so streams get set
// up before any is served. Otherwise the unfinished stream with the smallest last muxed decode
// time in microseconds wins; one with no muxed time counts as INT64_MIN and so comes first. If the
// smallest belongs to an unavailable stream the result is null rather than the next-smallest, and
// equal times keep the earlier stream.
OutputStream *pick_output_stream()
{
    int64_t smallest = INT64_MAX;
    OutputStream *chosen = nullptr;
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        int64_t time = INT64_MIN;
        if (ost->last_muxed_decode_time != AV_NOPTS_VALUE)
            time = av_rescale_q(ost->last_muxed_decode_time, ost->stream->time_base, AV_TIME_BASE_Q);
        else
            av_log(nullptr, AV_LOG_DEBUG,
                   "cur_dts is invalid st:%d (%d) [init:%d i_done:%d finish:%d] (this is harmless if it "
                   "occurs once at the start per stream)\n",
                   ost->stream->index, ost->stream->id, ost->initialized, ost->all_inputs_ended, ost->finished);
        if (!ost->initialized && !ost->all_inputs_ended)
            return ost;
        if (!ost->finished && time < smallest) {
            smallest = time;
            chosen = ost->unavailable ? nullptr : ost;
        }
    }
    return chosen;
}

// Picks the graph input whose source should be read next; *chosen stays
// null when none is needed or none can be read. Returns 0 or a negative
// AVERROR code.
int choose_graph_input(FilterGraph *graph, InputStream **chosen)
{
    *chosen = nullptr;
    // Pulls a frame through the graph's oldest sink; success means frames are waiting, so they are
    // drained to the encoders without flushing.
    int ret = avfilter_graph_request_oldest(graph->graph);
    if (ret >= 0)
        return drain_filters(0);
    // The whole graph has ended: drain with flush and finish every output stream it feeds.
    if (ret == AVERROR_EOF) {
        ret = drain_filters(1);
        for (int i = 0; i < graph->output_count; i++)
            if (graph->outputs[i]->output_stream)
                mark_encoder_finished(graph->outputs[i]->output_stream);
        return ret;
    }
    // Anything but EAGAIN is a real error and goes to the caller.
    if (ret != AVERROR(EAGAIN))
        return ret;

    // EAGAIN: the graph needs input. The source whose buffer filter has refused the most requests
    // is the one holding it back. Inputs whose file is at end or waiting to retry, or whose buffer
    // filter does not exist yet, are skipped; ties keep the earlier input, and zero refused
    // requests everywhere picks nothing.
    unsigned most_failed = 0;
    for (int i = 0; i < graph->input_count; i++) {
        InputFilter *input = graph->inputs[i];
        InputStream *ist = input->source_stream;
        const InputFile *file = input_files[ist->file_index];
        if (file->try_again || file->at_end || !input->filter)
            continue;
        const unsigned failed = av_buffersrc_get_nb_failed_requests(input->filter);
        if (failed > most_failed) {
            most_failed = failed;
            *chosen = ist;
        }
    }
    // No readable input: the graph's outputs are marked unavailable, which makes conversion_step
    // sleep and retry rather than spin.
    if (!*chosen)
        for (int i = 0; i < graph->output_count; i++)
            if (graph->outputs[i]->output_stream)
                graph->outputs[i]->output_stream->unavailable = 1;
    return 0;
}

// When native_rate is set, a packet is read only when no stream of the file has decode_time ahead
// of the wall time since its rate_start; e.g. a decode time of 2,000,000 µs with 1,500,000 µs
// elapsed returns EAGAIN. The av_rescale from AV_TIME_BASE to 1,000,000 keeps the value, as both
// are a million.
int read_packet(InputFile *file, AVPacket *packet)
{
    if (file->native_rate) {
        for (int i = 0; i < file->stream_count; i++) {
            const InputStream *ist = input_streams[file->stream_base + i];
            const int64_t due = av_rescale(ist->decode_time, 1000000, AV_TIME_BASE);
            const int64_t elapsed = av_gettime_relative() - ist->rate_start;
            if (due > elapsed)
                return AVERROR(EAGAIN);
        }
    }
    return av_read_frame(file->context, packet);
}

// Keeps in *duration (of *time_base) the longer of itself and candidate.
void keep_longer(int64_t candidate, AVRational candidate_time_base, int64_t *duration, AVRational *time_base)
{
    // A zero *duration is always replaced, whatever its time base. Comparison is across time
    // bases, so 2000 at 1/1000 (2 s) beats 135000 at 1/90000 (1.5 s).
    if (!*duration || av_compare_ts(*duration, *time_base, candidate, candidate_time_base) < 0) {
        *duration = candidate;
        *time_base = candidate_time_base;
    }
}

// Seeks a looping input back to its start and extends its loop offset by
// the length of the pass just read.
int rewind_input(InputFile *file)
{
    AVFormatContext *ic = file->context;
    // Seeks over all streams (-1) to exactly the file's start time; on failure the loop offset and
    // loop count stay as they were.
    int ret = avformat_seek_file(ic, -1, INT64_MIN, ic->start_time, ic->start_time, 0);
    if (ret < 0)
        return ret;

    // When any decoded audio stream has produced samples, only audio streams decide the pass
    // length; otherwise every stream contributes.
    bool has_audio = false;
    for (int i = 0; i < file->stream_count; i++) {
        const InputStream *ist = input_streams[file->stream_base + i];
        if (ist->decode_demand && ist->decoder_context->codec_type == AVMEDIA_TYPE_AUDIO && ist->sample_count)
            has_audio = true;
    }
    for (int i = 0; i < file->stream_count; i++) {
        const InputStream *ist = input_streams[file->stream_base + i];
        const AVStream *st = ist->stream;
        int64_t duration;
        // The base length is one frame past the highest pts, since max_pts - min_pts spans only
        // from the first frame's start to the last one's. For audio that frame is the last decoded
        // one: 1024 samples at 48,000 Hz in a 1/48000 base gives 1024.
        if (has_audio) {
            if (ist->decoder_context->codec_type != AVMEDIA_TYPE_AUDIO || !ist->sample_count)
                continue;
            duration = av_rescale_q(ist->sample_count, AVRational{1, ist->decoder_context->sample_rate},
                                    st->time_base);
        } else if (ist->forced_frame_rate.num) {
            duration = av_rescale_q(1, av_inv_q(ist->forced_frame_rate), st->time_base);
        } else if (st->avg_frame_rate.num) {
            duration = av_rescale_q(1, av_inv_q(st->avg_frame_rate), st->time_base);
        } else {
            // With no rate known, a frame is taken as one tick of the stream's time base.
            duration = 1;
        }
        // The span is added only when positive and when the sum cannot overflow int64; the
        // unsigned subtraction keeps widely spaced pts from overflowing as signed values.
        if (ist->max_pts > ist->min_pts &&
            static_cast<uint64_t>(ist->max_pts) - static_cast<uint64_t>(ist->min_pts) <
                static_cast<uint64_t>(INT64_MAX - duration))
            duration += ist->max_pts - ist->min_pts;
        // max_pts is recorded after the loop shift, so max_pts - min_pts covers every pass so far;
        // the longest stream's value therefore becomes the new total offset, not an increment, and
        // all streams of the file share it.
        keep_longer(duration, st->time_base, &file->loop_duration, &file->loop_duration_time_base);
    }
    // A negative loop_count never reaches 0, so the file loops without end; a positive one counts
    // down, and at 0 read_input stops rewinding.
    if (file->loop_count > 0)
        file->loop_count--;
    return ret;
}

// One debug line per packet, before (after false) or after (after true) the timestamp corrections;
// index is the stream's global index.
void log_demuxer_timestamps(const InputFile *file, const InputStream *ist, const AVPacket *packet, bool after)
{
    const AVStream *st = ist->stream;
    const char *type = av_get_media_type_string(st->codecpar->codec_type);
    const int index = file->stream_base + packet->stream_index;
    if (!after) {
        av_log(nullptr, AV_LOG_INFO,
               "demuxer -> ist_index:%d type:%s next_dts:%s next_dts_time:%s next_pts:%s next_pts_time:%s "
               "pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s off_time:%s\n",
               index, type ? type : "unknown", timestamp_text(ist->next_decode_time).c_str(),
               timestamp_time_text(ist->next_decode_time, AV_TIME_BASE_Q).c_str(),
               timestamp_text(ist->next_presentation_time).c_str(),
               timestamp_time_text(ist->next_presentation_time, AV_TIME_BASE_Q).c_str(),
               timestamp_text(packet->pts).c_str(), timestamp_time_text(packet->pts, st->time_base).c_str(),
               timestamp_text(packet->dts).c_str(), timestamp_time_text(packet->dts, st->time_base).c_str(),
               timestamp_text(file->applied_timestamp_offset).c_str(),
               timestamp_time_text(file->applied_timestamp_offset, AV_TIME_BASE_Q).c_str());
    } else {
        av_log(nullptr, AV_LOG_INFO,
               "demuxer+ffmpeg -> ist_index:%d type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s "
               "off:%s off_time:%s\n",
               index, type ? type : "unknown", timestamp_text(packet->pts).c_str(),
               timestamp_time_text(packet->pts, st->time_base).c_str(), timestamp_text(packet->dts).c_str(),
               timestamp_time_text(packet->dts, st->time_base).c_str(),
               timestamp_text(file->applied_timestamp_offset).c_str(),
               timestamp_time_text(file->applied_timestamp_offset, AV_TIME_BASE_Q).c_str());
    }
}

// Undoes the wrap of timestamps narrower than 64 bits, once per stream.
void correct_wrap(InputFile *file, InputStream *ist, AVPacket *packet)
{
    AVFormatContext *ic = file->context;
    const AVStream *st = ist->stream;
    // Skipped once a packet needed no correction, when the file start is unknown, or when
    // timestamps are full width.
    if (ist->wrap_corrected || ic->start_time == AV_NOPTS_VALUE || st->pts_wrap_bits >= 64)
        return;
    // On a stream's first packet, while the file offset is still minus its start time and the
    // format allows discontinuities, the start is recomputed from non-discarded streams only; a
    // later start moves the offset to minus that start.
    if (ist->next_decode_time == AV_NOPTS_VALUE && file->applied_timestamp_offset == -ic->start_time &&
        (ic->iformat->flags & AVFMT_TS_DISCONT)) {
        int64_t new_start_time = INT64_MAX;
        for (unsigned i = 0; i < ic->nb_streams; i++) {
            const AVStream *other = ic->streams[i];
            if (other->discard == AVDISCARD_ALL || other->start_time == AV_NOPTS_VALUE)
                continue;
            new_start_time = FFMIN(new_start_time, av_rescale_q(other->start_time, other->time_base, AV_TIME_BASE_Q));
        }
        if (new_start_time > ic->start_time) {
            av_log(nullptr, AV_LOG_VERBOSE, "Correcting start time by %" PRId64 "\n", new_start_time - ic->start_time);
            file->applied_timestamp_offset = -new_start_time;
        }
    }
    const int64_t stime = av_rescale_q(ic->start_time, AV_TIME_BASE_Q, st->time_base);
    // Any timestamp more than half a wrap period above the start is taken as wrapped and lowered
    // by one period. With 33 bits and a start of 0 the period is 8,589,934,592; a dts of
    // 8,589,000,000 exceeds 4,294,967,296 and becomes -934,592. A lowered packet clears
    // wrap_corrected, so checking goes on until a packet needs no change.
    const int64_t period = int64_t{1} << st->pts_wrap_bits;
    ist->wrap_corrected = 1;
    if (packet->dts != AV_NOPTS_VALUE && packet->dts > stime + period / 2) {
        packet->dts -= period;
        ist->wrap_corrected = 0;
    }
    if (packet->pts != AV_NOPTS_VALUE && packet->pts > stime + period / 2) {
        packet->pts -= period;
        ist->wrap_corrected = 0;
    }
}

// Subtracts delta, in AV_TIME_BASE units, after rescaling it to the stream's base; callers call it
// only with a known dts, so dts is shifted unchecked.
void shift_packet(AVPacket *packet, int64_t delta, AVRational time_base)
{
    const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, time_base);
    packet->dts -= shift;
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= shift;
}

// PASS_MINMAX carries AV_NOPTS_VALUE (INT64_MIN) through unchanged, so the result can still be
// compared with AV_NOPTS_VALUE.
int64_t decode_time_of(const AVPacket *packet, AVRational time_base)
{
    return av_rescale_q_rnd(packet->dts, time_base, AV_TIME_BASE_Q,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// Three corrections in order: a jump against the file's other streams on a stream's first timed
// packet, the loop offset, then a jump within the stream; the corrected dts is then kept as the
// file's last time.
void correct_discontinuities(InputFile *file, InputStream *ist, AVPacket *packet)
{
    const AVStream *st = ist->stream;
    const bool discontinuous = file->context->iformat->flags & AVFMT_TS_DISCONT;
    // The global thresholds are seconds turned into microseconds; a setting of 10 gives
    // 10,000,000.
    const float threshold = dts_delta_threshold * AV_TIME_BASE;

    int64_t dts = decode_time_of(packet, st->time_base);
    // Only for a stream with no expected decode time yet, in a discontinuous format, without
    // copied timestamps, once another packet of the file was timed. A dts far from that last time
    // moves the file offset and this packet by the difference: last 5 s, dts 100 s, threshold 10 s
    // gives delta 95 s, and the packet lands at 5 s.
    if (is_audio_or_video(st) && dts != AV_NOPTS_VALUE && ist->next_decode_time == AV_NOPTS_VALUE &&
        !copy_timestamps && discontinuous && file->last_time != AV_NOPTS_VALUE) {
        const int64_t delta = dts - file->last_time;
        if (static_cast<float>(delta) < -threshold || static_cast<float>(delta) > threshold) {
            file->applied_timestamp_offset -= delta;
            av_log(nullptr, AV_LOG_DEBUG, "Inter stream timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n",
                   delta, file->applied_timestamp_offset);
            shift_packet(packet, delta, st->time_base);
        }
    }

    // Adds the length of earlier loop passes; max_pts and min_pts are taken after this shift,
    // which rewind_input relies on.
    const int64_t loop_shift = av_rescale_q(file->loop_duration, file->loop_duration_time_base, st->time_base);
    if (packet->pts != AV_NOPTS_VALUE) {
        packet->pts += loop_shift;
        ist->max_pts = FFMAX(packet->pts, ist->max_pts);
        ist->min_pts = FFMIN(packet->pts, ist->min_pts);
    }
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += loop_shift;

    dts = decode_time_of(packet, st->time_base);
    if (is_audio_or_video(st) && dts != AV_NOPTS_VALUE && ist->next_decode_time != AV_NOPTS_VALUE &&
        !copy_timestamps) {
        int64_t delta = dts - ist->next_decode_time;
        // Discontinuous formats absorb a jump beyond the threshold, or a dts more than 0.1 s
        // before the stream's current time, into the file offset, so every stream of the file
        // shifts with it.
        if (discontinuous) {
            if (static_cast<float>(delta) < -threshold || static_cast<float>(delta) > threshold ||
                dts + AV_TIME_BASE / 10 < FFMAX(ist->presentation_time, ist->decode_time)) {
                file->applied_timestamp_offset -= delta;
                av_log(nullptr, AV_LOG_DEBUG,
                       "timestamp discontinuity for stream #%d:%d (id=%d, type=%s): %" PRId64 ", new offset= %" PRId64
                       "\n",
                       ist->file_index, st->index, st->id, av_get_media_type_string(st->codecpar->codec_type),
                       delta, file->applied_timestamp_offset);
                shift_packet(packet, delta, st->time_base);
            }
        } else {
            // Other formats keep their offset; a dts or pts beyond the error threshold from the
            // expected time is dropped, and process_packet then keeps its predicted decode time.
            const float error_threshold = dts_error_threshold * AV_TIME_BASE;
            if (static_cast<float>(delta) < -error_threshold || static_cast<float>(delta) > error_threshold) {
                av_log(nullptr, AV_LOG_WARNING, "DTS %" PRId64 ", next:%" PRId64 " st:%d invalid dropping\n",
                       packet->dts, ist->next_decode_time, packet->stream_index);
                packet->dts = AV_NOPTS_VALUE;
            }
            if (packet->pts != AV_NOPTS_VALUE) {
                // The pts is measured against the expected decode time as well, not against a
                // presentation time.
                delta = av_rescale_q(packet->pts, st->time_base, AV_TIME_BASE_Q) - ist->next_decode_time;
                if (static_cast<float>(delta) < -error_threshold || static_cast<float>(delta) > error_threshold) {
                    av_log(nullptr, AV_LOG_WARNING, "PTS %" PRId64 ", next:%" PRId64 " invalid dropping st:%d\n",
                           packet->pts, ist->next_decode_time, packet->stream_index);
                    packet->pts = AV_NOPTS_VALUE;
                }
            }
        }
    }
    // Kept per file, so the first packet of another stream is compared with it.
    if (packet->dts != AV_NOPTS_VALUE)
        file->last_time = av_rescale_q(packet->dts, st->time_base, AV_TIME_BASE_Q);
}

// A packet of no bytes of a decoded audio stream: it carries no sound.
bool empty_audio_packet(const InputStream *ist, const AVPacket *packet)
{
    return ist->decode_demand && ist->stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->size == 0 &&
           packet->side_data_elems == 0;
}

// Times a packet of a stream that held empty packets by the samples decoded
// before it. Ogg writers that leave runs of empty packets between real ones
// give the demuxer pages whose packet times it works out by counting the
// empty ones as sound: within a page the times run seconds ahead, fall back
// at the next page, and the first page starts seconds before the stream's
// own start. Taken as they stand, every fall counts as a discontinuity of
// the whole file and pushes the other streams' times on by seconds. The
// sound itself is continuous, so a packet starts where the samples before
// it end, never before the stream's start time; a first packet keeps its
// own time unless it lies before that start. Runs before the discontinuity
// checks and the looping offset, so the times are in the domain read.
void time_by_samples(const InputFile *file, InputStream *ist, AVPacket *packet)
{
    const AVStream *st = ist->stream;
    int64_t time = packet->pts;
    // next_decode_time is in microseconds and already includes the loop offset, which is taken
    // back out. E.g. 2,000,000 µs at 1/48000 is 96,000, minus a 48,000-tick loop offset gives
    // 48,000.
    if (ist->next_decode_time != AV_NOPTS_VALUE)
        time = av_rescale_q(ist->next_decode_time, AV_TIME_BASE_Q, st->time_base) -
               av_rescale_q(file->loop_duration, file->loop_duration_time_base, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) {
        const int64_t offset = av_rescale_q(file->applied_timestamp_offset, AV_TIME_BASE_Q, st->time_base);
        // The start passes through the same offset and timestamp_scale read_input has just applied
        // to the packet, so both sides are in one domain.
        const auto start = static_cast<int64_t>(static_cast<double>(st->start_time + offset) * ist->timestamp_scale);
        if (time == AV_NOPTS_VALUE || time < start)
            time = start;
    }
    if (time == AV_NOPTS_VALUE)
        return;
    packet->pts = time;
    packet->dts = time;
}

// Returns 0, AVERROR(EAGAIN) or a negative AVERROR code.
int read_input(int file_index)
{
    InputFile *file = input_files[file_index];
    AVFormatContext *ic = file->context;
    PacketOwner owned = allocate_packet();
    AVPacket *packet = owned.get();

    // try_again makes conversion_step mark the output unavailable, and later sleep and retry.
    int ret = read_packet(file, packet);
    if (ret == AVERROR(EAGAIN)) {
        file->try_again = 1;
        return ret;
    }
    // End or error of a looping file: decoders are drained first, returning while any still yields
    // frames so the pass's last frames are decoded; no_eof keeps the filters open for the next
    // pass. Flushing then resets each decoder before the seek.
    if (ret < 0 && file->loop_count) {
        for (int i = 0; i < file->stream_count; i++) {
            InputStream *ist = input_streams[file->stream_base + i];
            if (ist->decode_demand) {
                if (process_packet(ist, nullptr, true) > 0)
                    return 0;
                avcodec_flush_buffers(ist->decoder_context);
            }
        }
        // A failed seek leaves its error in ret, and the file ends below as a non-looping one
        // would.
        ret = rewind_input(file);
        if (ret < 0)
            av_log(nullptr, AV_LOG_WARNING, "Seek to start failed.\n");
        else
            ret = read_packet(file, packet);
        if (ret == AVERROR(EAGAIN)) {
            file->try_again = 1;
            return ret;
        }
    }
    // End or error: each decoded stream is drained with EOF sent to its filters, and while one
    // still yields frames the function returns 0 to be called again. Copied and subtitle-encoded
    // outputs of the file's streams are then finished here.
    if (ret < 0) {
        if (ret != AVERROR_EOF)
            av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", ic->url, error_text(ret).c_str());
        for (int i = 0; i < file->stream_count; i++) {
            const int index = file->stream_base + i;
            InputStream *ist = input_streams[index];
            if (ist->decode_demand && process_packet(ist, nullptr, false) > 0)
                return 0;
            for (int j = 0; j < output_stream_count; j++) {
                OutputStream *ost = output_streams[j];
                if (ost->source_index == index &&
                    (ost->stream_copy || (ost->encoder && ost->encoder->type == AVMEDIA_TYPE_SUBTITLE)))
                    mark_stream_finished(ost);
            }
        }
        // EAGAIN rather than EOF: with try_again unset, conversion_step takes it as an ordinary
        // step.
        file->at_end = 1;
        return AVERROR(EAGAIN);
    }

    // Any successful read clears every retry flag, so outputs marked unavailable are considered
    // again.
    clear_try_again();
    if (dump_packets)
        av_pkt_dump_log2(nullptr, AV_LOG_INFO, packet, dump_packets_hex, ic->streams[packet->stream_index]);

    // Streams that appeared after opening have no InputStream; warned_streams holds one past the
    // highest index reported, so each new index is warned about once and its packets dropped.
    if (packet->stream_index >= file->stream_count) {
        if (packet->stream_index >= file->warned_streams) {
            const AVStream *st = ic->streams[packet->stream_index];
            const char *type = av_get_media_type_string(st->codecpar->codec_type);
            av_log(nullptr, AV_LOG_WARNING, "New %s stream %d:%d at pos:%" PRId64 " and DTS:%ss\n",
                   type ? type : "unknown", file_index, packet->stream_index, packet->pos,
                   timestamp_time_text(packet->dts, st->time_base).c_str());
            file->warned_streams = packet->stream_index + 1;
        }
        return 0;
    }

    InputStream *ist = input_streams[file->stream_base + packet->stream_index];
    const AVStream *st = ist->stream;
    ist->bytes_read += packet->size;
    ist->packets_read++;
    if (ist->no_output_yet)
        return 0;
    // A decoder takes an empty packet only as the signal to drain, and its
    // time stamps would move the stream's clock with no sound behind them.
    if (empty_audio_packet(ist, packet)) {
        ist->empty_packets++;
        return 0;
    }

    if (packet->flags & AV_PKT_FLAG_CORRUPT)
        av_log(nullptr, exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING, "%s: corrupt input packet in stream %d\n",
               ic->url, packet->stream_index);
    if (debug_timestamps)
        log_demuxer_timestamps(file, ist, packet, false);

    correct_wrap(file, ist, packet);

    // On the first non-empty packet the stream's side data is copied onto the packet, except
    // display matrices and types the packet already carries.
    if (ist->packets_read - ist->empty_packets == 1) {
        for (int i = 0; i < st->nb_side_data; i++) {
            const AVPacketSideData &side = st->side_data[i];
            if (side.type == AV_PKT_DATA_DISPLAYMATRIX || av_packet_get_side_data(packet, side.type, nullptr))
                continue;
            uint8_t *data = av_packet_new_side_data(packet, side.type, side.size);
            // Allocation failure ends the engine.
            if (!data)
                exit_engine(1);
            memcpy(data, side.data, side.size);
        }
    }

    // The file offset is added in the stream's base before timestamp_scale is applied; e.g. an
    // offset of -1,000,000 µs at 1/90000 subtracts 90,000, then the result is scaled.
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += av_rescale_q(file->applied_timestamp_offset, AV_TIME_BASE_Q, st->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += av_rescale_q(file->applied_timestamp_offset, AV_TIME_BASE_Q, st->time_base);
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts = static_cast<int64_t>(static_cast<double>(packet->pts) * ist->timestamp_scale);
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts = static_cast<int64_t>(static_cast<double>(packet->dts) * ist->timestamp_scale);

    // Only streams that have held empty packets are retimed, and before the discontinuity checks
    // see the times.
    if (ist->empty_packets)
        time_by_samples(file, ist, packet);
    correct_discontinuities(file, ist, packet);

    if (debug_timestamps)
        log_demuxer_timestamps(file, ist, packet, true);

    // The packet's pts keeps the subtitle canvases of the file's other streams current before the
    // packet is decoded or copied.
    canvas_heartbeat(ist, packet->pts);
    process_packet(ist, packet, false);
    return 0;
}

// ---------------------------------------------------------------------------
// Decoding.

// The packet that ends a decoder's stream: shared, never written.
const AVPacket *empty_packet()
{
    // Allocated on first use and kept for the process; a packet with no data, which
    // avcodec_send_packet takes as the request to drain.
    static const AVPacket *const empty = av_packet_alloc();
    if (!empty)
        exit_engine(1);
    return empty;
}

// Sends packet (null: nothing to send) and takes one frame. Returns 0 or a
// negative AVERROR code; AVERROR_EOF once the decoder is drained.
int decode(AVCodecContext *context, AVFrame *frame, int *got_frame, const AVPacket *packet)
{
    *got_frame = 0;
    // EOF from send (decoder already draining) is ignored, so frames still pending can be
    // received.
    if (packet) {
        int ret = avcodec_send_packet(context, packet);
        if (ret < 0 && ret != AVERROR_EOF)
            return ret;
    }
    // EAGAIN from receive means no frame yet and is not an error; got_frame stays 0.
    int ret = avcodec_receive_frame(context, frame);
    if (ret < 0 && ret != AVERROR(EAGAIN))
        return ret;
    if (ret >= 0)
        *got_frame = 1;
    return 0;
}

void check_decoded_frame(const InputStream *ist, int got_frame, const AVFrame *frame)
{
    if (got_frame && (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)))
        av_log(nullptr, exit_on_error ? AV_LOG_FATAL : AV_LOG_WARNING, "%s: corrupt decoded frame in stream %d\n",
               input_files[ist->file_index]->context->url, ist->stream->index);
}

int allocate_frames(InputStream *ist)
{
    // Both frames are allocated once per stream and reused; every decode ends by unreferencing
    // them.
    if (!ist->decoder_output_frame && !(ist->decoder_output_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    if (!ist->graph_input_frame && !(ist->graph_input_frame = av_frame_alloc()))
        return AVERROR(ENOMEM);
    return 0;
}

int decode_audio(InputStream *ist, const AVPacket *packet, int *got_output, bool draining, int *decode_failed)
{
    AVCodecContext *dec = ist->decoder_context;
    // Packets of no bytes that carry side data only still come here (empty
    // ones are dropped on reading); a decoder takes a packet without bytes
    // only as the signal to drain.
    if (!draining && packet && packet->size == 0)
        return 0;
    int ret = allocate_frames(ist);
    if (ret < 0)
        return ret;
    AVFrame *frame = ist->decoder_output_frame;

    benchmark_mark(nullptr);
    ret = decode(dec, frame, got_output, packet);
    benchmark_mark("decode_audio %d.%d", ist->file_index, ist->stream->index);
    if (ret < 0)
        *decode_failed = 1;
    // A sample rate of 0 or less would make the length division below divide by zero, so the frame
    // is refused.
    if (ret >= 0 && dec->sample_rate <= 0) {
        av_log(nullptr, AV_LOG_ERROR, "Sample rate %d invalid\n", dec->sample_rate);
        ret = AVERROR_INVALIDDATA;
    }
    if (ret != AVERROR_EOF)
        check_decoded_frame(ist, *got_output, frame);
    if (!*got_output || ret < 0) {
        av_frame_unref(frame);
        return ret;
    }

    ist->samples_decoded += frame->nb_samples;
    ist->frames_decoded++;
    // Length in microseconds from the sample count, by integer division: 1024 samples at 44,100 Hz
    // gives 23,219 µs.
    const int64_t length = int64_t{AV_TIME_BASE} * frame->nb_samples / dec->sample_rate;
    ist->next_presentation_time += length;
    ist->next_decode_time += length;

    AVRational time_base = ist->stream->time_base;
    // A frame without pts takes the packet's pts, or else the stream's decode time, whose
    // microsecond base then replaces the stream's.
    if (frame->pts == AV_NOPTS_VALUE) {
        if (packet && packet->pts != AV_NOPTS_VALUE) {
            frame->pts = packet->pts;
        } else {
            frame->pts = ist->decode_time;
            time_base = AV_TIME_BASE_Q;
        }
    }
    const AVRational sample_time_base{1, dec->sample_rate};
    // av_rescale_delta converts to 1/sample_rate while carrying the rounding remainder in
    // filter_rescale_last, so consecutive frames stay contiguous in samples instead of drifting by
    // rounding.
    if (frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_delta(time_base, frame->pts, sample_time_base, frame->nb_samples,
                                      &ist->filter_rescale_last, sample_time_base);
    // Keeps the last frame's sample count; rewind_input takes it as one frame's length.
    ist->sample_count = frame->nb_samples;

    // A filtering error takes precedence over the decoder's result; both frames are unreferenced
    // either way.
    const int error = send_frame_to_filters(ist, frame);
    av_frame_unref(ist->graph_input_frame);
    av_frame_unref(frame);
    return error < 0 ? error : ret;
}

int decode_video(InputStream *ist, const AVPacket *packet, int *got_output, int64_t *frame_duration,
                 bool draining, int *decode_failed)
{
    AVCodecContext *dec = ist->decoder_context;
    AVStream *st = ist->stream;
    if (!draining && packet && packet->size == 0)
        return 0;
    int ret = allocate_frames(ist);
    if (ret < 0)
        return ret;
    AVFrame *frame = ist->decoder_output_frame;

    // The decoder is given the stream's own decode time in the stream's base.
    int64_t dts = AV_NOPTS_VALUE;
    if (ist->decode_time != AV_NOPTS_VALUE)
        dts = av_rescale_q(ist->decode_time, AV_TIME_BASE_Q, st->time_base);
    // While draining, each expected dts is queued so that frames coming out without a best-effort
    // time can take them in order.
    if (draining) {
        if (!ist->drain_decode_times &&
            !(ist->drain_decode_times = av_fifo_alloc2(8, sizeof(int64_t), AV_FIFO_FLAG_AUTO_GROW)))
            return AVERROR(ENOMEM);
        ret = av_fifo_write(ist->drain_decode_times, &dts, 1);
        if (ret < 0)
            return ret;
    }

    benchmark_mark(nullptr);
    // The decoder sees the stream's own decode time; the packet, which
    // read_input owns, keeps its time for the streams that copy it.
    auto *read = draining ? nullptr : const_cast<AVPacket *>(packet);
    const int64_t packet_dts = read ? read->dts : 0;
    if (read)
        read->dts = dts;
    ret = decode(dec, frame, got_output, packet);
    if (read)
        read->dts = packet_dts;
    benchmark_mark("decode_video %d.%d", ist->file_index, st->index);
    if (ret < 0)
        *decode_failed = 1;

    // The decoder reports more reorder delay than the demuxer: for H.264 the stream's video_delay
    // is raised to match, other codecs only log it.
    if (st->codecpar->video_delay < dec->has_b_frames) {
        if (dec->codec_id == AV_CODEC_ID_H264)
            st->codecpar->video_delay = dec->has_b_frames;
        else
            av_log(nullptr, AV_LOG_WARNING,
                   "video_delay is larger in decoder than demuxer %d > %d.\nIf you want to help, upload a "
                   "sample of this file to https://streams.videolan.org/upload/ and contact the ffmpeg-devel "
                   "mailing list. (ffmpeg-devel@ffmpeg.org)\n",
                   dec->has_b_frames, st->codecpar->video_delay);
    }
    if (ret != AVERROR_EOF)
        check_decoded_frame(ist, *got_output, frame);
    if (*got_output && ret >= 0 &&
        (dec->width != frame->width || dec->height != frame->height || dec->pix_fmt != frame->format))
        av_log(nullptr, AV_LOG_DEBUG, "Frame parameters mismatch context %d,%d,%d != %d,%d,%d\n", frame->width,
               frame->height, frame->format, dec->width, dec->height, dec->pix_fmt);
    if (!*got_output || ret < 0) {
        av_frame_unref(frame);
        return ret;
    }

    // A top_field_first of 0 or 1 overrides the decoder's value; any other value leaves it.
    if (ist->top_field_first == 0 || ist->top_field_first == 1)
        frame->top_field_first = ist->top_field_first;
    ist->frames_decoded++;
    int error = 0;
    // Frames still in the hardware pixel format are replaced by a copy through retrieve_frame when
    // installed; if that fails the frame is neither timed nor sent to the filters.
    if (ist->retrieve_frame && frame->format == ist->hwaccel_pixel_format)
        error = ist->retrieve_frame(dec, frame);
    if (error >= 0) {
        ist->decoded_format = frame->format;

        int64_t best_effort = frame->best_effort_timestamp;
        *frame_duration = frame->pkt_duration;
        // With a forced frame rate the running counter replaces the best-effort time.
        if (ist->forced_frame_rate.num)
            best_effort = ist->forced_rate_counter++;
        // Draining frames with no time take the queued decode times in arrival order.
        if (draining && best_effort == AV_NOPTS_VALUE && ist->drain_decode_times &&
            av_fifo_can_read(ist->drain_decode_times))
            av_fifo_read(ist->drain_decode_times, &best_effort, 1);
        // The time becomes both current and next presentation time; process_packet then adds the
        // frame's duration to the next.
        if (best_effort != AV_NOPTS_VALUE) {
            frame->pts = best_effort;
            const int64_t time = av_rescale_q(best_effort, st->time_base, AV_TIME_BASE_Q);
            if (time != AV_NOPTS_VALUE)
                ist->next_presentation_time = ist->presentation_time = time;
        }
        if (debug_timestamps)
            av_log(nullptr, AV_LOG_INFO,
                   "decoder -> ist_index:%d type:video frame_pts:%s frame_pts_time:%s best_effort_ts:%" PRId64
                   " best_effort_ts_time:%s keyframe:%d frame_type:%d time_base:%d/%d\n",
                   input_files[ist->file_index]->stream_base + st->index, timestamp_text(frame->pts).c_str(),
                   timestamp_time_text(frame->pts, st->time_base).c_str(), best_effort,
                   timestamp_time_text(best_effort, st->time_base).c_str(), frame->key_frame, frame->pict_type,
                   st->time_base.num, st->time_base.den);
        // A known stream sample aspect ratio replaces the decoder's.
        if (st->sample_aspect_ratio.num)
            frame->sample_aspect_ratio = st->sample_aspect_ratio;
        error = send_frame_to_filters(ist, frame);
    }
    av_frame_unref(ist->graph_input_frame);
    av_frame_unref(frame);
    return error < 0 ? error : ret;
}

// An output takes from this input only when mapped to it by global index, not finished, and when
// the output's start time, if set, has been reached.
bool may_take(const InputStream *ist, const OutputStream *ost)
{
    const OutputFile *of = output_files[ost->file_index];
    const int index = input_files[ist->file_index]->stream_base + ist->stream->index;
    return ost->source_index == index && !ost->finished &&
           (of->start_time == AV_NOPTS_VALUE || ist->presentation_time >= of->start_time);
}

// Holds a decoded subtitle and frees it unless handed on.
struct SubtitleHolder {
    AVSubtitle subtitle{};
    bool owned = true;
    ~SubtitleHolder()
    {
        if (owned)
            avsubtitle_free(&subtitle);
    }
};

// Stores a shallow copy of the subtitle in a heap cell, so the rectangles belong to the queued
// copy from then on; on any failure here the caller still owns them.
int queue_for_canvas(InputStream *ist, AVSubtitle *subtitle)
{
    if (!ist->canvas_queue &&
        !(ist->canvas_queue = av_fifo_alloc2(8, sizeof(AVSubtitle *), AV_FIFO_FLAG_AUTO_GROW)))
        return AVERROR(ENOMEM);
    auto *queued = static_cast<AVSubtitle *>(av_malloc(sizeof(AVSubtitle)));
    if (!queued)
        return AVERROR(ENOMEM);
    *queued = *subtitle;
    int ret = av_fifo_write(ist->canvas_queue, &queued, 1);
    if (ret < 0) {
        av_free(queued);
        return ret;
    }
    return 0;
}

int decode_subtitle(InputStream *ist, const AVPacket *packet, int *got_output, int *decode_failed)
{
    SubtitleHolder held;
    // FFmpeg 5.1 declares the packet writable but only reads it.
    int ret = avcodec_decode_subtitle2(ist->decoder_context, &held.subtitle, got_output,
                                       const_cast<AVPacket *>(packet));
    // A failed or empty decode counts as failure; an empty packet is the drain signal and also
    // ends the canvas.
    if (ret < 0 || !*got_output) {
        *decode_failed = 1;
        if (!packet->size)
            canvas_flush(ist);
        return ret;
    }

    // Each subtitle is held back until the next: the new one cuts the held one's display to the
    // gap between their pts, microseconds to milliseconds, and the held one is output instead.
    // Held at 1,000,000 µs for 5000 ms, new at 3,000,000 µs: end 2000, shown 2000 ms. An end of 0
    // or less drops it.
    if (ist->fix_sub_duration) {
        int end = 1;
        if (ist->previous_subtitle_output) {
            end = static_cast<int>(av_rescale(held.subtitle.pts - ist->previous_subtitle.pts, 1, 1000));
            if (end < 0 || static_cast<uint32_t>(end) < ist->previous_subtitle.end_display_time) {
                av_log(nullptr, AV_LOG_DEBUG, "Subtitle duration reduced from %ld to %d%s\n",
                       static_cast<long>(ist->previous_subtitle.end_display_time), end,
                       end <= 0 ? ", dropping it" : "");
                ist->previous_subtitle.end_display_time = static_cast<uint32_t>(FFMAX(end, 0));
            }
        }
        std::swap(*got_output, ist->previous_subtitle_output);
        std::swap(ret, ist->previous_subtitle_result);
        std::swap(held.subtitle, ist->previous_subtitle);
        // After the swaps the holder owns the subtitle being replaced and frees it on return.
        if (end <= 0)
            return ret;
    }
    if (!*got_output)
        return ret;

    // A stream with a canvas draws at once; one that feeds filters before its canvas exists queues
    // the subtitle, and the holder gives up ownership to the queue.
    if (ist->canvas_frame) {
        canvas_update(ist, INT64_MIN, &held.subtitle);
    } else if (ist->filter_input_count) {
        int error = queue_for_canvas(ist, &held.subtitle);
        if (error < 0)
            return error;
        held.owned = false;
    }
    // Subtitles without rectangles still clear the canvas but reach no encoder and are not
    // counted.
    if (!held.subtitle.num_rects)
        return ret;

    ist->frames_decoded++;
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        if (!may_take(ist, ost) || !ost->needs_encoding || !ost->encoder ||
            ost->encoder->type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        subtitle_out(output_files[ost->file_index], ost, &held.subtitle);
    }
    return ret;
}

// Advances the decode time of a stream that is not decoded by the length of packet.
void advance_copied_stream(InputStream *ist, const AVPacket *packet)
{
    // Predicts the next decode time without decoding; audio advances by frame_size samples (1152
    // at 44,100 Hz adds 26,122 µs), or by packet duration when the rate is 0.
    const AVCodecContext *dec = ist->decoder_context;
    const AVStream *st = ist->stream;
    ist->decode_time = ist->next_decode_time;
    switch (dec->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (dec->sample_rate)
            ist->next_decode_time += int64_t{AV_TIME_BASE} * dec->frame_size / dec->sample_rate;
        else
            ist->next_decode_time += av_rescale_q(packet->duration, st->time_base, AV_TIME_BASE_Q);
        break;
    case AVMEDIA_TYPE_VIDEO:
        // A forced rate snaps to the next frame boundary: at 25 fps, 1,010,000 µs rounds to frame
        // 25, so the next time is frame 26 at 1,040,000 µs.
        if (ist->forced_frame_rate.num) {
            const AVRational frame_time = av_inv_q(ist->forced_frame_rate);
            const int64_t frames = av_rescale_q(ist->next_decode_time, AV_TIME_BASE_Q, frame_time);
            ist->next_decode_time = av_rescale_q(frames + 1, frame_time, AV_TIME_BASE_Q);
        } else if (packet->duration) {
            ist->next_decode_time += av_rescale_q(packet->duration, st->time_base, AV_TIME_BASE_Q);
        } else if (dec->framerate.num != 0) {
            const AVCodecParserContext *parser = av_stream_get_parser(st);
            const int ticks = parser ? parser->repeat_pict + 1 : dec->ticks_per_frame;
            ist->next_decode_time +=
                int64_t{AV_TIME_BASE} * dec->framerate.den * ticks / dec->framerate.num / dec->ticks_per_frame;
        }
        break;
    default:
        break;
    }
    // For streams that are not decoded, presentation time follows decode time.
    ist->presentation_time = ist->decode_time;
    ist->next_presentation_time = ist->next_decode_time;
}

void copy_packet(InputStream *ist, OutputStream *ost, const AVPacket *packet)
{
    OutputFile *of = output_files[ost->file_index];
    const InputFile *file = input_files[ist->file_index];
    const AVStream *st = ist->stream;
    // The output start in microseconds (0 when unset) and in the muxer's base; subtracting it
    // makes the output's timestamps begin at the start.
    int64_t start_time = of->start_time == AV_NOPTS_VALUE ? 0 : of->start_time;
    const int64_t start_in_mux = av_rescale_q(start_time, AV_TIME_BASE_Q, ost->mux_time_base);

    PacketOwner owned = allocate_packet();
    AVPacket *out = owned.get();
    // A null packet ends the stream: route_packet gets an empty packet with the end flag.
    if (!packet) {
        route_packet(of, out, ost, true);
        return;
    }

    // Until a packet is written, non-key packets are skipped unless copy_initial_nonkeyframes is
    // set.
    if (!ost->frame_count && !(packet->flags & AV_PKT_FLAG_KEY) && !ost->copy_initial_nonkeyframes)
        return;
    // Until a packet is written, packets before the start are skipped unless copy_prior_start;
    // with copy_timestamps the start is the later of the output start and the input's start plus
    // its user offset.
    if (!ost->frame_count && !ost->copy_prior_start) {
        int64_t compared_start = start_time;
        if (copy_timestamps && file->start_time != AV_NOPTS_VALUE)
            compared_start = FFMAX(start_time, file->start_time + file->user_timestamp_offset);
        if (packet->pts == AV_NOPTS_VALUE ? ist->presentation_time < compared_start
                                          : packet->pts < av_rescale_q(compared_start, AV_TIME_BASE_Q, st->time_base))
            return;
    }
    // Past the output's recording time the stream is finished for encoding and the packet dropped.
    if (of->recording_time != INT64_MAX && ist->presentation_time >= of->recording_time + start_time) {
        mark_encoder_finished(ost);
        return;
    }
    // Past the input's recording time, counted from the input's own start, plus its start_time
    // when timestamps are copied.
    if (file->recording_time != INT64_MAX) {
        int64_t input_start = file->context->start_time == AV_NOPTS_VALUE ? 0 : file->context->start_time;
        if (file->start_time != AV_NOPTS_VALUE && copy_timestamps)
            input_start += file->start_time;
        if (ist->presentation_time >= file->recording_time + input_start) {
            mark_encoder_finished(ost);
            return;
        }
    }

    // sync_time counts copied video packets; with shortest, mark_encoder_finished turns it into an
    // end time.
    if (ost->stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        ost->sync_time++;

    if (av_packet_ref(out, packet) < 0)
        exit_engine(1);
    if (packet->pts != AV_NOPTS_VALUE)
        out->pts = av_rescale_q(packet->pts, st->time_base, ost->mux_time_base) - start_in_mux;
    // Without dts the stream's decode time in microseconds is used.
    if (packet->dts == AV_NOPTS_VALUE)
        out->dts = av_rescale_q(ist->decode_time, AV_TIME_BASE_Q, ost->mux_time_base);
    else
        out->dts = av_rescale_q(packet->dts, st->time_base, ost->mux_time_base);
    out->dts -= start_in_mux;

    const AVCodecContext *dec = ist->decoder_context;
    // Audio with a known dts is retimed sample-exactly by av_rescale_delta, sharing
    // filter_rescale_last with the decode path, and pts is set equal to dts; a packet size that
    // yields no duration falls back to frame_size.
    if (ost->stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->dts != AV_NOPTS_VALUE &&
        dec->sample_rate > 0) {
        int duration = av_get_audio_frame_duration(ist->decoder_context, packet->size);
        if (!duration)
            duration = dec->frame_size;
        out->dts = out->pts = av_rescale_delta(st->time_base, packet->dts, AVRational{1, dec->sample_rate},
                                               duration, &ist->filter_rescale_last, ost->mux_time_base) -
                              start_in_mux;
    }
    out->duration = av_rescale_q(packet->duration, st->time_base, ost->mux_time_base);
    route_packet(of, out, ost, false);
}

// ---------------------------------------------------------------------------
// Subtitle canvas.

int blank_canvas(InputStream *ist)
{
    // Size comes from the decoder, or canvas_width and canvas_height when it reports zero; RGB32
    // with 32-byte alignment, every byte set to 0 (alpha included), padding of each row too.
    AVFrame *frame = ist->canvas_frame;
    av_frame_unref(frame);
    frame->width = ist->decoder_context->width ? ist->decoder_context->width : ist->canvas_width;
    frame->height = ist->decoder_context->height ? ist->decoder_context->height : ist->canvas_height;
    frame->format = AV_PIX_FMT_RGB32;
    int ret = av_frame_get_buffer(frame, 32);
    if (ret < 0)
        return ret;
    memset(frame->data[0], 0, static_cast<size_t>(frame->height) * frame->linesize[0]);
    return 0;
}

void copy_rectangle(AVFrame *canvas, const AVSubtitleRect *rect)
{
    // Only bitmap rectangles can be drawn; others are logged and ignored.
    if (rect->type != SUBTITLE_BITMAP) {
        av_log(nullptr, AV_LOG_WARNING, "sub2video: non-bitmap subtitle\n");
        return;
    }
    // A rectangle not fully inside the canvas is skipped whole, not clipped.
    if (rect->x < 0 || rect->x + rect->w > canvas->width || rect->y < 0 || rect->y + rect->h > canvas->height) {
        av_log(nullptr, AV_LOG_WARNING, "sub2video: rectangle (%d %d %d %d) overflowing %d %d\n", rect->x, rect->y,
               rect->w, rect->h, canvas->width, canvas->height);
        return;
    }
    // Each source byte indexes the rectangle's 32-bit palette in data[1]; canvas pixels are 4
    // bytes, and rows advance by each image's own linesize.
    const auto *palette = reinterpret_cast<const uint32_t *>(rect->data[1]);
    uint8_t *row = canvas->data[0] + static_cast<ptrdiff_t>(rect->y) * canvas->linesize[0] + rect->x * 4;
    const uint8_t *source = rect->data[0];
    for (int y = 0; y < rect->h; y++) {
        auto *pixel = reinterpret_cast<uint32_t *>(row);
        for (int x = 0; x < rect->w; x++)
            pixel[x] = palette[source[x]];
        row += canvas->linesize[0];
        source += rect->linesize[0];
    }
}

void push_canvas(InputStream *ist, int64_t timestamp)
{
    AVFrame *frame = ist->canvas_frame;
    frame->pts = timestamp;
    ist->canvas_last_time = timestamp;
    for (int i = 0; i < ist->filter_input_count; i++) {
        InputFilter *input = ist->filter_inputs[i];
        if (!input->filter)
            continue;
        // KEEP_REF leaves the canvas referenced so it can be pushed again at later times; PUSH
        // sends it through the graph at once. EOF from an ended filter is expected and not
        // reported.
        int ret = av_buffersrc_add_frame_flags(input->filter, frame,
                                               AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
        if (ret < 0 && ret != AVERROR_EOF)
            av_log(nullptr, AV_LOG_WARNING, "Error while add the frame to buffer source(%s).\n",
                   error_text(ret).c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void canvas_update(InputStream *ist, int64_t heartbeat_time, AVSubtitle *subtitle)
{
    // Redraws the canvas from subtitle, or blank when it is null, and pushes it at its start;
    // canvas_end_time records when it expires.
    if (!ist->canvas_frame)
        return;
    const AVRational time_base = ist->stream->time_base;
    int64_t start, end;
    unsigned rectangles = 0;
    if (subtitle) {
        // pts is in microseconds, display times in milliseconds: pts 10,000,000 with start 500
        // gives 10,500,000 µs, then rescaled to the stream's base.
        start = av_rescale_q(subtitle->pts + subtitle->start_display_time * int64_t{1000}, AV_TIME_BASE_Q, time_base);
        end = av_rescale_q(subtitle->pts + subtitle->end_display_time * int64_t{1000}, AV_TIME_BASE_Q, time_base);
        rectangles = subtitle->num_rects;
    } else {
        // A blank canvas starts at the heartbeat time on the first update, otherwise where the
        // last subtitle ended, and never expires.
        start = ist->canvas_initialize ? heartbeat_time : ist->canvas_end_time;
        end = INT64_MAX;
    }
    // On failure the canvas times and flags stay as they were.
    if (blank_canvas(ist) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Impossible to get a blank canvas.\n");
        return;
    }
    for (unsigned i = 0; i < rectangles; i++)
        copy_rectangle(ist->canvas_frame, subtitle->rects[i]);
    push_canvas(ist, start);
    ist->canvas_end_time = end;
    ist->canvas_initialize = 0;
}

void canvas_heartbeat(InputStream *ist, int64_t timestamp)
{
    if (timestamp == AV_NOPTS_VALUE)
        return;
    const InputFile *file = input_files[ist->file_index];
    for (int i = 0; i < file->stream_count; i++) {
        InputStream *other = input_streams[file->stream_base + i];
        if (!other->canvas_frame)
            continue;
        // Subtitles are usually muxed ahead of the other streams.
        const int64_t t = av_rescale_q(timestamp, ist->stream->time_base, other->stream->time_base) - 1;
        // t is one tick before the packet in the subtitle stream's base; nothing happens when a
        // canvas was already pushed at or after it.
        if (t <= other->canvas_last_time)
            continue;
        // An expired subtitle, or a canvas never drawn, is replaced by a blank one starting at the
        // packet's time.
        if (t >= other->canvas_end_time || other->canvas_initialize)
            canvas_update(other, t + 1, nullptr);
        // The canvas is pushed again at t only when some buffer source has refused a request for a
        // frame.
        unsigned requests = 0;
        for (int j = 0; j < other->filter_input_count; j++)
            if (other->filter_inputs[j]->filter)
                requests += av_buffersrc_get_nb_failed_requests(other->filter_inputs[j]->filter);
        if (requests)
            push_canvas(other, t);
    }
}

void canvas_flush(InputStream *ist)
{
    // A subtitle still showing is replaced by a blank canvas starting at its end, then a null
    // frame tells each buffer source that the stream has ended.
    if (ist->canvas_end_time < INT64_MAX)
        canvas_update(ist, INT64_MAX, nullptr);
    for (int i = 0; i < ist->filter_input_count; i++) {
        InputFilter *input = ist->filter_inputs[i];
        if (!input->filter)
            continue;
        int ret = av_buffersrc_add_frame(input->filter, nullptr);
        if (ret < 0 && ret != AVERROR_EOF)
            av_log(nullptr, AV_LOG_WARNING, "Flush the frame error.\n");
    }
}

void mark_encoder_finished(OutputStream *ost)
{
    OutputFile *of = output_files[ost->file_index];
    // The encoder flag is added to any already set. With shortest the file's recording time is cut
    // to this stream's end, e.g. sync_time 250 at 1/25 gives 10,000,000 µs, so its other streams
    // stop there too.
    ost->finished |= ENCODER_FINISHED;
    if (of->shortest) {
        const int64_t end = av_rescale_q(ost->sync_time, ost->encoder_context->time_base, AV_TIME_BASE_Q);
        of->recording_time = FFMIN(of->recording_time, end);
    }
}

void mark_stream_finished(OutputStream *ost)
{
    const OutputFile *of = output_files[ost->file_index];
    // Sets both flags outright; with shortest, every stream of the file ends with it.
    ost->finished = ENCODER_FINISHED | MUXER_FINISHED;
    if (of->shortest)
        for (unsigned i = 0; i < of->context->nb_streams; i++)
            output_streams[of->stream_base + static_cast<int>(i)]->finished = ENCODER_FINISHED | MUXER_FINISHED;
}

int needs_more_output()
{
    // Returns 1 at the first stream still wanting data. Finished streams and streams whose file
    // has reached size_limit are passed over; a stream at max_frames finishes all streams of its
    // file for encoding.
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        const OutputFile *of = output_files[ost->file_index];
        if (ost->finished)
            continue;
        if (of->context->pb && static_cast<uint64_t>(avio_tell(of->context->pb)) >= of->size_limit)
            continue;
        if (ost->frame_count >= ost->max_frames) {
            for (unsigned j = 0; j < of->context->nb_streams; j++)
                mark_encoder_finished(output_streams[of->stream_base + static_cast<int>(j)]);
            continue;
        }
        return 1;
    }
    return 0;
}

int conversion_step()
{
    // No stream to serve: if some output waits on an input that asked to try again, sleep 10 ms
    // and clear the flags; otherwise the run is over.
    OutputStream *ost = pick_output_stream();
    if (!ost) {
        if (some_output_unavailable()) {
            clear_try_again();
            av_usleep(10000);
            return 0;
        }
        av_log(nullptr, AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
        return AVERROR_EOF;
    }

    InputStream *ist = nullptr;
    if (ost->graph_output) {
        FilterGraph *graph = ost->graph_output->owner;
        // A graph not yet built is configured once the formats of all its inputs are known.
        if (!graph->graph && inputs_all_known(graph)) {
            int ret = configure_graph(graph);
            if (ret < 0) {
                av_log(nullptr, AV_LOG_ERROR, "Error reinitializing filters!\n");
                return ret;
            }
        }
        // Built graph: the output stream is initialized, then the graph names the input it is
        // short of; no input named means wait.
        if (graph->graph) {
            init_output_stream_or_give_up(ost);
            int ret = choose_graph_input(graph, &ist);
            if (ret < 0)
                return ret;
            if (!ist)
                return 0;
        } else {
            // Unbuilt graph: read the first input that has produced no decoded frame and whose
            // file has not ended, to learn its format.
            for (int i = 0; i < graph->input_count; i++) {
                InputStream *candidate = graph->inputs[i]->source_stream;
                if (!candidate->has_output && !input_files[candidate->file_index]->at_end) {
                    ist = candidate;
                    break;
                }
            }
            if (!ist) {
                // An input ended without a known format: the graph can never
                // be configured, and picking the stream again would loop
                // forever. The end sequence still tries to open its encoder.
                ost->all_inputs_ended = 1;
                ost->finished |= ENCODER_FINISHED;
                return 0;
            }
        }
    } else {
        // Outputs without a graph must be mapped to an input stream.
        ENGINE_CHECK(ost->source_index >= 0);
        ist = input_streams[ost->source_index];
    }

    // EAGAIN means either a retry (try_again set) or a file that just ended; only a retry marks
    // the output unavailable.
    int ret = read_input(ist->file_index);
    if (ret == AVERROR(EAGAIN)) {
        if (input_files[ist->file_index]->try_again)
            ost->unavailable = 1;
        return 0;
    }
    // EOF counts as a normal step; other errors end the run.
    if (ret < 0)
        return ret == AVERROR_EOF ? 0 : ret;
    // A packet was handled: encode whatever the graphs now give.
    return drain_filters(0);
}

int process_packet(InputStream *ist, const AVPacket *packet, bool no_eof)
{
    AVStream *st = ist->stream;
    AVCodecContext *dec = ist->decoder_context;

    // On a stream's first call its times start at 0, or at minus the decoder's reorder delay at
    // the average rate: 2 frames at 25 fps gives -80,000 µs. A stream that is not decoded adds the
    // first packet's pts to that.
    if (!ist->first_seen) {
        ist->decode_time = 0;
        if (st->avg_frame_rate.num)
            ist->decode_time = static_cast<int64_t>(-dec->has_b_frames * AV_TIME_BASE / av_q2d(st->avg_frame_rate));
        ist->presentation_time = 0;
        if (packet && packet->pts != AV_NOPTS_VALUE && !ist->decode_demand) {
            ist->decode_time += av_rescale_q(packet->pts, st->time_base, AV_TIME_BASE_Q);
            ist->presentation_time = ist->decode_time;
        }
        ist->first_seen = 1;
    }
    // Unknown next times start from the current ones.
    if (ist->next_decode_time == AV_NOPTS_VALUE)
        ist->next_decode_time = ist->decode_time;
    if (ist->next_presentation_time == AV_NOPTS_VALUE)
        ist->next_presentation_time = ist->presentation_time;
    // A packet dts resets the decode time; for decoded video, presentation time is left to the
    // decoder's best-effort time.
    if (packet && packet->dts != AV_NOPTS_VALUE) {
        ist->next_decode_time = ist->decode_time = av_rescale_q(packet->dts, st->time_base, AV_TIME_BASE_Q);
        if (dec->codec_type != AVMEDIA_TYPE_VIDEO || !ist->decode_demand)
            ist->next_presentation_time = ist->presentation_time = ist->decode_time;
    }

    // Draining sends the shared empty packet.
    const AVPacket *first_pass = packet ? packet : empty_packet();
    bool eof_reached = false;
    bool repeating = false;
    // The first pass sends the packet and later passes only receive further frames until none
    // comes. Draining does one decode per call, so callers repeat while the result is 1.
    while (ist->decode_demand) {
        int64_t frame_duration = 0;
        int64_t decode_duration = 0;
        int got_output = 0;
        int decode_failed = 0;
        int ret = 0;
        ist->presentation_time = ist->next_presentation_time;
        ist->decode_time = ist->next_decode_time;

        switch (dec->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            ret = decode_audio(ist, repeating ? nullptr : first_pass, &got_output, !packet, &decode_failed);
            break;
        case AVMEDIA_TYPE_VIDEO:
            ret = decode_video(ist, repeating ? nullptr : first_pass, &got_output, &frame_duration, !packet,
                               &decode_failed);
            // Decode time advances on the first pass, on each extra frame, and on every drain
            // call: by packet duration, else by codec rate; with neither it becomes unknown.
            if (!repeating || !packet || got_output) {
                if (packet && packet->duration) {
                    decode_duration = av_rescale_q(packet->duration, st->time_base, AV_TIME_BASE_Q);
                } else if (dec->framerate.num != 0 && dec->framerate.den != 0) {
                    const AVCodecParserContext *parser = av_stream_get_parser(st);
                    const int ticks = parser ? parser->repeat_pict + 1 : dec->ticks_per_frame;
                    decode_duration = int64_t{AV_TIME_BASE} * dec->framerate.den * ticks / dec->framerate.num /
                                      dec->ticks_per_frame;
                }
                if (ist->decode_time != AV_NOPTS_VALUE && decode_duration)
                    ist->next_decode_time += decode_duration;
                else
                    ist->next_decode_time = AV_NOPTS_VALUE;
            }
            // Next presentation time advances by the frame's own duration when positive, else by
            // the decode duration.
            if (got_output) {
                if (frame_duration > 0)
                    ist->next_presentation_time += av_rescale_q(frame_duration, st->time_base, AV_TIME_BASE_Q);
                else
                    ist->next_presentation_time += decode_duration;
            }
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            // Subtitles are decoded once per call; a drain that succeeds reports EOF so the loop
            // ends.
            if (repeating)
                break;
            ret = decode_subtitle(ist, first_pass, &got_output, &decode_failed);
            if (!packet && ret >= 0)
                ret = AVERROR_EOF;
            break;
        default:
            // Other media types return -1 before any copying.
            return -1;
        }

        ist->decoding_failed = decode_failed;
        if (ret == AVERROR_EOF) {
            eof_reached = true;
            break;
        }
        // decoding_failed tells a decoder error from a filtering error for the message.
        if (ret < 0) {
            if (ist->decoding_failed)
                av_log(nullptr, AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist->file_index,
                       st->index, error_text(ret).c_str());
            else
                av_log(nullptr, AV_LOG_FATAL, "Error while processing the decoded data for stream #%d:%d\n",
                       ist->file_index, st->index);
            break;
        }
        if (got_output)
            ist->has_output = 1;
        if (!got_output || !packet)
            break;
        repeating = true;
    }

    // Only a drain that reached EOF and is not a loop rewind (no_eof) closes the stream's filter
    // inputs.
    if (!packet && ist->decode_demand && eof_reached && !no_eof) {
        if (send_eof_to_filters(ist) < 0)
            av_log(nullptr, AV_LOG_FATAL, "Error marking filters as finished\n");
    }
    if (!ist->decode_demand && packet)
        advance_copied_stream(ist, packet);

    // Copying outputs get the packet, or null while draining, after decoding.
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        if (ost->stream_copy && may_take(ist, ost))
            copy_packet(ist, ost, packet);
    }
    // 1 while the decoder may still give frames, 0 once it reached EOF.
    return !eof_reached;
}

int drain_at_end(int64_t start_time)
{
    // Inputs that ended on reading were drained there; the rest are drained once each, then the
    // encoders.
    for (int i = 0; i < input_stream_count; i++) {
        InputStream *ist = input_streams[i];
        if (!input_files[ist->file_index]->at_end)
            process_packet(ist, nullptr, false);
    }
    drain_encoders();
    av_log(nullptr, AV_LOG_QUIET, "%s", "");

    for (int i = 0; i < output_file_count; i++) {
        OutputFile *of = output_files[i];
        // A file whose header was never written gets no trailer.
        if (!of->header_written) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Nothing was written into output file %d (%s), because at least one of its streams received "
                   "no packets.\n",
                   i, of->context->url);
            // The file holds nothing a player could open.
            fail_run(AVERROR(EIO));
            continue;
        }
        int ret = av_write_trailer(of->context);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error writing trailer of %s: %s\n", of->context->url,
                   error_text(ret).c_str());
            // Without its trailer the file may not open again (an MP4 without its index).
            fail_run(ret);
        }
    }

    write_status_report(1, start_time, av_gettime_relative());

    uint64_t packets_written = 0;
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        if (ost->needs_encoding && ost->encoder_context)
            av_freep(&ost->encoder_context->stats_in);
        packets_written += ost->packets_written;
    }
    // With ABORT_ON_EMPTY_OUTPUT, no packet written across all outputs fails the run.
    if (!packets_written && (abort_on_flags & ABORT_ON_EMPTY_OUTPUT)) {
        av_log(nullptr, AV_LOG_FATAL, "Empty output\n");
        fail_run(AVERROR(EINVAL));
    }

    for (int i = 0; i < input_stream_count; i++) {
        InputStream *ist = input_streams[i];
        if (ist->decode_demand)
            avcodec_close(ist->decoder_context);
    }
    // Devices are released after the decoders holding references to them are closed.
    release_devices();

    // Returns the first failure and resets it, so the next run starts with 0.
    const int result = run_failure;
    run_failure = 0;
    return result;
}
