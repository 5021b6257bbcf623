// Encoding and muxing: frames out of the filter sinks, frame-rate conversion,
// forced key frames, the encoders, the output bitstream filters, the packet
// writer with its timestamp repairs and its queue, and the encoder flush.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ffmpeg_report.h"
#include "engine/ffmpeg_transcode.h"

namespace {

// The size the muxing queue counts one packet as.
constexpr int PACKET_RECORD_SIZE = 72;
// One encoded subtitle must fit in this many bytes (1 MiB). subtitle_out allocates its shared
// buffer at this size on first use and passes the same size to avcodec_encode_subtitle as the
// limit.
constexpr int SUBTITLE_BUFFER_SIZE = 1024 * 1024;

// Returns the input stream that ost is fed from, or nullptr when source_index is negative. Callers
// test the result before they read any input stream field.
InputStream *source_of(const OutputStream *ost)
{
    return ost->source_index >= 0 ? input_streams[ost->source_index] : nullptr;
}

// Finds the median of three without sorting. min(a,b) is the low candidate, min(max(a,b),c) caps
// the high one at c, and the larger of the two is the middle value. Example: a=5, b=9, c=7 gives
// max(5, min(9,7)) = 7.
int64_t median_of_three(int64_t a, int64_t b, int64_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Array overload used for the three recent copy counts. The cast back is lossless because the
// int64 median is always one of the three int inputs.
int median_of_three(const int (&values)[3])
{
    return static_cast<int>(median_of_three(values[0], values[1], values[2]));
}

// Debug trace of a packet as the encoder returned it. The one time_base is applied to both pts and
// dts, so callers pass whichever base the packet is in at that moment.
void log_encoder_packet(const char *type, const AVPacket *packet, AVRational time_base)
{
    av_log(nullptr, AV_LOG_INFO, "encoder -> type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s\n", type,
           timestamp_text(packet->pts).c_str(), timestamp_time_text(packet->pts, time_base).c_str(),
           timestamp_text(packet->dts).c_str(), timestamp_time_text(packet->dts, time_base).c_str());
}

// The video sync method of a frame of ost.
int effective_sync_method(const OutputFile *of, const OutputStream *ost)
{
    // An explicit sync method always wins. Only VSYNC_AUTO is resolved below, from the muxer's
    // flags and the source file.
    if (video_sync_method != VSYNC_AUTO)
        return video_sync_method;
    // avi is matched by name before the flag checks and gets VFR. Variable-rate formats get VFR,
    // or passthrough when they carry no timestamps at all. Every other format gets CFR.
    const AVOutputFormat *format = of->context->oformat;
    int method;
    if (!strcmp(format->name, "avi"))
        method = VSYNC_VFR;
    else if (format->flags & AVFMT_VARIABLE_FPS)
        method = (format->flags & AVFMT_NOTIMESTAMPS) ? VSYNC_PASSTHROUGH : VSYNC_VFR;
    else
        method = VSYNC_CFR;
    // CFR is relaxed to VSCFR when the source file has a single stream and no user timestamp
    // offset. In video_out, VSCFR differs from CFR only in not duplicating frames to fill a gap
    // before the first frame.
    const InputStream *ist = source_of(ost);
    if (ist && method == VSYNC_CFR) {
        const InputFile *file = input_files[ist->file_index];
        if (file->context->nb_streams == 1 && file->user_timestamp_offset == 0)
            method = VSYNC_VSCFR;
    }
    // With copied timestamps, CFR also becomes VSCFR.
    if (method == VSYNC_CFR && copy_timestamps)
        method = VSYNC_VSCFR;
    return method;
}

// The length of one output frame in encoder time base units.
double frame_duration(const OutputStream *ost, const AVFrame *frame)
{
    const AVCodecContext *enc = ost->encoder_context;
    const InputStream *ist = source_of(ost);
    double duration = 0;
    const AVRational sink_rate = av_buffersink_get_frame_rate(ost->graph_output->filter);
    // The default is one frame at the sink's rate: 1 / (rate × time_base). Example: a sink rate of
    // 25/1 with encoder base 1/25 gives 1/(25 × 0.04) = 1, and base 1/50 gives 2. An unknown rate
    // (zero num or den) leaves 0.
    if (sink_rate.num > 0 && sink_rate.den > 0)
        duration = 1 / (av_q2d(sink_rate) * av_q2d(enc->time_base));
    // A stream that started (its first packet is read) with a known start.
    if (ist && ist->stream->start_time != AV_NOPTS_VALUE && ist->first_seen && ost->frame_rate.num)
        duration = FFMIN(duration, 1 / (av_q2d(ost->frame_rate) * av_q2d(enc->time_base)));
    // With no user filters (no filter option or script, and no description on the first graph, if
    // there is one), the frame's own packet duration replaces the rate-based value, rescaled from
    // input to encoder base and rounded. A result of zero or less keeps the earlier value.
    // Example: 3003 at 1/90000 with base 1/30 gives lrint(1.001) = 1.
    if (!ost->filter_option && !ost->filter_script_option &&
        (filter_graph_count == 0 || !filter_graphs[0]->description) && frame && ist) {
        const long length = lrintf(static_cast<float>(frame->pkt_duration * av_q2d(ist->stream->time_base) /
                                                      av_q2d(enc->time_base)));
        if (length > 0)
            duration = static_cast<double>(length);
    }
    return duration;
}

// Whether picture (at copy index) is to be encoded as a key frame.
bool force_key_frame(OutputStream *ost, const AVFrame *picture, int index, double *time)
{
    const AVCodecContext *enc = ost->encoder_context;
    // The first picture with a pts becomes the reference, so the reported time counts seconds from
    // it. A picture without a pts reports NaN.
    if (ost->forced_key_frame_reference == AV_NOPTS_VALUE && picture->pts != AV_NOPTS_VALUE)
        ost->forced_key_frame_reference = picture->pts;
    *time = picture->pts != AV_NOPTS_VALUE
                ? static_cast<double>(picture->pts - ost->forced_key_frame_reference) * av_q2d(enc->time_base)
                : NAN;
    // Listed times are consumed in order. A picture whose pts reaches the next listed time is
    // forced and the index moves one step. A single picture therefore consumes at most one entry,
    // even when several listed times lie behind it.
    if (ost->forced_key_index < ost->forced_key_count &&
        picture->pts >= ost->forced_key_times[ost->forced_key_index]) {
        ost->forced_key_index++;
        return true;
    }
    // The expression form is evaluated with t set to this picture's time. A nonzero result forces
    // a key frame and records this n and t as the previous forced ones. n counts every picture
    // evaluated here, forced or not.
    if (ost->forced_key_expression) {
        double *variables = ost->forced_key_variables;
        variables[FORCED_KEY_T] = *time;
        const double result = av_expr_eval(ost->forced_key_expression, variables, nullptr);
        bool forced = false;
        if (result) {
            forced = true;
            variables[FORCED_KEY_PREV_FORCED_N] = variables[FORCED_KEY_N];
            variables[FORCED_KEY_PREV_FORCED_T] = variables[FORCED_KEY_T];
            variables[FORCED_KEY_N_FORCED] += 1;
        }
        variables[FORCED_KEY_N] += 1;
        return forced;
    }
    // The "source" mode forces key frames where the input frame was a key frame, but only for copy
    // index 0, so duplicates of that picture are not all forced. Only the first six characters are
    // compared, so any value beginning with "source" matches.
    return ost->forced_key_frames && !strncmp(ost->forced_key_frames, "source", 6) && picture->key_frame == 1 &&
           index == 0;
}

// Routes the packets the video encoder has ready. Returns the size of the
// last packet (0: none), or a negative AVERROR code.
int receive_video_packets(OutputFile *of, OutputStream *ost)
{
    AVCodecContext *enc = ost->encoder_context;
    // One packet is reused on every pass. route_packet unrefs it after each use, so each receive
    // writes into an empty packet.
    PacketOwner owned = allocate_packet();
    AVPacket *packet = owned.get();
    int size = 0;
    for (;;) {
        int ret = avcodec_receive_packet(enc, packet);
        benchmark_mark("encode_video %d.%d", ost->file_index, ost->index);
        // EAGAIN means the encoder wants more input. It ends the loop normally and returns the
        // size of the last packet handed on, or 0 if there was none.
        if (ret == AVERROR(EAGAIN))
            return size;
        if (ret < 0)
            return ret;
        if (debug_timestamps)
            log_encoder_packet("video", packet, enc->time_base);
        // An encoder without delay that leaves pts unset gets sync_time. That value is still the
        // slot of the frame just sent, because video_out increments sync_time only after this
        // function returns.
        if (packet->pts == AV_NOPTS_VALUE && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
            packet->pts = ost->sync_time;
        // From here on the packet is in mux_time_base, the base that route_packet and mux_packet
        // expect.
        av_packet_rescale_ts(packet, enc->time_base, ost->mux_time_base);
        if (debug_timestamps)
            log_encoder_packet("video", packet, ost->mux_time_base);
        size = packet->size;
        route_packet(of, packet, ost, false);
        // Two-pass statistics are appended once per received packet.
        if (ost->pass_log_file && enc->stats_out)
            fprintf(ost->pass_log_file, "%s", enc->stats_out);
    }
}

// Writes the output stream's field order from the picture being encoded, so the last picture sent
// decides the value. For the same top-field-first flag, MJPEG gets TT/BB and every other codec
// gets TB/BT.
void set_field_order(OutputStream *ost, const AVFrame *picture)
{
    AVCodecParameters *par = ost->stream->codecpar;
    if (picture->interlaced_frame) {
        if (ost->encoder_context->codec->id == AV_CODEC_ID_MJPEG)
            par->field_order = picture->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
        else
            par->field_order = picture->top_field_first ? AV_FIELD_TB : AV_FIELD_BT;
    } else {
        par->field_order = AV_FIELD_PROGRESSIVE;
    }
}

// Pulls every frame the buffer sink already holds, without asking the graph for more (NO_REQUEST),
// and passes each frame to video_out or audio_out. The single sink_frame is reused and unref'd
// after each frame. The loop ends at the first negative return.
void drain_stream_filter(OutputStream *ost, bool flushing)
{
    OutputFile *of = output_files[ost->file_index];
    AVFilterContext *sink = ost->graph_output->filter;
    AVCodecContext *enc = ost->encoder_context;
    AVFrame *frame = ost->sink_frame;
    for (;;) {
        int ret = av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
        if (ret < 0) {
            // EAGAIN and EOF end the loop quietly, and other errors are logged. On EOF while
            // flushing, a video sink gives video_out a null frame, so that its last frame can be
            // repeated as the recent copy counts suggest.
            if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                av_log(nullptr, AV_LOG_WARNING, "Error in av_buffersink_get_frame_flags(): %s\n",
                       error_text(ret).c_str());
            else if (flushing && ret == AVERROR_EOF && av_buffersink_get_type(sink) == AVMEDIA_TYPE_VIDEO)
                video_out(of, ost, nullptr, static_cast<double>(AV_NOPTS_VALUE));
            return;
        }
        // Frames of a finished stream are still taken out of the sink, then discarded without
        // being encoded.
        if (ost->finished) {
            av_frame_unref(frame);
            continue;
        }
        double exact_time = static_cast<double>(AV_NOPTS_VALUE);
        // exact_time keeps sub-unit precision. The encoder base's denominator is scaled up by
        // 2^extra to reach about 2^29 (extra is clipped to 0..16), the rescale is done in that
        // finer base, and the result is divided back. Example: base 1/25 gives av_log2 = 4, extra
        // = min(25,16) = 16, fine = 1/1638400. The file start time (0 when unset) is subtracted in
        // both bases.
        if (frame->pts != AV_NOPTS_VALUE) {
            const int64_t start_time = of->start_time == AV_NOPTS_VALUE ? 0 : of->start_time;
            const AVRational sink_time_base = av_buffersink_get_time_base(sink);
            AVRational fine = enc->time_base;
            const int extra = av_clip(29 - av_log2(fine.den), 0, 16);
            fine.den <<= extra;
            exact_time = static_cast<double>(av_rescale_q(frame->pts, sink_time_base, fine) -
                                             av_rescale_q(start_time, AV_TIME_BASE_Q, fine));
            exact_time /= 1 << extra;
            // Exact midpoints would round either way in the rate conversion.
            exact_time += (exact_time > 0 ? 1 : -1) * 1.0 / (1 << 17);
            // The integer pts is rescaled without the extra precision. video_out bases its rate
            // decisions on exact_time, while audio_out uses this pts.
            frame->pts = av_rescale_q(frame->pts, sink_time_base, enc->time_base) -
                         av_rescale_q(start_time, AV_TIME_BASE_Q, enc->time_base);
        }
        switch (av_buffersink_get_type(sink)) {
        case AVMEDIA_TYPE_VIDEO:
            // Without a user-set aspect ratio, the encoder takes the aspect ratio of each filtered
            // frame.
            if (!ost->frame_aspect_ratio.num)
                enc->sample_aspect_ratio = frame->sample_aspect_ratio;
            if (debug_timestamps)
                av_log(nullptr, AV_LOG_INFO, "filter -> pts:%s pts_time:%s exact:%f time_base:%d/%d\n",
                       timestamp_text(frame->pts).c_str(), timestamp_time_text(frame->pts, enc->time_base).c_str(),
                       exact_time, enc->time_base.num, enc->time_base.den);
            video_out(of, ost, frame, exact_time);
            break;
        case AVMEDIA_TYPE_AUDIO:
            // A frame whose channel count differs from the encoder's is skipped with an error when
            // the encoder cannot change parameters. The frame is still unref'd below.
            if (!(enc->codec->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
                enc->ch_layout.nb_channels != frame->ch_layout.nb_channels) {
                av_log(nullptr, AV_LOG_ERROR,
                       "Audio filter graph output is not normalized and encoder does not support parameter "
                       "changes\n");
                break;
            }
            audio_out(of, ost, frame);
            break;
        default:
            break;
        }
        av_frame_unref(frame);
    }
}

// Finishes a stream that never got data: its encoder is opened all the same,
// so that its file gets a header. Returns whether it is ready to flush.
bool initialize_for_flush(OutputStream *ost)
{
    av_log(nullptr, AV_LOG_WARNING, "Finishing stream %d:%d without any data written to it.\n", ost->file_index,
           ost->index);
    // When the stream's graph was never configured, each input still lacking a format takes its
    // parameters from its stream. The graph is configured only once every input is known, and the
    // stream is then marked finished.
    FilterGraph *graph = ost->graph_output ? ost->graph_output->owner : nullptr;
    if (graph && !graph->graph) {
        for (int i = 0; i < graph->input_count; i++)
            if (graph->inputs[i]->format < 0)
                parameters_from_stream(graph->inputs[i]);
        if (!inputs_all_known(graph))
            return false;
        if (configure_graph(graph) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error configuring filter graph\n");
            return false;
        }
        mark_stream_finished(ost);
    }
    // init_output_stream may write a message into error. When it leaves error empty, the return
    // code's text is logged instead.
    char error[SETUP_ERROR_SIZE] = "";
    int ret = init_output_stream(ost, error);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Error initializing output stream %d:%d -- %s\n", ost->file_index,
               ost->index, error[0] ? error : error_text(ret).c_str());
        return false;
    }
    return true;
}

// Drains an encoder at the end. Each EAGAIN from receive triggers one more null-frame send, and
// the loop runs until receive gives EOF or an error. At EOF the packet goes to route_packet with
// at_end set, so the bitstream filters are flushed too.
void flush_encoder(OutputStream *ost)
{
    OutputFile *of = output_files[ost->file_index];
    AVCodecContext *enc = ost->encoder_context;
    const char *type = enc->codec_type == AVMEDIA_TYPE_AUDIO ? "audio" : "video";
    PacketOwner owned = allocate_packet();
    AVPacket *packet = owned.get();
    for (;;) {
        benchmark_mark(nullptr);
        int ret;
        while ((ret = avcodec_receive_packet(enc, packet)) == AVERROR(EAGAIN)) {
            ret = avcodec_send_frame(enc, nullptr);
            if (ret < 0)
                break;
        }
        benchmark_mark("flush_%s %d.%d", type, ost->file_index, ost->index);
        if (ret < 0 && ret != AVERROR_EOF) {
            // A failed encoder is not asked again: whatever it still held is lost.
            av_log(nullptr, AV_LOG_FATAL, "%s encoding failed: %s\n", type, error_text(ret).c_str());
            ost->encoder_failed = 1;
            return;
        }
        if (ost->pass_log_file && enc->stats_out)
            fprintf(ost->pass_log_file, "%s", enc->stats_out);
        if (ret == AVERROR_EOF) {
            route_packet(of, packet, ost, true);
            return;
        }
        // After a failed write the encoder is still drained to EOF, but its packets are dropped
        // instead of routed.
        if (ost->finished & MUXER_FINISHED) {
            av_packet_unref(packet);
            continue;
        }
        av_packet_rescale_ts(packet, enc->time_base, ost->mux_time_base);
        // size is read before route_packet, which unrefs the packet.
        const int size = packet->size;
        route_packet(of, packet, ost, false);
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO && statistics_file_name)
            write_video_stats(ost, size);
    }
}

// After a failed write nothing more reaches this stream, and every other
// stream's encoder is finished, so that the loop runs down.
void finish_after_failed_write(OutputStream *failed)
{
    // The failed stream gets both flags, and the other streams get only ENCODER_FINISHED.
    // flush_encoder therefore still routes the packets of the other streams but drops those of the
    // failed one.
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        ost->finished |= ost == failed ? ENCODER_FINISHED | MUXER_FINISHED : ENCODER_FINISHED;
    }
}

