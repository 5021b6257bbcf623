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
