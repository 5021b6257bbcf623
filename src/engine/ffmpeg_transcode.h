// The conversion between opening the files and releasing them: the set-up
// of decoders, encoders and headers, the steps of the main loop with reading
// and decoding, and the encoding and muxing of what the filters deliver.
// Everything runs on the engine's thread; nothing here is called back by
// the FFmpeg libraries, so any of it may end the run.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/ffmpeg.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

// Bits of OutputStream::finished.
enum : int {
    ENCODER_FINISHED = 1,
    MUXER_FINISHED = 2,
};

// Values of video_sync_method and of the method chosen per frame.
enum : int {
    VSYNC_AUTO = -1,
    VSYNC_PASSTHROUGH = 0,
    VSYNC_CFR = 1,
    VSYNC_VFR = 2,
    VSYNC_VSCFR = 0xfe,
    VSYNC_DROP = 0xff,
};

// Slots of OutputStream::forced_key_variables.
enum : int {
    FORCED_KEY_N,
    FORCED_KEY_N_FORCED,
    FORCED_KEY_PREV_FORCED_N,
    FORCED_KEY_PREV_FORCED_T,
    FORCED_KEY_T,
    FORCED_KEY_VARIABLE_COUNT
};

// Bit of abort_on_flags.
constexpr int ABORT_ON_EMPTY_OUTPUT = 1;

// Room of an error text of the set-up.
constexpr int SETUP_ERROR_SIZE = 1024;

// A broken internal consistency check ends the run (consistency_failure).
#define ENGINE_CHECK(condition)                                       \
    do {                                                              \
        if (!(condition))                                             \
            consistency_failure(#condition, "ffmpeg", __LINE__);      \
    } while (0)

// ---------------------------------------------------------------------------
// Set-up (ffmpeg_setup.cpp).

// Opens the decoder of input stream index when the stream is decoded; sets
// its next timestamps to none either way. Returns 0 or a negative AVERROR
// code with its message in error (SETUP_ERROR_SIZE bytes).
int open_decoder(int index, char *error);

// Opens the encoder of stream (or prepares the copy), its dispositions and
// bitstream filters, marks it initialised and writes its file's header when
// it was the last stream missing. Returns 0 or a negative AVERROR code with
// its message in error (SETUP_ERROR_SIZE bytes).
int init_output_stream(OutputStream *stream, char *error);

// Initialises stream when it is not yet; a failure is logged and leaves the
// stream's file unable to take data (every stream of it finished), so that
// no encoder that failed to open is fed or asked again.
void init_output_stream_or_give_up(OutputStream *stream);

// Writes the header of file once all its streams are initialised, then the
// packets its streams queued meanwhile. Returns 0 or a negative AVERROR code.
int write_header_if_ready(OutputFile *file, int file_index);

// ---------------------------------------------------------------------------
// Main loop and decoding (ffmpeg_loop.cpp).

void mark_encoder_finished(OutputStream *stream);
void mark_stream_finished(OutputStream *stream);

// Decodes packet (null: end of stream) of stream, feeds the frames to the
// filters and copies the packet to the streams that copy it. no_eof keeps
// the end of stream from the filters (the input loops). Returns 1 while the
// decoder has not reached its end, 0 after.
int process_packet(InputStream *stream, const AVPacket *packet, bool no_eof);

// Subtitle-to-video canvas: the heartbeat sent with every packet read, and
// the end of the subtitle stream.
void canvas_heartbeat(InputStream *stream, int64_t timestamp);
void canvas_flush(InputStream *stream);

// The end sequence after the main loop: drains decoders and encoders, writes
// the trailers and the last report, closes the decoders. Returns 0, or a
// negative AVERROR code when an output is not a complete file.
int drain_at_end(int64_t start_time);

// The first error that keeps the run from ending as a success; 0 while
// none. Reset by transcode_setup.
extern int run_failure;
void fail_run(int error);

// ---------------------------------------------------------------------------
// Encoding and muxing (ffmpeg_mux.cpp).

// False, with the stream's encoder marked finished, once the stream reached
// its file's recording time.
bool recording_time_left(OutputStream *stream);

void video_out(OutputFile *file, OutputStream *stream, AVFrame *frame, double exact_time);
void audio_out(OutputFile *file, OutputStream *stream, AVFrame *frame);
void subtitle_out(OutputFile *file, OutputStream *stream, AVSubtitle *subtitle);

// Passes packet through the stream's bitstream filters to mux_packet; with
// at_end, ends the filters' stream instead. Leaves packet blank.
void route_packet(OutputFile *file, AVPacket *packet, OutputStream *stream, bool at_end);

// Writes packet (in the stream's mux_time_base) or queues it while the
// file's header is not written. dequeued: it comes from that queue. Leaves
// packet blank.
void mux_packet(OutputFile *file, AVPacket *packet, OutputStream *stream, bool dequeued);

// Flushes every encoder at the end of the run.
void drain_encoders();

// A new packet for the packets of one call; memory running out ends the run.
inline PacketOwner allocate_packet()
{
    PacketOwner packet(av_packet_alloc());
    if (!packet)
        exit_engine(1);
    return packet;
}