// Reads the encoder's quality side data: bytes 0-3 hold the little-endian quality, byte 4 the
// picture type, byte 5 the count of error sums, and from byte 8 come up to four 64-bit sums. Data
// shorter than 8 bytes counts as absent. A sum is -1 unless the count covers it and the data
// reaches its end (16 + 8i bytes).
void read_quality_statistics(OutputStream *ost, const AVPacket *packet)
{
    size_t size = 0;
    const uint8_t *data = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (data && size < 8)
        data = nullptr;
    ost->quality = data ? static_cast<int>(AV_RL32(data)) : -1;
    ost->picture_type = data ? static_cast<AVPictureType>(data[4]) : AV_PICTURE_TYPE_NONE;
    for (int i = 0; i < 4; i++) {
        if (data && i < data[5] && size >= static_cast<size_t>(16 + 8 * i))
            ost->error_sums[i] = static_cast<int64_t>(AV_RL64(data + 8 + 8 * i));
        else
            ost->error_sums[i] = -1;
    }
}

// Queues packet until the header of its file is written. Returns false
// when the queue is at its limit and the packet could not be kept.
bool queue_packet(OutputStream *ost, AVPacket *packet)
{
    // The queue holds pointers to packets and grows only when it is full. Each packet counts as
    // PACKET_RECORD_SIZE bytes against the limit, and the capacity doubles up to that limit.
    // Example: 10 queued with a limit of 7200 gives 720 bytes and wanted = min(1440,7200)/72 = 20,
    // so the queue grows by 10. The packet is refused once the bytes reach the limit or doubling
    // would add nothing.
    AVFifo *queue = ost->pending_packets;
    if (!av_fifo_can_write(queue)) {
        const size_t queued = av_fifo_can_read(queue);
        const size_t queued_bytes = queued * PACKET_RECORD_SIZE;
        const size_t limit = static_cast<size_t>(FFMAX(ost->pending_packets_limit, 0));
        const size_t wanted = FFMIN(2 * queued_bytes, limit) / PACKET_RECORD_SIZE;
        if (queued_bytes >= limit || wanted <= queued) {
            av_log(nullptr, AV_LOG_ERROR, "Too many packets buffered for output stream %d:%d.\n", ost->file_index,
                   ost->index);
            return false;
        }
        if (av_fifo_grow2(queue, wanted - queued) < 0)
            exit_engine(1);
    }
    // The data is made refcounted and its reference is moved into a new packet. The caller's
    // packet comes back empty and can be reused, while the queued copy keeps the data. Any
    // allocation failure ends the program through exit_engine.
    if (av_packet_make_refcounted(packet) < 0)
        exit_engine(1);
    AVPacket *kept = av_packet_alloc();
    if (!kept)
        exit_engine(1);
    av_packet_move_ref(kept, packet);
    av_fifo_write(queue, &kept, 1);
    return true;
}

