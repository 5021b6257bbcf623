// Hardware acceleration: the engine's hardware devices.
#include "engine/ffmpeg_hw.h"

#include <cstdio>
#include <cstring>

#include "engine/ffmpeg.h"

// The registry of devices: add_device grows it one slot at a time and release_devices empties it.
// Each record owns its name text and one reference to its device context.
HardwareDevice **hardware_devices;
int hardware_device_count;

// A linear search by exact name that returns the first match, or null when none matches. Names
// stay unique because create_device_from_description refuses a name in use and default_device_name
// picks only unused ones.
HardwareDevice *find_device_by_name(const char *name)
{
    for (int i = 0; i < hardware_device_count; i++)
        if (!strcmp(hardware_devices[i]->name, name))
            return hardware_devices[i];
    return nullptr;
}

// Returns a device only when exactly one registered device has the type. With two of them (say
// "cuda0" and "cuda1") the choice would be ambiguous, so the result is null, as it is with none.
HardwareDevice *find_device_by_type(AVHWDeviceType type)
{
    HardwareDevice *found = nullptr;
    int matches = 0;
    for (int i = 0; i < hardware_device_count; i++) {
        if (hardware_devices[i]->type == type) {
            found = hardware_devices[i];
            matches++;
        }
    }
    return matches == 1 ? found : nullptr;
}

// Appends a zeroed record that the caller must fill with name, type and device. On either
// allocation failure it returns null and leaves the list as it was.
HardwareDevice *add_device()
{
    auto *device = static_cast<HardwareDevice *>(av_mallocz(sizeof(HardwareDevice)));
    if (!device)
        return nullptr;
    // The old array stays in place when it cannot grow: the devices it holds
    // must still be found and released.
    auto **grown = static_cast<HardwareDevice **>(
        av_realloc_array(hardware_devices, hardware_device_count + 1, sizeof(HardwareDevice *)));
    if (!grown) {
        av_free(device);
        return nullptr;
    }
    hardware_devices = grown;
    hardware_devices[hardware_device_count++] = device;
    return device;
}

// Tries the type's name followed by 0, 1, … 999 and returns a new copy (av_free it) of the first
// unused one. With "vaapi0" and "vaapi1" registered, the result is "vaapi2". It returns null for
// an unknown type, a failed copy, or all thousand names taken; both callers report any of these as
// ENOMEM.
char *default_device_name(AVHWDeviceType type)
{
    const char *type_name = av_hwdevice_get_type_name(type);
    if (!type_name)
        return nullptr;
    for (int number = 0; number < 1000; number++) {
        char name[64];
        snprintf(name, sizeof name, "%s%d", type_name, number);
        if (!find_device_by_name(name))
            return av_strdup(name);
    }
    return nullptr;
}

namespace {

// What a description being read holds; released however the reading ends.
struct DescriptionParts {
    char *name = nullptr;
    char *device_text = nullptr;
    AVDictionary *options = nullptr;
    AVBufferRef *device = nullptr;

    DescriptionParts() = default;
    DescriptionParts(const DescriptionParts &) = delete;
    DescriptionParts &operator=(const DescriptionParts &) = delete;
    // Each release accepts null and resets the member. A member handed on to a record must
    // therefore be set to null first, as the end of create_device_from_description does, or the
    // record would be left pointing at freed memory.
    ~DescriptionParts()
    {
        av_freep(&name);
        av_freep(&device_text);
        av_dict_free(&options);
        av_buffer_unref(&device);
    }
};

// Logs the code and passes it through, so that callers can fail in one return statement.
int creation_failed(int error)
{
    av_log(nullptr, AV_LOG_ERROR, "Device creation failed: %d.\n", error);
    return error;
}

// Every malformed description ends here with EINVAL; the reason names the part that was wrong.
int refused(const char *description, const char *reason)
{
    av_log(nullptr, AV_LOG_ERROR, "Invalid device specification \"%s\": %s\n", description, reason);
    return AVERROR(EINVAL);
}

}  // namespace

