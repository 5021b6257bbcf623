// Hardware acceleration: the engine's hardware devices.
#include "engine/ffmpeg.h"
#include "engine/not_built_yet.h"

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
    return not_built_yet("Creating hardware devices");
}

int opt_filter_hw_device(void *, const char *, const char *)
{
    return not_built_yet("Choosing a filter hardware device");
}