// Debug trace of a packet on its way to the muxer, shown in the output stream's own time base.
void log_muxer_packet(const OutputStream *ost, const AVPacket *packet)
{
    const AVRational time_base = ost->stream->time_base;
    av_log(nullptr, AV_LOG_INFO, "muxer <- type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s size:%d\n",
           av_get_media_type_string(ost->stream->codecpar->codec_type), timestamp_text(packet->pts).c_str(),
           timestamp_time_text(packet->pts, time_base).c_str(), timestamp_text(packet->dts).c_str(),
           timestamp_time_text(packet->dts, time_base).c_str(), packet->size);
}

// Repairs the timestamps of packet (stream time base) against the last one
// written. Returns false when -xerror asks to stop at a non-monotonous one.
bool repair_timestamps(const OutputFile *of, OutputStream *ost, AVPacket *packet)
{
    // after_last is one past the last written dts. Before the first write it sits near INT64_MIN,
    // so in the median below it never beats pts or dts.
    const AVOutputFormat *format = of->context->oformat;
    const AVCodecParameters *par = ost->stream->codecpar;
    if (format->flags & AVFMT_NOTIMESTAMPS)
        return true;
    const int64_t after_last =
        ost->last_muxed_decode_time == AV_NOPTS_VALUE ? INT64_MIN + 1 : ost->last_muxed_decode_time + 1;
    // A dts that lies after its pts is replaced, in both fields, by the median of pts, dts and
    // after_last. Example: pts 100, dts 120 and a last dts of 105 give a median of (100, 120, 106)
    // = 106.
    if (packet->dts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->dts > packet->pts) {
        av_log(nullptr, AV_LOG_WARNING,
               "Invalid DTS: %" PRId64 " PTS: %" PRId64 " in output stream %d:%d, replacing by guess\n", packet->dts,
               packet->pts, ost->file_index, ost->index);
        packet->pts = packet->dts = median_of_three(packet->pts, packet->dts, after_last);
    }
    // Only audio, video and subtitle packets that have a dts are checked, and only once a previous
    // dts exists. Copied VP9 is exempt.
    const bool timed = par->codec_type == AVMEDIA_TYPE_AUDIO || par->codec_type == AVMEDIA_TYPE_VIDEO ||
                       par->codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (!timed || packet->dts == AV_NOPTS_VALUE || ost->last_muxed_decode_time == AV_NOPTS_VALUE ||
        (par->codec_id == AV_CODEC_ID_VP9 && ost->stream_copy))
        return true;
    // max is the smallest dts allowed: last + 1 for strict muxers, or equal to last under
    // AVFMT_TS_NONSTRICT. Example: a strict muxer with last 500 gives max 501, so dts 499 becomes
    // 501 and a pts of 499 is raised to 501.
    const int64_t max = ost->last_muxed_decode_time + !(format->flags & AVFMT_TS_NONSTRICT);
    if (packet->dts >= max)
        return true;
    // Backward steps of at most 2 in non-video streams log only at debug level. exit_on_error
    // raises every such message to error level.
    int level = max - packet->dts > 2 || par->codec_type == AVMEDIA_TYPE_VIDEO ? AV_LOG_WARNING : AV_LOG_DEBUG;
    if (exit_on_error)
        level = AV_LOG_ERROR;
    av_log(nullptr, level, "Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64 "; ",
           ost->file_index, ost->index, ost->last_muxed_decode_time, packet->dts);
    if (exit_on_error) {
        av_log(nullptr, AV_LOG_FATAL, "aborting.\n");
        return false;
    }
    av_log(nullptr, level,
           "changing to %" PRId64 ". This may result in incorrect timestamps in the output file.\n", max);
    // A pts below the new dts, including AV_NOPTS_VALUE, is left untouched. Any other pts is
    // raised to at least max.
    if (packet->pts >= packet->dts)
        packet->pts = FFMAX(packet->pts, max);
    packet->dts = max;
    return true;
}

}  // namespace