// Reads type[=name][:device[,key=value,...]] or type[=name]@source. For example, "cuda=main:0,k=v"
// gives type cuda, name "main", device text "0" and options {k: v}. Every early return leaves
// parts to free whatever was read so far, and nothing is registered unless creation succeeds.
int create_device_from_description(const char *description)
{
    DescriptionParts parts;

    // The type: the text before the first ':', '=' or '@'.
    size_t length = strcspn(description, ":=@");
    char *type_name = av_strndup(description, length);
    if (!type_name)
        return creation_failed(AVERROR(ENOMEM));
    const AVHWDeviceType type = av_hwdevice_find_type_by_name(type_name);
    av_free(type_name);
    if (type == AV_HWDEVICE_TYPE_NONE)
        return refused(description, "unknown device type");
    // rest now points at the delimiter that ended the type, or at the terminating zero when the
    // description is only a type.
    const char *rest = description + length;

    // The name: after '=' up to ':' or '@', else the type's next free name.
    if (*rest == '=') {
        // The name runs up to ':' or '@' or the end, and rest then moves past '=' and the name, so
        // the checks below see what follows it.
        length = strcspn(rest + 1, ":@");
        parts.name = av_strndup(rest + 1, length);
        if (!parts.name)
            return creation_failed(AVERROR(ENOMEM));
        if (find_device_by_name(parts.name))
            return refused(description, "named device already exists");
        rest += 1 + length;
    } else {
        parts.name = default_device_name(type);
        if (!parts.name)
            return creation_failed(AVERROR(ENOMEM));
    }

    // What follows the name decides the creation.
    int ret;
    // Nothing follows the type or name, so the type's default device is created with no options.
    if (!*rest) {
        ret = av_hwdevice_ctx_create(&parts.device, type, nullptr, nullptr, 0);
    } else if (*rest == ':') {
        const char *text = rest + 1;
        // The device text runs up to the first comma and the options follow it. ":0,k=v" gives
        // device "0" and {k: v}; ":,k=v" gives options only; ":" alone leaves both null, which
        // asks for the default device.
        const char *comma = strchr(text, ',');
        if (comma) {
            if (comma > text) {
                parts.device_text = av_strndup(text, comma - text);
                if (!parts.device_text)
                    return creation_failed(AVERROR(ENOMEM));
            }
            // A dictionary left half-filled by a failed parse is freed by parts.
            if (av_dict_parse_string(&parts.options, comma + 1, "=", ",", 0) < 0)
                return refused(description, "failed to parse options");
        } else if (*text) {
            parts.device_text = av_strdup(text);
            if (!parts.device_text)
                return creation_failed(AVERROR(ENOMEM));
        }
        ret = av_hwdevice_ctx_create(&parts.device, type, parts.device_text, parts.options, 0);
    } else if (*rest == '@') {
        // Everything after '@' is taken as the source device's name, so the source must already be
        // registered.
        HardwareDevice *source = find_device_by_name(rest + 1);
        if (!source)
            return refused(description, "invalid source device name");
        ret = av_hwdevice_ctx_create_derived(&parts.device, type, source->device, 0);
    } else {
        return refused(description, "parse error");
    }
    // A failed creation.
    if (ret < 0)
        return creation_failed(ret);

    // The record takes over the name and the device.
    HardwareDevice *device = add_device();
    if (!device)
        return creation_failed(AVERROR(ENOMEM));
    device->name = parts.name;
    device->type = type;
    device->device = parts.device;
    parts.name = nullptr;
    parts.device = nullptr;
    return 0;
}

// Frees each record with its name and device reference, then the array. The list is left empty and
// can be filled again.
void release_devices()
{
    for (int i = 0; i < hardware_device_count; i++) {
        HardwareDevice *device = hardware_devices[i];
        av_freep(&device->name);
        av_buffer_unref(&device->device);
        av_free(device);
    }
    av_freep(&hardware_devices);
    hardware_device_count = 0;
    // The filter device is one of the records just freed.
    filter_device = nullptr;
}

// The handler's arguments are unused. It prints each type FFmpeg reports, one per line, and
// returns 0.
int list_hardware_methods(void *, const char *, const char *)
{
    printf("Hardware acceleration methods:\n");
    AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
    while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
        printf("%s\n", av_hwdevice_get_type_name(type));
    printf("\n");
    return 0;
}

// The argument "list" prints the supported types and ends the run with status 0; any other
// argument is read as a device description.
int opt_init_hw_device(void *, const char *, const char *argument)
{
    if (!strcmp(argument, "list")) {
        printf("Supported hardware device types:\n");
        AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
        while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
            printf("%s\n", av_hwdevice_get_type_name(type));
        printf("\n");
        exit_engine(0);
    }
    return create_device_from_description(argument);
}

// Picks the one device given to filters, by name, so that device must be registered before this
// runs. A second call is refused, even one that names the same device.
int opt_filter_hw_device(void *, const char *, const char *argument)
{
    if (filter_device) {
        av_log(nullptr, AV_LOG_ERROR, "Only one filter device can be used.\n");
        return AVERROR(EINVAL);
    }
    filter_device = find_device_by_name(argument);
    if (!filter_device) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid filter device %s.\n", argument);
        return AVERROR(EINVAL);
    }
    return 0;
}

