// Hardware acceleration: the engine's hardware devices.
#include "engine/ffmpeg_hw.h"

#include <cstdio>
#include <cstring>

#include "engine/ffmpeg.h"

HardwareDevice **hardware_devices;
int hardware_device_count;

HardwareDevice *find_device_by_name(const char *name)
{
    for (int i = 0; i < hardware_device_count; i++)
        if (!strcmp(hardware_devices[i]->name, name))
            return hardware_devices[i];
    return nullptr;
}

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
    ~DescriptionParts()
    {
        av_freep(&name);
        av_freep(&device_text);
        av_dict_free(&options);
        av_buffer_unref(&device);
    }
};

int creation_failed(int error)
{
    av_log(nullptr, AV_LOG_ERROR, "Device creation failed: %d.\n", error);
    return error;
}

int refused(const char *description, const char *reason)
{
    av_log(nullptr, AV_LOG_ERROR, "Invalid device specification \"%s\": %s\n", description, reason);
    return AVERROR(EINVAL);
}

}  // namespace

int create_device_from_description(const char *description)
{
    DescriptionParts parts;

    // 1. The type: the text before the first ':', '=' or '@'.
    size_t length = strcspn(description, ":=@");
    char *type_name = av_strndup(description, length);
    if (!type_name)
        return creation_failed(AVERROR(ENOMEM));
    const AVHWDeviceType type = av_hwdevice_find_type_by_name(type_name);
    av_free(type_name);
    if (type == AV_HWDEVICE_TYPE_NONE)
        return refused(description, "unknown device type");
    const char *rest = description + length;

    // 2. The name: after '=' up to ':' or '@', else the type's next free name.
    if (*rest == '=') {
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

    // 3. What follows the name decides the creation.
    int ret;
    if (!*rest) {
        ret = av_hwdevice_ctx_create(&parts.device, type, nullptr, nullptr, 0);
    } else if (*rest == ':') {
        const char *text = rest + 1;
        const char *comma = strchr(text, ',');
        if (comma) {
            if (comma > text) {
                parts.device_text = av_strndup(text, comma - text);
                if (!parts.device_text)
                    return creation_failed(AVERROR(ENOMEM));
            }
            if (av_dict_parse_string(&parts.options, comma + 1, "=", ",", 0) < 0)
                return refused(description, "failed to parse options");
        } else if (*text) {
            parts.device_text = av_strdup(text);
            if (!parts.device_text)
                return creation_failed(AVERROR(ENOMEM));
        }
        ret = av_hwdevice_ctx_create(&parts.device, type, parts.device_text, parts.options, 0);
    } else if (*rest == '@') {
        HardwareDevice *source = find_device_by_name(rest + 1);
        if (!source)
            return refused(description, "invalid source device name");
        ret = av_hwdevice_ctx_create_derived(&parts.device, type, source->device, 0);
    } else {
        return refused(description, "parse error");
    }
    // 4. A failed creation.
    if (ret < 0)
        return creation_failed(ret);

    // 6. The record takes over the name and the device.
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

int list_hardware_methods(void *, const char *, const char *)
{
    printf("Hardware acceleration methods:\n");
    AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
    while ((type = av_hwdevice_iterate_types(type)) != AV_HWDEVICE_TYPE_NONE)
        printf("%s\n", av_hwdevice_get_type_name(type));
    printf("\n");
    return 0;
}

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