// Compares sync_time (encoder base) with the file's recording_time (AV_TIME_BASE units), where
// INT64_MAX means no limit. Once the limit is reached, the encoder is marked finished and false is
// returned.
bool recording_time_left(OutputStream *ost)
{
    const OutputFile *of = output_files[ost->file_index];
    if (of->recording_time != INT64_MAX &&
        av_compare_ts(ost->sync_time, ost->encoder_context->time_base, of->recording_time, AV_TIME_BASE_Q) >= 0) {
        mark_encoder_finished(ost);
        return false;
    }
    return true;
}

// Drains each stream that has a configured graph and a sink filter. The stream is initialized
// first if needed, and its sink_frame is allocated on first use. Only a failed allocation returns
// an error. flushing is passed on so that EOF at a video sink triggers a final video_out call with
// a null frame.
int drain_filters(int flushing)
{
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        if (!ost->graph_output || !ost->graph_output->owner->graph || !ost->graph_output->filter)
            continue;
        init_output_stream_or_give_up(ost);
        if (!ost->sink_frame && !(ost->sink_frame = av_frame_alloc()))
            return AVERROR(ENOMEM);
        drain_stream_filter(ost, flushing);
    }
    return 0;
}

void video_out(OutputFile *of, OutputStream *ost, AVFrame *frame, double exact_time)
{
    AVCodecContext *enc = ost->encoder_context;
    double duration = frame_duration(ost, frame);
    int frames;
    int copies;

    // With no frame (flush), the count is the median of the last three copy counts. All of these
    // outputs are copies of last_frame.
    if (!frame) {
        frames = copies = median_of_three(ost->recent_copy_counts);
    } else {
        // delta0 is how far the frame's start lies past the next output slot (sync_time), and
        // delta is how far its end does, both in encoder base units. Example: sync_time 10,
        // exact_time 12.3 and duration 1 give delta0 2.3 and delta 3.3.
        double delta0 = exact_time - static_cast<double>(ost->sync_time);
        double delta = delta0 + duration;
        frames = 1;
        copies = 0;
        const int method = effective_sync_method(of, ost);
        // mux_packet reads constant_rate to decide whether to override packet durations.
        ost->constant_rate = method == VSYNC_CFR || method == VSYNC_VSCFR;

        // A frame that starts before the slot but ends after it is clipped to start at the slot,
        // and its duration shrinks by the overlap. Example: slot 10, start 9.7, duration 1 gives
        // start 10 and duration 0.7. Passthrough and drop keep their own times.
        if (delta0 < 0 && delta > 0 && method != VSYNC_PASSTHROUGH && method != VSYNC_DROP) {
            if (delta0 < -0.6)
                av_log(nullptr, AV_LOG_VERBOSE, "Past duration %f too large\n", -delta0);
            else
                av_log(nullptr, AV_LOG_DEBUG, "Clipping frame in rate conversion by %f\n", -delta0);
            exact_time = static_cast<double>(ost->sync_time);
            duration += delta0;
            delta0 = 0;
        }

        switch (method) {
        case VSYNC_VSCFR:
            // For the first frame, a start at least half a frame past the slot does not produce
            // fill-in duplicates. sync_time jumps to the frame instead, and the CFR rules then
            // apply.
            if (ost->frame_count == 0 && delta0 >= 0.5) {
                av_log(nullptr, AV_LOG_DEBUG, "Not duplicating %d initial frames\n",
                       static_cast<int>(lrintf(static_cast<float>(delta0))));
                delta = duration;
                delta0 = 0;
                ost->sync_time = llrint(exact_time);
            }
            [[fallthrough]];
        // CFR drops the frame when its end is below a set frame_drop_threshold (never for the
        // first frame) or more than 1.1 frames before the slot. An end more than 1.1 frames after
        // the slot emits round(delta) outputs. If the start is also more than 1.1 frames late,
        // round(delta0 - 0.6) of those outputs are copies of the previous frame. Example: delta0
        // 2.3 and delta 3.3 give 3 outputs, 2 of them copies.
        case VSYNC_CFR:
            if (frame_drop_threshold && delta < frame_drop_threshold && ost->frame_count) {
                frames = 0;
            } else if (delta < -1.1) {
                frames = 0;
            } else if (delta > 1.1) {
                frames = static_cast<int>(lrintf(static_cast<float>(delta)));
                if (delta0 > 1.1)
                    copies = static_cast<int>(lrintf(static_cast<float>(delta0 - 0.6)));
            }
            break;
        // VFR drops frames that end 0.6 or more before the slot. A frame more than 0.6 past the
        // slot moves sync_time to its own time instead of being duplicated.
        case VSYNC_VFR:
            if (delta <= -0.6)
                frames = 0;
            else if (delta > 0.6)
                ost->sync_time = llrint(exact_time);
            break;
        // Passthrough, drop and any other method take the frame's own time.
        default:
            ost->sync_time = llrint(exact_time);
            break;
        }
    }

    // Outputs are capped by what max_frames still allows, and copies can never exceed outputs.
    frames = static_cast<int>(FFMIN(static_cast<int64_t>(frames), ost->max_frames - ost->frame_count));
    copies = FFMIN(copies, frames);
    // The last three copy counts, newest first, feed the median used at flush.
    ost->recent_copy_counts[2] = ost->recent_copy_counts[1];
    ost->recent_copy_counts[1] = ost->recent_copy_counts[0];
    ost->recent_copy_counts[0] = copies;

    const bool have_last = ost->last_frame && ost->last_frame->buf[0];
    // previous_frame_dropped means the last frame produced no fresh output. It is counted as a
    // drop now if this call uses no copy of it.
    if (copies == 0 && ost->previous_frame_dropped) {
        frames_dropped++;
        av_log(nullptr, AV_LOG_VERBOSE, "*** dropping frame %d from stream %d at ts %" PRId64 "\n", ost->frame_count,
               ost->stream->index, have_last ? ost->last_frame->pts : AV_NOPTS_VALUE);
    }
    // One copy that reuses the late previous frame and one fresh frame are not duplicates.
    // Example: 3 outputs with 2 copies after a dropped frame give reused 1, fresh 1, and one
    // duplicate.
    const int reused = copies && ost->previous_frame_dropped ? 1 : 0;
    const int fresh = frames > copies ? 1 : 0;
    if (frames > reused + fresh) {
        // A run longer than dts_error_threshold × 30 outputs is not encoded at all, and it counts
        // as one dropped frame.
        if (frames > dts_error_threshold * 30) {
            av_log(nullptr, AV_LOG_ERROR, "%d frame duplication too large, skipping\n", frames - 1);
            frames_dropped++;
            return;
        }
        frames_duplicated += frames - reused - fresh;
        av_log(nullptr, AV_LOG_VERBOSE, "*** %d dup!\n", frames - 1);
        // After each warning the limit grows tenfold, so the warning repeats only at growing
        // counts.
        if (static_cast<unsigned>(frames_duplicated) > duplicate_warning_limit) {
            av_log(nullptr, AV_LOG_WARNING, "More than %u frames duplicated\n", duplicate_warning_limit);
            duplicate_warning_limit *= 10;
        }
    }
    // This marks a frame that was given but produced no fresh output. The next call reads it.
    ost->previous_frame_dropped = frames == copies && frame;

    // The first copies outputs reuse last_frame when it holds data, and the rest use frame. A null
    // choice (flush with no last frame) ends the function.
    for (int i = 0; i < frames; i++) {
        AVFrame *picture = i < copies && have_last ? ost->last_frame : frame;
        if (!picture)
            return;
        // Each output takes the next slot as its pts. The recording time is checked per output, so
        // a limit reached partway through also stops the remaining duplicates.
        picture->pts = ost->sync_time;
        if (!recording_time_left(ost))
            return;
        // A user value of top_field_first (>= 0) overrides the picture's flag, but only for
        // interlaced DCT or motion estimation.
        if ((enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) && ost->top_field_first >= 0)
            picture->top_field_first = !!ost->top_field_first;
        set_field_order(ost, picture);
        picture->quality = enc->global_quality;
        // pict_type is reset so that the encoder chooses the type. Only force_key_frame below sets
        // I.
        picture->pict_type = AV_PICTURE_TYPE_NONE;

        double time = 0;
        if (force_key_frame(ost, picture, i, &time)) {
            picture->pict_type = AV_PICTURE_TYPE_I;
            av_log(nullptr, AV_LOG_DEBUG, "Forced keyframe at time %f\n", time);
        }

        benchmark_mark(nullptr);
        if (debug_timestamps)
            av_log(nullptr, AV_LOG_INFO, "encoder <- type:video frame_pts:%s frame_pts_time:%s time_base:%d/%d\n",
                   timestamp_text(picture->pts).c_str(), timestamp_time_text(picture->pts, enc->time_base).c_str(),
                   enc->time_base.num, enc->time_base.den);
        ost->frames_encoded++;
        int ret = avcodec_send_frame(enc, picture);
        // A duplicated picture must not repeat its captions.
        av_frame_remove_side_data(picture, AV_FRAME_DATA_A53_CC);
        int size = 0;
        // Packets are collected right after each send. A failed send or receive leaves the
        // function before sync_time advances.
        if (ret >= 0)
            size = ret = receive_video_packets(of, ost);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_FATAL, "Video encoding failed\n");
            return;
        }
        // sync_time and frame_count advance by one per encoded output.
        ost->sync_time++;
        ost->frame_count++;
        if (statistics_file_name && size)
            write_video_stats(ost, size);
    }

    // last_frame now takes a fresh reference to this frame, for copies in the next call and at
    // flush. A null frame or a failed ref leaves it empty, so have_last is false next time.
    if (!ost->last_frame && !(ost->last_frame = av_frame_alloc()))
        return;
    av_frame_unref(ost->last_frame);
    if (frame && av_frame_ref(ost->last_frame, frame) < 0)
        av_frame_unref(ost->last_frame);
}