// Registers a device of type under the type's next free name, opened from device_text (null for
// the default), and stores it in *result when result is given. On failure nothing is registered
// and the name is freed; only a failed creation is logged, not a failed add_device.
int create_device_of_type(AVHWDeviceType type, const char *device_text, HardwareDevice **result)
{
    char *name = default_device_name(type);
    if (!name)
        return AVERROR(ENOMEM);
    AVBufferRef *context = nullptr;
    int ret = av_hwdevice_ctx_create(&context, type, device_text, nullptr, 0);
    if (ret < 0) {
        av_free(name);
        return creation_failed(ret);
    }
    HardwareDevice *device = add_device();
    if (!device) {
        av_free(name);
        av_buffer_unref(&context);
        return AVERROR(ENOMEM);
    }
    device->name = name;
    device->type = type;
    device->device = context;
    if (result)
        *result = device;
    return 0;
}

namespace {

// The codec's hardware configuration at index, or null past the end; a
// missing codec has none.
const AVCodecHWConfig *hardware_config(const AVCodec *codec, int index)
{
    // avcodec_get_hw_config returns null past the last configuration, so loops that raise index
    // from 0 stop at the first null.
    return codec ? avcodec_get_hw_config(codec, index) : nullptr;
}

// FFmpeg's name of a device type; never null, so that it can be printed.
const char *type_name(AVHWDeviceType type)
{
    const char *name = av_hwdevice_get_type_name(type);
    return name ? name : "none";
}

// Replaces the hardware device of a codec context by a new reference to
// device. Returns 0, or AVERROR(ENOMEM).
int attach_device(AVCodecContext *context, const HardwareDevice *device)
{
    // The old reference is dropped first so that a repeated setup releases it. On ENOMEM the
    // context is left with no device.
    av_buffer_unref(&context->hw_device_ctx);
    context->hw_device_ctx = av_buffer_ref(device->device);
    return context->hw_device_ctx ? 0 : AVERROR(ENOMEM);
}

}  // namespace

// Walks the codec's configurations in order and returns the device for the first one that takes a
// device context and whose type has exactly one registered device. It returns null when none
// qualifies, and also for a null codec.
HardwareDevice *find_device_for_codec(const AVCodec *codec)
{
    for (int i = 0;; i++) {
        const AVCodecHWConfig *config = hardware_config(codec, i);
        if (!config)
            return nullptr;
        if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            continue;
        if (HardwareDevice *device = find_device_by_type(config->device_type))
            return device;
    }
}

