// The engine's hardware device list: descriptions, names, look-ups and the
// error paths. No test machine is expected to have a usable device, so real
// creation is only seen failing; a device context that FFmpeg allocates
// without opening hardware stands in where a device must exist.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "arguments.h"
#include "engine/ffmpeg.h"
#include "engine/ffmpeg_hw.h"
#include "log_capture.h"

namespace {

// The list is process-wide: every test starts and ends with it empty.
class HardwareDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        release_devices();
        type_ = av_hwdevice_find_type_by_name("drm");
    }
    void TearDown() override { release_devices(); }

    // Adds a device named name whose context is allocated but never opened,
    // which needs no hardware. Skips the test where FFmpeg lacks the type.
    HardwareDevice *stand_in(const char *name, AVHWDeviceType type = AV_HWDEVICE_TYPE_DRM)
    {
        AVBufferRef *context = av_hwdevice_ctx_alloc(type);
        EXPECT_NE(context, nullptr) << "no " << av_hwdevice_get_type_name(type) << " in this build";
        if (!context)
            return nullptr;
        HardwareDevice *device = add_device();
        EXPECT_NE(device, nullptr);
        device->name = av_strdup(name);
        device->type = type;
        device->device = context;
        return device;
    }

    static std::vector<std::string> names()
    {
        std::vector<std::string> list;
        for (int i = 0; i < hardware_device_count; i++)
            list.push_back(hardware_devices[i]->name);
        return list;
    }

    // The first type this build knows: creating it on a device text that
    // names nothing fails on any machine.
    static std::string first_type()
    {
        return av_hwdevice_get_type_name(av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE));
    }

    AVHWDeviceType type_ = AV_HWDEVICE_TYPE_NONE;
};

#define NEEDS_DRM()                                                         \
    do {                                                                    \
        if (type_ == AV_HWDEVICE_TYPE_NONE)                                 \
            GTEST_SKIP() << "FFmpeg was built without the drm device type"; \
    } while (0)

}  // namespace

TEST_F(HardwareDevices, LooksUpByExactNameAndByTheOnlyDeviceOfAType)
{
    NEEDS_DRM();
    HardwareDevice *gpu = stand_in("gpu");
    EXPECT_EQ(find_device_by_name("gpu"), gpu);
    EXPECT_EQ(find_device_by_name("gp"), nullptr);
    EXPECT_EQ(find_device_by_name("gpu0"), nullptr);
    EXPECT_EQ(find_device_by_name(""), nullptr);
    EXPECT_EQ(find_device_by_type(AV_HWDEVICE_TYPE_DRM), gpu);
    EXPECT_EQ(find_device_by_type(AV_HWDEVICE_TYPE_VAAPI), nullptr);

    // With two of a type, neither is the device of that type.
    stand_in("second");
    EXPECT_EQ(find_device_by_type(AV_HWDEVICE_TYPE_DRM), nullptr);
}

TEST_F(HardwareDevices, DefaultNamesTakeTheSmallestFreeNumber)
{
    NEEDS_DRM();
    auto name_of = [](AVHWDeviceType type) {
        char *name = default_device_name(type);
        std::string text = name ? name : "(none)";
        av_free(name);
        return text;
    };
    EXPECT_EQ(name_of(AV_HWDEVICE_TYPE_DRM), "drm0");
    stand_in("drm0");
    stand_in("drm2");
    EXPECT_EQ(name_of(AV_HWDEVICE_TYPE_DRM), "drm1");
    stand_in("drm1");
    EXPECT_EQ(name_of(AV_HWDEVICE_TYPE_DRM), "drm3");
    EXPECT_EQ(name_of(AV_HWDEVICE_TYPE_VAAPI), "vaapi0");

    for (int i = 3; i < 1000; i++)
        stand_in(("drm" + std::to_string(i)).c_str());
    EXPECT_EQ(name_of(AV_HWDEVICE_TYPE_DRM), "(none)");
}

TEST_F(HardwareDevices, DerivedDevicesGetTheirNameAndType)
{
    NEEDS_DRM();
    HardwareDevice *gpu = stand_in("gpu");
    // Deriving a device of the source's own type needs no hardware: FFmpeg
    // hands back the source.
    ASSERT_EQ(create_device_from_description("drm=q@gpu"), 0);
    ASSERT_EQ(create_device_from_description("drm@gpu"), 0);
    ASSERT_EQ(names(), (std::vector<std::string>{"gpu", "q", "drm0"}));
    HardwareDevice *q = find_device_by_name("q");
    EXPECT_EQ(q->type, AV_HWDEVICE_TYPE_DRM);
    ASSERT_NE(q->device, nullptr);
    EXPECT_EQ(q->device->data, gpu->device->data);
}