// Encodes one audio frame, unless the recording time is reached. sync_time advances by nb_samples
// from the frame's pts. Example: pts 1024 with 1024 samples gives a sync_time of 2048.
void audio_out(OutputFile *of, OutputStream *ost, AVFrame *frame)
{
    AVCodecContext *enc = ost->encoder_context;
    if (!recording_time_left(ost))
        return;
    // A frame without a pts, or any frame when audio_sync_method is negative, is stamped with
    // sync_time, so timestamps run on without gaps.
    if (frame->pts == AV_NOPTS_VALUE || audio_sync_method < 0)
        frame->pts = ost->sync_time;
    ost->sync_time = frame->pts + frame->nb_samples;
    ost->samples_encoded += frame->nb_samples;
    ost->frames_encoded++;

    benchmark_mark(nullptr);
    if (debug_timestamps)
        av_log(nullptr, AV_LOG_INFO, "encoder <- type:audio frame_pts:%s frame_pts_time:%s time_base:%d/%d\n",
               timestamp_text(frame->pts).c_str(), timestamp_time_text(frame->pts, enc->time_base).c_str(),
               enc->time_base.num, enc->time_base.den);
    int ret = avcodec_send_frame(enc, frame);
    PacketOwner owned = allocate_packet();
    AVPacket *packet = owned.get();
    // Every ready packet is routed. EAGAIN returns normally. Any other error, including a failed
    // send that skips the loop, ends in the failure log.
    while (ret >= 0) {
        ret = avcodec_receive_packet(enc, packet);
        if (ret == AVERROR(EAGAIN))
            return;
        if (ret < 0)
            break;
        benchmark_mark("encode_audio %d.%d", ost->file_index, ost->index);
        av_packet_rescale_ts(packet, enc->time_base, ost->mux_time_base);
        if (debug_timestamps)
            log_encoder_packet("audio", packet, ost->mux_time_base);
        route_packet(of, packet, ost, false);
    }
    av_log(nullptr, AV_LOG_FATAL, "Audio encoding failed\n");
}