// A named existing device must match the stream's type, except under auto, where the stream adopts
// the device's type. Text that names no device is used as device text: auto searches with it and
// device-type mode creates a device from it, while any other kind returns 0. With no text,
// device-type mode reuses the only device of its type or creates a default one, and any other kind
// takes a device matching the decoder or goes without.
int setup_decoder_device(InputStream *stream)
{
    HardwareDevice *device = nullptr;
    bool automatic = false;
    int ret = 0;
    const char *device_text = stream->hwaccel_device;

    if (device_text) {
        device = find_device_by_name(device_text);
        if (device) {
            // A named device that exists.
            if (stream->hwaccel_kind == HWACCEL_AUTO) {
                stream->hwaccel_device_type = device->type;
            } else if (stream->hwaccel_device_type != device->type) {
                av_log(nullptr, AV_LOG_ERROR,
                       "Invalid hwaccel device specified for decoder: device %s of type %s is not usable "
                       "with hwaccel %s.\n",
                       device->name, type_name(device->type), type_name(stream->hwaccel_device_type));
                return AVERROR(EINVAL);
            }
        } else {
            // A device text that names no device.
            if (stream->hwaccel_kind == HWACCEL_AUTO)
                automatic = true;
            else if (stream->hwaccel_kind == HWACCEL_DEVICE_TYPE)
                ret = create_device_of_type(stream->hwaccel_device_type, device_text, &device);
            else
                return 0;
        }
    } else {
        // No device text.
        if (stream->hwaccel_kind == HWACCEL_AUTO) {
            automatic = true;
        } else if (stream->hwaccel_kind == HWACCEL_DEVICE_TYPE) {
            device = find_device_by_type(stream->hwaccel_device_type);
            if (!device)
                ret = create_device_of_type(stream->hwaccel_device_type, nullptr, &device);
        } else {
            device = find_device_for_codec(stream->decoder);
            if (!device)
                return 0;
        }
    }

    // The automatic choice: an existing device first, then a new one.
    if (automatic) {
        // A decoder with no hardware configuration cannot use a device, so auto does nothing and
        // hwaccel_kind stays as it was.
        if (!hardware_config(stream->decoder, 0))
            return 0;
        // This first pass prefers reuse: for each configuration in order, it takes the only
        // registered device of that type.
        for (int i = 0; !device; i++) {
            const AVCodecHWConfig *config = hardware_config(stream->decoder, i);
            if (!config)
                break;
            device = find_device_by_type(config->device_type);
            if (device)
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with existing device %s.\n",
                       type_name(config->device_type), device->name);
        }
        // This second pass creates a device for each configuration's type in turn, skipping
        // failures until one succeeds. Any device text is passed to every type tried.
        for (int i = 0; !device; i++) {
            const AVCodecHWConfig *config = hardware_config(stream->decoder, i);
            if (!config)
                break;
            if (create_device_of_type(config->device_type, device_text, &device) < 0)
                continue;
            if (device_text)
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with new device created from %s.\n",
                       type_name(config->device_type), device_text);
            else
                av_log(nullptr, AV_LOG_INFO, "Using auto hwaccel type %s with new default device.\n",
                       type_name(config->device_type));
        }
        // With no device found, hardware decoding is turned off for this stream and setup still
        // succeeds.
        if (!device) {
            av_log(nullptr, AV_LOG_INFO, "Auto hwaccel disabled: no device found.\n");
            stream->hwaccel_kind = HWACCEL_NONE;
            return 0;
        }
        stream->hwaccel_device_type = device->type;
    }

    // Reached only in device-type mode after creation failed, so ret holds that creation's
    // negative error.
    if (!device) {
        av_log(nullptr, AV_LOG_ERROR, "No device available for decoder: device type %s needed for codec %s.\n",
               type_name(stream->hwaccel_device_type), stream->decoder ? stream->decoder->name : "?");
        return ret;
    }

    return attach_device(stream->decoder_context, device);
}

// An encoder gets a device only when its configurations match exactly one registered device of
// some type; otherwise it is left without one and 0 is returned.
int setup_encoder_device(OutputStream *stream)
{
    HardwareDevice *device = find_device_for_codec(stream->encoder);
    if (!device)
        return 0;
    return attach_device(stream->encoder_context, device);
}

// Relies on opaque pointing at the InputStream and installs retrieve_hardware_frame as that
// stream's retrieval step.
int install_frame_retrieval(AVCodecContext *decoder_context)
{
    auto *stream = static_cast<InputStream *>(decoder_context->opaque);
    if (!stream)
        return AVERROR(EINVAL);
    stream->retrieve_frame = retrieve_hardware_frame;
    return 0;
}

// A frame already in the wanted output format passes unchanged. Any other frame is downloaded into
// a new frame, its properties are copied, and the result replaces frame's contents; on any failure
// frame keeps its original contents.
int retrieve_hardware_frame(AVCodecContext *decoder_context, AVFrame *frame)
{
    const auto *stream = static_cast<const InputStream *>(decoder_context->opaque);
    if (!stream)
        return AVERROR(EINVAL);
    if (frame->format == stream->hwaccel_output_format)
        return 0;

    // FFmpeg follows the frame's frames context without checking it: a frame
    // that is on no device is refused here instead.
    if (!frame->hw_frames_ctx) {
        av_log(decoder_context, AV_LOG_ERROR, "Failed to transfer data to output frame: %d.\n", AVERROR(EINVAL));
        return AVERROR(EINVAL);
    }
    AVFrame *output = av_frame_alloc();
    if (!output)
        return AVERROR(ENOMEM);
    // AV_PIX_FMT_NONE lets FFmpeg pick the device's first download format.
    output->format = stream->hwaccel_output_format;
    int ret = av_hwframe_transfer_data(output, frame, 0);
    if (ret < 0) {
        av_log(decoder_context, AV_LOG_ERROR, "Failed to transfer data to output frame: %d.\n", ret);
        av_frame_free(&output);
        return ret;
    }
    ret = av_frame_copy_props(output, frame);
    if (ret < 0) {
        av_frame_free(&output);
        return ret;
    }
    // After the unref and move, frame holds the downloaded data and output is blank, so freeing
    // output releases only the empty shell.
    av_frame_unref(frame);
    av_frame_move_ref(frame, output);
    av_frame_free(&output);
    return 0;
}
