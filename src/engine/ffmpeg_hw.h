// The engine's hardware devices: a process-wide list of named FFmpeg
// hardware device contexts, made from "-init_hw_device" descriptions and
// found by name or type.
#pragma once

#include "engine/ffmpeg_libs.h"

struct HardwareDevice {
    char *name;  // unique within a run
    AVHWDeviceType type;
    AVBufferRef *device;  // the device context, owned by the record
};

// Starts empty for every run; emptied by release_devices.
extern HardwareDevice **hardware_devices;
extern int hardware_device_count;

// The first device whose name equals name exactly, or null.
HardwareDevice *find_device_by_name(const char *name);

// The device of that type when exactly one exists; null when there is none
// or more than one.
HardwareDevice *find_device_by_type(AVHWDeviceType type);

// Appends a zero-filled record and returns it; null when memory runs out,
// leaving the list as it was.
HardwareDevice *add_device();

// A new text (av_free it): the type's name followed by the smallest number
// from 0 to 999 that no device has yet. Null when memory runs out or every
// number is taken.
char *default_device_name(AVHWDeviceType type);

// Creates and adds a device from "type[=name][:device[,key=value...]]" or
// "type[=name]@source". Returns 0, a negative AVERROR code of the failed
// creation, or AVERROR(EINVAL) for a description it refuses.
int create_device_from_description(const char *description);

// Frees every device and the list; also forgets the filter device, which
// pointed into the list.
void release_devices();

struct InputStream;
struct OutputStream;

// Creates and adds a device of type, opened on device_text (null: the type's
// default device), named with default_device_name. Returns 0 and stores the
// record in *result when result is not null, or a negative AVERROR code.
int create_device_of_type(AVHWDeviceType type, const char *device_text, HardwareDevice **result);

// The first device that one of codec's device-context configurations can
// use: a type of which exactly one device exists. Null otherwise.
HardwareDevice *find_device_for_codec(const AVCodec *codec);

// Chooses or creates the device the stream's -hwaccel and -hwaccel_device ask
// for and gives the decoder context a reference to it. "auto" that finds no
// device turns the stream to software decoding (hwaccel_kind HWACCEL_NONE).
// Returns 0 or a negative AVERROR code.
int setup_decoder_device(InputStream *stream);

// Gives the encoder context a reference to a device matching its encoder,
// when there is one. Returns 0, or AVERROR(ENOMEM).
int setup_encoder_device(OutputStream *stream);

// Makes retrieve_hardware_frame the frame-retrieval hook of the input stream
// that decoder_context->opaque points to. Returns 0, or AVERROR(EINVAL) when
// the context points to no stream. Safe inside FFmpeg's get_format callback:
// it logs nothing and never ends the run.
int install_frame_retrieval(AVCodecContext *decoder_context);

// Replaces frame, in place, by a copy in the stream's hwaccel_output_format
// (decoder_context->opaque is the InputStream; AV_PIX_FMT_NONE: the device's
// first download format). A frame already in that format is left alone.
// Returns 0, or a negative AVERROR code with frame left as it was; a frame on
// no device gives AVERROR(EINVAL).
int retrieve_hardware_frame(AVCodecContext *decoder_context, AVFrame *frame);