TEST_F(HardwareDevices, RefusedDescriptionsNameTheirReason)
{
    NEEDS_DRM();
    stand_in("gpu");
    struct Case {
        const char *description;
        const char *reason;
    } cases[] = {
        {"nosuchtype", "unknown device type"},
        {"", "unknown device type"},
        {"=gpu:x", "unknown device type"},
        {"drm=gpu", "named device already exists"},
        {"drm=gpu:/dev/dri/card0", "named device already exists"},
        {"drm=gpu@gpu", "named device already exists"},
        {"drm@nosuch", "invalid source device name"},
        {"drm=q@", "invalid source device name"},
        {"drm:/dev/dri/card0,novalue", "failed to parse options"},
        {"drm=q:,a=1,b", "failed to parse options"},
    };
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_ERROR);
        EXPECT_EQ(create_device_from_description(c.description), AVERROR(EINVAL)) << c.description;
        EXPECT_EQ(log.str(), "Invalid device specification \"" + std::string(c.description) +
                                 "\": " + c.reason + "\n");
        EXPECT_EQ(names(), std::vector<std::string>{"gpu"}) << c.description;
    }
}

TEST_F(HardwareDevices, FailedCreationsAddNothing)
{
    const std::string type = first_type();
    const std::vector<std::string> descriptions = {
        type + ":/nonexistent/quorvane-device",
        type + "=mine:/nonexistent/quorvane-device,key=value",
        type + "=mine:/nonexistent/quorvane-device,",
    };
    for (const std::string &description : descriptions) {
        LogCapture log(AV_LOG_ERROR);
        const int ret = create_device_from_description(description.c_str());
        EXPECT_LT(ret, 0) << description;
        EXPECT_TRUE(log.contains("Device creation failed: " + std::to_string(ret) + ".\n"))
            << description << ": " << log.str();
        EXPECT_EQ(hardware_device_count, 0);
    }
}

// Regression: the list used to be released when it could not grow, losing
// every device already made.
TEST_F(HardwareDevices, AListThatCannotGrowKeepsItsDevices)
{
    NEEDS_DRM();
    for (const char *name : {"a", "b", "c", "d"})
        stand_in(name);
    // Room for one record, not for an array of five pointers.
    static_assert(5 * sizeof(HardwareDevice *) > sizeof(HardwareDevice));
    av_max_alloc(sizeof(HardwareDevice));
    HardwareDevice *added = add_device();
    av_max_alloc(INT_MAX);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(HardwareDevices, ReleaseEmptiesTheListAndForgetsTheFilterDevice)
{
    NEEDS_DRM();
    stand_in("gpu");
    ASSERT_EQ(opt_filter_hw_device(nullptr, "filter_hw_device", "gpu"), 0);
    EXPECT_EQ(filter_device, hardware_devices[0]);
    release_devices();
    EXPECT_EQ(hardware_device_count, 0);
    EXPECT_EQ(hardware_devices, nullptr);
    EXPECT_EQ(filter_device, nullptr);
    release_devices();
}

TEST_F(HardwareDevices, FilterDeviceIsChosenOnceByName)
{
    NEEDS_DRM();
    stand_in("gpu");
    stand_in("other");
    {
        LogCapture log(AV_LOG_ERROR);
        EXPECT_EQ(set_option_by_name(nullptr, "filter_hw_device", "nosuch", engine_options),
                  AVERROR(EINVAL));
        EXPECT_EQ(filter_device, nullptr);
        EXPECT_EQ(log.str(), "Invalid filter device nosuch.\n"
                             "Failed to set value 'nosuch' for option 'filter_hw_device': Invalid argument\n");
    }
    ASSERT_EQ(set_option_by_name(nullptr, "filter_hw_device", "gpu", engine_options), 1);
    EXPECT_EQ(filter_device, find_device_by_name("gpu"));
    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(opt_filter_hw_device(nullptr, "filter_hw_device", "other"), AVERROR(EINVAL));
    EXPECT_EQ(filter_device, find_device_by_name("gpu"));
    EXPECT_EQ(log.str(), "Only one filter device can be used.\n");
}

TEST_F(HardwareDevices, InitOptionListsTheTypesOrCreatesADevice)
{
    testing::internal::CaptureStdout();
    try {
        opt_init_hw_device(nullptr, "init_hw_device", "list");
        ADD_FAILURE() << "the listing did not end the run";
    } catch (const EngineExit &exit) {
        EXPECT_EQ(exit.status, 0);
    }
    std::string expected = "Supported hardware device types:\n";
    for (AVHWDeviceType t = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
         t = av_hwdevice_iterate_types(t))
        expected += std::string(av_hwdevice_get_type_name(t)) + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");

    LogCapture log(AV_LOG_ERROR);
    EXPECT_EQ(set_option_by_name(nullptr, "init_hw_device", "nosuchtype", engine_options), AVERROR(EINVAL));
    EXPECT_TRUE(log.contains("Invalid device specification \"nosuchtype\": unknown device type\n"));
}

// Needs engine_cleanup to release the devices: a run that stops early must
// not hand its devices, or a filter device pointing at one, to the next run.
TEST_F(HardwareDevices, ARunReleasesItsDevicesWhateverItsEnd)
{
    NEEDS_DRM();
    stand_in("gpu");
    LogCapture log(AV_LOG_FATAL);
    Arguments arguments({"-filter_hw_device", "gpu", "-init_hw_device", "nosuchtype", "out.mkv"});
    EXPECT_EQ(run_engine(arguments.argc(), arguments.argv(), 100, 0), -1);
    EXPECT_TRUE(log.contains("Error parsing global options: Invalid argument\n")) << log.str();
    EXPECT_EQ(hardware_device_count, 0);
    EXPECT_EQ(filter_device, nullptr);
}