// Encodes one subtitle into the shared buffer and routes it as one packet, or as two for DVB. pts
// is in AV_TIME_BASE units, and the display times are in milliseconds.
void subtitle_out(OutputFile *of, OutputStream *ost, AVSubtitle *subtitle)
{
    if (subtitle->pts == AV_NOPTS_VALUE) {
        av_log(nullptr, AV_LOG_ERROR, "Subtitle packets must have a pts\n");
        return;
    }
    AVCodecContext *enc = ost->encoder_context;
    if (!subtitle_encode_buffer) {
        subtitle_encode_buffer = static_cast<uint8_t *>(av_malloc(SUBTITLE_BUFFER_SIZE));
        if (!subtitle_encode_buffer) {
            // The stream cannot be written; the run is not a success.
            av_log(nullptr, AV_LOG_FATAL, "Failed to allocate subtitle_out\n");
            mark_stream_finished(ost);
            fail_run(AVERROR(ENOMEM));
            return;
        }
    }

    // DVB subtitles take one packet to draw and one to clear.
    const int count = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
    // The output file's start time, when set, is subtracted so that subtitle times match the other
    // streams.
    int64_t pts = subtitle->pts;
    if (of->start_time != AV_NOPTS_VALUE)
        pts -= of->start_time;
    PacketOwner owned = allocate_packet();
    AVPacket *packet = owned.get();
    for (int i = 0; i < count; i++) {
        // sync_time follows the subtitle start so that the recording time check applies to it.
        ost->sync_time = av_rescale_q(pts, AV_TIME_BASE_Q, enc->time_base);
        if (!recording_time_left(ost))
            return;
        // The display start is folded into pts and set to 0, and the end is made relative to it.
        // Example: pts 10 s, start 500 ms and end 3000 ms become pts 10.5 s, end 2500 and start 0.
        // On the second DVB pass start is already 0, so nothing shifts again.
        subtitle->pts = pts + av_rescale_q(subtitle->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        subtitle->end_display_time -= subtitle->start_display_time;
        subtitle->start_display_time = 0;
        const unsigned rectangles = subtitle->num_rects;
        // The second DVB packet is encoded with no rectangles, which makes it the clearing packet.
        // The count is restored right after encoding.
        if (i == 1)
            subtitle->num_rects = 0;
        ost->frames_encoded++;
        const int size = avcodec_encode_subtitle(enc, subtitle_encode_buffer, SUBTITLE_BUFFER_SIZE, subtitle);
        subtitle->num_rects = rectangles;
        if (size < 0) {
            // Only this subtitle is lost; nothing of negative size reaches the muxer.
            av_log(nullptr, AV_LOG_FATAL, "Subtitle encoding failed\n");
            return;
        }
        // The packet points into subtitle_encode_buffer without a buffer reference, and the next
        // encode overwrites that buffer.
        av_packet_unref(packet);
        packet->data = subtitle_encode_buffer;
        packet->size = size;
        packet->pts = av_rescale_q(subtitle->pts, AV_TIME_BASE_Q, ost->mux_time_base);
        packet->duration = av_rescale_q(subtitle->end_display_time, AVRational{1, 1000}, ost->mux_time_base);
        // For DVB, the first packet adds start_display_time (0 after the fold) and the second adds
        // end_display_time, so the clearing packet falls at the display end.
        if (enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE)
            packet->pts += av_rescale_q(i == 0 ? subtitle->start_display_time : subtitle->end_display_time,
                                        AVRational{1, 1000}, ost->mux_time_base);
        packet->dts = packet->pts;
        route_packet(of, packet, ost, false);
    }
}

// Without bitstream filters the packet goes straight to mux_packet, and at_end has nothing to
// flush. With filters, the chain is walked like a stack: index is one past the filter being read.
// Output of a middle filter is sent to the next one and the walk goes deeper, output of the last
// filter is muxed, and EAGAIN steps back one filter. The walk ends when index reaches 0 or an
// error occurs.
void route_packet(OutputFile *of, AVPacket *packet, OutputStream *ost, bool at_end)
{
    const int count = ost->bitstream_filter_count;
    int ret = 0;
    if (!count) {
        if (!at_end)
            mux_packet(of, packet, ost, false);
        av_packet_unref(packet);
        return;
    }
    AVBSFContext **filters = ost->bitstream_filter_contexts;
    ret = av_bsf_send_packet(filters[0], at_end ? nullptr : packet);
    bool eof = false;
    for (int index = 1; ret >= 0 && index;) {
        ret = av_bsf_receive_packet(filters[index - 1], packet);
        if (ret == AVERROR(EAGAIN)) {
            ret = 0;
            index--;
            continue;
        }
        // EOF from a filter is passed on as a null packet, which flushes the next filter. EOF from
        // the last filter ends the walk.
        if (ret == AVERROR_EOF)
            eof = true;
        else if (ret < 0)
            break;
        if (index < count) {
            ret = av_bsf_send_packet(filters[index], eof ? nullptr : packet);
            if (ret < 0)
                break;
            index++;
            eof = false;
        } else if (eof) {
            break;
        } else {
            mux_packet(of, packet, ost, false);
        }
    }
    // EOF is the normal end of a flush and is not reported. The packet is always unref'd, so
    // callers can reuse it.
    if (ret < 0 && ret != AVERROR_EOF)
        av_log(nullptr, AV_LOG_ERROR, "Error applying bitstream filters to an output packet for stream #%d:%d.\n",
               ost->file_index, ost->index);
    av_packet_unref(packet);
}

// dequeued marks a packet returning from the pre-header queue, which was already counted. For
// every stream except encoded video, frame_count counts packets here and max_frames drops the
// excess. Encoded video is counted in video_out.
void mux_packet(OutputFile *of, AVPacket *packet, OutputStream *ost, bool dequeued)
{
    AVFormatContext *s = of->context;
    AVStream *st = ost->stream;
    const AVMediaType type = st->codecpar->codec_type;

    if (!(type == AVMEDIA_TYPE_VIDEO && ost->needs_encoding) && !dequeued) {
        if (ost->frame_count >= ost->max_frames) {
            av_packet_unref(packet);
            return;
        }
        ost->frame_count++;
    }

    // Until the file header is written, packets wait in the stream's queue.
    if (!of->header_written) {
        if (!queue_packet(ost, packet)) {
            // Nothing of this stream can be written in order any more: the
            // run ends as after a failed write.
            write_failed = 1;
            finish_after_failed_write(ost);
            av_packet_unref(packet);
        }
        return;
    }

    // Video under VSYNC_DROP and audio with a negative sync method lose their timestamps and reach
    // the muxer without any.
    if ((type == AVMEDIA_TYPE_VIDEO && video_sync_method == VSYNC_DROP) ||
        (type == AVMEDIA_TYPE_AUDIO && audio_sync_method < 0))
        packet->pts = packet->dts = AV_NOPTS_VALUE;

    if (type == AVMEDIA_TYPE_VIDEO) {
        read_quality_statistics(ost, packet);
        // With a set frame rate and a constant-rate method, every video packet lasts exactly one
        // frame in mux_time_base.
        if (ost->frame_rate.num && ost->constant_rate) {
            if (packet->duration > 0)
                av_log(nullptr, AV_LOG_WARNING, "Overriding packet duration by frame rate, this should not happen\n");
            packet->duration = av_rescale_q(1, av_inv_q(ost->frame_rate), ost->mux_time_base);
        }
    }
    // From here on timestamps are in the stream's time base, the one that repair_timestamps and
    // the muxer use.
    av_packet_rescale_ts(packet, ost->mux_time_base, st->time_base);

    if (!repair_timestamps(of, ost, packet)) {
        // -xerror: the conversion stops here and is not a success.
        for (int i = 0; i < output_stream_count; i++)
            output_streams[i]->finished = ENCODER_FINISHED | MUXER_FINISHED;
        fail_run(AVERROR(EINVAL));
        av_packet_unref(packet);
        return;
    }

    // The repaired dts becomes the reference for the next packet's monotonicity check.
    ost->last_muxed_decode_time = packet->dts;
    ost->bytes_written += packet->size;
    ost->packets_written++;
    packet->stream_index = ost->index;
    if (debug_timestamps)
        log_muxer_packet(ost, packet);

    // A write error stops this stream and finishes every encoder through
    // finish_after_failed_write. write_failed records that the error happened.
    int ret = av_interleaved_write_frame(s, packet);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", "av_interleaved_write_frame()", error_text(ret).c_str());
        write_failed = 1;
        finish_after_failed_write(ost);
    }
    av_packet_unref(packet);
}

// Flushes each encoded audio or video stream and skips failed ones. A stream that was never
// initialized is initialized first, so its file still gets a header. Audio encoders with a
// frame_size of at most 1 are skipped.
void drain_encoders()
{
    for (int i = 0; i < output_stream_count; i++) {
        OutputStream *ost = output_streams[i];
        AVCodecContext *enc = ost->encoder_context;
        if (!ost->needs_encoding || ost->encoder_failed)
            continue;
        if (!ost->initialized && !initialize_for_flush(ost))
            continue;
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1)
            continue;
        if (enc->codec_type != AVMEDIA_TYPE_AUDIO && enc->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        flush_encoder(ost);
    }
}
