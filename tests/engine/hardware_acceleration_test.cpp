// Hardware devices for decoders and encoders: creation by type, the device a
// codec can use, the decoder's choice with its messages, and the retrieval of
// decoded hardware frames. Test machines have no GPU: a device context that
// FFmpeg allocates without opening hardware stands in for a device of any
// type, real creation is seen failing, and where the software Vulkan device
// (lavapipe) exists it serves for creation and frame transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ffmpeg.h"
#include "engine/ffmpeg_hw.h"
#include "log_capture.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The Vulkan driver keeps allocations past its unloading, which the leak
// checker of the sanitizer build would blame on the test.
class DriverAllocationsIgnored {
public:
#ifdef __SANITIZE_ADDRESS__
    // __lsan_disable stops leak reports for allocations made until the paired __lsan_enable, so
    // whatever the driver allocates while the guard lives is not counted against the test.
    DriverAllocationsIgnored() { __lsan_disable(); }
    ~DriverAllocationsIgnored() { __lsan_enable(); }
#else
    // Without the sanitizer the guard does nothing, but it still exists so NEEDS_VULKAN can
    // declare it in every build.
    DriverAllocationsIgnored() = default;
#endif
    // Copying is deleted so each disable is matched by exactly one enable.
    DriverAllocationsIgnored(const DriverAllocationsIgnored &) = delete;
    DriverAllocationsIgnored &operator=(const DriverAllocationsIgnored &) = delete;
};

// A device text that names nothing on any machine.
constexpr const char *NO_SUCH_DEVICE = "/nonexistent/quorvane-device";

// The device types a codec reaches through a device context, in the codec's
// order.
std::vector<AVHWDeviceType> device_types_of(const AVCodec *codec)
{
    std::vector<AVHWDeviceType> types;
    // Configurations are read by index until avcodec_get_hw_config returns null. Only those
    // offering the device-context method are kept, so a type reached only through a frames context
    // or internally is left out.
    for (int i = 0; const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i); i++)
        if (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)
            types.push_back(config->device_type);
    return types;
}

// Whether FFmpeg can open a device of type on this machine.
bool can_create(AVHWDeviceType type, const char *device_text = nullptr)
{
    AVBufferRef *device = nullptr;
    // The probe runs under a capture at AV_LOG_QUIET, so the messages of a failed open do not
    // reach the test's own captures or output.
    LogCapture quiet(AV_LOG_QUIET);
    const int ret = av_hwdevice_ctx_create(&device, type, device_text, nullptr, 0);
    // The reference is released at once: the probe only asks whether opening succeeds and keeps no
    // device.
    av_buffer_unref(&device);
    return ret >= 0;
}

std::string name_of(AVHWDeviceType type)
{
    const char *name = av_hwdevice_get_type_name(type);
    // av_hwdevice_get_type_name returns null for a type with no name, such as
    // AV_HWDEVICE_TYPE_NONE, and the expected log texts need a printable word in its place.
    return name ? name : "none";
}

// The device list is process-wide: every test starts and ends with it empty.
class HardwareAcceleration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here as well as in TearDown, so devices left in the process-wide list by any
        // earlier code cannot change the name numbering or the choices a test sees.
        release_devices();
        h264_ = avcodec_find_decoder(AV_CODEC_ID_H264);
        ASSERT_NE(h264_, nullptr);
        // The tests take [0] and [1] as the codec's first and second device types; that order is
        // the one the choice between types follows.
        h264_types_ = device_types_of(h264_);
    }
    void TearDown() override
    {
        // Each context is freed before its struct; dropping the context also drops any device
        // reference it holds, before release_devices empties the list. The device text is borrowed
        // from the test and is not freed.
        for (InputStream *stream : streams_) {
            avcodec_free_context(&stream->decoder_context);
            av_free(stream);
        }
        for (OutputStream *stream : output_streams_) {
            avcodec_free_context(&stream->encoder_context);
            av_free(stream);
        }
        release_devices();
    }

    // A device named name whose context is allocated but never opened.
    HardwareDevice *stand_in(const char *name, AVHWDeviceType type)
    {
        // av_hwdevice_ctx_alloc makes a context without av_hwdevice_ctx_init, so no hardware is
        // opened and any type compiled into FFmpeg can stand in. Null means the type is not in
        // this build.
        AVBufferRef *context = av_hwdevice_ctx_alloc(type);
        EXPECT_NE(context, nullptr) << "no " << name_of(type) << " in this build";
        if (!context)
            return nullptr;
        // add_device appends an entry to the process-wide list; the fields are then set as a
        // created device would have them.
        HardwareDevice *device = add_device();
        EXPECT_NE(device, nullptr);
        // The entry takes this name copy and the context reference.
        device->name = av_strdup(name);
        device->type = type;
        device->device = context;
        return device;
    }

    // An input stream decoded by decoder, with its context pointing back to
    // it as the decoder set-up leaves it.
    InputStream *input_stream(const AVCodec *decoder, int kind, AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE,
                              const char *device_text = nullptr)
    {
        // av_mallocz zeroes every field not set below; retrieve_frame, for one, starts null, as
        // the frame retrieval test checks.
        auto *stream = static_cast<InputStream *>(av_mallocz(sizeof(InputStream)));
        streams_.push_back(stream);
        stream->decoder = decoder;
        stream->decoder_context = avcodec_alloc_context3(decoder);
        // The back pointer is how install_frame_retrieval and retrieve_hardware_frame reach the
        // stream from a codec context; a context whose opaque is null is refused with
        // AVERROR(EINVAL).
        stream->decoder_context->opaque = stream;
        stream->hwaccel_kind = kind;
        stream->hwaccel_device_type = type;
        // The cast is needed only because the field is not const; the texts passed are literals
        // that outlive the stream.
        stream->hwaccel_device = const_cast<char *>(device_text);  // never freed here
        // No output format means retrieval downloads to FFmpeg's first download format, as the
        // device frame test shows.
        stream->hwaccel_output_format = AV_PIX_FMT_NONE;
        stream->hwaccel_pixel_format = AV_PIX_FMT_NONE;
        return stream;
    }

    OutputStream *output_stream(const AVCodec *encoder)
    {
        // Zeroed like the input streams, so the encoder context is the only non-null member it
        // starts with.
        auto *stream = static_cast<OutputStream *>(av_mallocz(sizeof(OutputStream)));
        output_streams_.push_back(stream);
        stream->encoder = encoder;
        stream->encoder_context = avcodec_alloc_context3(encoder);
        return stream;
    }

    // The device the codec context was given, by name; "" for none.
    static std::string attached(const AVCodecContext *context)
    {
        if (!context->hw_device_ctx)
            return "";
        for (int i = 0; i < hardware_device_count; i++)
            if (hardware_devices[i]->device->data == context->hw_device_ctx->data)
                return hardware_devices[i]->name;
        // A device outside the list still gives a distinct text, so a failing comparison shows
        // what was attached.
        return "(a device not in the list)";
    }

    // Whether the h264 decoder reaches at least two device types through a
    // device context, as the tests of the choice between types need.
    bool two_h264_types()
    {
        return h264_types_.size() >= 2;
    }

    const AVCodec *h264_ = nullptr;
    std::vector<AVHWDeviceType> h264_types_;

private:
    std::vector<InputStream *> streams_;
    std::vector<OutputStream *> output_streams_;
};

// The do-while(0) makes the macro one statement; GTEST_SKIP returns from the test body, so nothing
// after it runs.
#define NEEDS_TWO_H264_TYPES()                                                                  \
    do {                                                                                        \
        if (!two_h264_types())                                                                  \
            GTEST_SKIP() << "the h264 decoder reaches fewer than two device types in this build"; \
    } while (0)

// Declares the guard for the rest of the test, then skips it without Vulkan.
#define NEEDS_VULKAN()                                                                \
    [[maybe_unused]] DriverAllocationsIgnored driver_allocations_ignored;             \
    do {                                                                              \
        if (!can_create(AV_HWDEVICE_TYPE_VULKAN))                                     \
            GTEST_SKIP() << "no Vulkan device (software or hardware) on this machine"; \
    } while (0)

}  // namespace

TEST_F(HardwareAcceleration, CreatingADeviceOfATypeThatCannotOpenAddsNothing)
{
    // av_hwdevice_iterate_types from NONE gives the first type compiled in; with a device text
    // that names nothing, opening it fails on any machine.
    const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    ASSERT_NE(type, AV_HWDEVICE_TYPE_NONE);
    HardwareDevice *result = nullptr;
    LogCapture log(AV_LOG_ERROR);
    const int ret = create_device_of_type(type, NO_SUCH_DEVICE, &result);
    EXPECT_LT(ret, 0);
    // The failure line carries the same negative code the call returned.
    EXPECT_TRUE(log.contains("Device creation failed: " + std::to_string(ret) + ".\n")) << log.str();
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(hardware_device_count, 0);

    // A type without a name cannot be named either: no log line.
    LogCapture quiet(AV_LOG_DEBUG);
    // For a type without a name the test pins AVERROR(ENOMEM), no log line even at debug level,
    // and an unchanged list.
    EXPECT_EQ(create_device_of_type(AV_HWDEVICE_TYPE_NONE, nullptr, &result), AVERROR(ENOMEM));
    EXPECT_EQ(quiet.str(), "");
    EXPECT_EQ(hardware_device_count, 0);
}

TEST_F(HardwareAcceleration, DevicesOfATypeTakeTheNextFreeName)
{
    NEEDS_VULKAN();
    stand_in("vulkan0", AV_HWDEVICE_TYPE_VULKAN);
    HardwareDevice *first = nullptr;
    ASSERT_EQ(create_device_of_type(AV_HWDEVICE_TYPE_VULKAN, nullptr, &first), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "vulkan1");
    EXPECT_EQ(first->type, AV_HWDEVICE_TYPE_VULKAN);
    EXPECT_EQ(find_device_by_name("vulkan1"), first);
    // The result place is optional.
    ASSERT_EQ(create_device_of_type(AV_HWDEVICE_TYPE_VULKAN, "0", nullptr), 0);
    ASSERT_EQ(hardware_device_count, 3);
    EXPECT_STREQ(hardware_devices[2]->name, "vulkan2");
}

TEST_F(HardwareAcceleration, DescriptionsCreateRealDevices)
{
    NEEDS_VULKAN();
    struct Case {
        const char *description;
        const char *name;
    } cases[] = {
        {"vulkan", "vulkan0"},
        {"vulkan=gpu:0", "gpu"},
        {"vulkan=opts:,debug=0", "opts"},  // options without a device text
        {"vulkan:0,debug=0", "vulkan1"},
        {"vulkan=q@gpu", "q"},
    };
    // The list is not cleared between cases, so they build on each other: "vulkan" takes vulkan0,
    // and "vulkan:0,debug=0" then gets vulkan1 because that name is taken.
    for (const Case &c : cases) {
        LogCapture log(AV_LOG_ERROR);
        EXPECT_EQ(create_device_from_description(c.description), 0) << c.description << ": " << log.str();
        HardwareDevice *device = find_device_by_name(c.name);
        ASSERT_NE(device, nullptr) << c.description;
        EXPECT_EQ(device->type, AV_HWDEVICE_TYPE_VULKAN);
    }
    // "q@gpu" yields a device sharing the underlying context of gpu, not a separate one.
    EXPECT_EQ(find_device_by_name("q")->device->data, find_device_by_name("gpu")->device->data);
}

TEST_F(HardwareAcceleration, ACodecUsesTheOnlyDeviceOfItsFirstUsableType)
{
    NEEDS_TWO_H264_TYPES();
    const AVHWDeviceType first = h264_types_[0];
    const AVHWDeviceType second = h264_types_[1];
    struct Stand {
        const char *name;
        AVHWDeviceType type;
    };
    struct Case {
        const char *what;
        std::vector<Stand> devices;
        const char *expected;  // "" for none
    } cases[] = {
        {"no devices", {}, ""},
        {"one of the second type", {{"gpu", second}}, "gpu"},
        {"the codec's order wins over the list's", {{"b", second}, {"a", first}}, "a"},
        {"two of the first type are skipped", {{"a", first}, {"b", first}, {"c", second}}, "c"},
        {"two of every type", {{"a", first}, {"b", first}, {"c", second}, {"d", second}}, ""},
        {"a type the codec cannot use", {{"d", AV_HWDEVICE_TYPE_DRM}}, ""},
    };
    // Worked case: with b of the second type listed before a of the first, the result is a, since
    // the codec's first type is tried before the list order matters. Two devices of one type count
    // as none of that type, so that type is passed over.
    for (const Case &c : cases) {
        for (const Stand &s : c.devices)
            stand_in(s.name, s.type);
        HardwareDevice *found = find_device_for_codec(h264_);
        EXPECT_EQ(found ? found->name : "", std::string(c.expected)) << c.what;
        // Emptied between cases so each starts from its own devices only.
        release_devices();
    }
    stand_in("gpu", first);
    // A null codec and a decoder with no hardware configuration both give null even though a
    // usable device exists.
    EXPECT_EQ(find_device_for_codec(nullptr), nullptr);
    EXPECT_EQ(find_device_for_codec(avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO)), nullptr);
}

// Configurations that only take a frames context do not count.
TEST_F(HardwareAcceleration, AFramesOnlyConfigurationFindsNoDevice)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("h264_vaapi");
    if (!encoder)
        GTEST_SKIP() << "no h264_vaapi encoder in this build";
    // The premise of the test: this encoder reaches its device type only through a frames context.
    ASSERT_TRUE(device_types_of(encoder).empty());
    stand_in("gpu", AV_HWDEVICE_TYPE_VAAPI);
    EXPECT_EQ(find_device_for_codec(encoder), nullptr);
}

TEST_F(HardwareAcceleration, EncodersGetAMatchingDeviceWhenOneExists)
{
    // Any encoder that reaches a device type through a device context.
    const AVCodec *encoder = nullptr;
    void *iterator = nullptr;
    // Every codec is walked until the first encoder with a device-context type is found.
    while (const AVCodec *codec = av_codec_iterate(&iterator)) {
        if (av_codec_is_encoder(codec) && !device_types_of(codec).empty()) {
            encoder = codec;
            break;
        }
    }
    if (!encoder)
        GTEST_SKIP() << "no encoder in this build takes a hardware device";
    const AVHWDeviceType type = device_types_of(encoder)[0];

    OutputStream *without = output_stream(encoder);
    // With no device in the list setup succeeds and leaves the encoder without a device; absence
    // is not an error.
    EXPECT_EQ(setup_encoder_device(without), 0);
    EXPECT_EQ(without->encoder_context->hw_device_ctx, nullptr);

    stand_in("gpu", type);
    OutputStream *with = output_stream(encoder);
    EXPECT_EQ(setup_encoder_device(with), 0);
    EXPECT_EQ(attached(with->encoder_context), "gpu") << encoder->name;

    // A software encoder gets no device even while one exists in the list.
    OutputStream *software = output_stream(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
    EXPECT_EQ(setup_encoder_device(software), 0);
    EXPECT_EQ(software->encoder_context->hw_device_ctx, nullptr);
}

TEST_F(HardwareAcceleration, DecoderSetUpFollowsTheStreamsRequest)
{
    NEEDS_TWO_H264_TYPES();
    const AVHWDeviceType first = h264_types_[0];
    const AVHWDeviceType second = h264_types_[1];
    // A single device of the second type serves every case; none of them may create or remove a
    // device.
    stand_in("gpu", second);
    struct Case {
        const char *what;
        int kind;
        AVHWDeviceType type;
        const char *device_text;
        int result;
        const char *attached;
        int kind_after;
        AVHWDeviceType type_after;
        std::string log;
    } cases[] = {
        {"auto with a named device takes its type", HWACCEL_AUTO, AV_HWDEVICE_TYPE_NONE, "gpu", 0, "gpu",
         HWACCEL_AUTO, second, ""},
        {"a named device of the type asked for", HWACCEL_DEVICE_TYPE, second, "gpu", 0, "gpu",
         HWACCEL_DEVICE_TYPE, second, ""},
        {"a named device of another type", HWACCEL_DEVICE_TYPE, first, "gpu", AVERROR(EINVAL), "",
         HWACCEL_DEVICE_TYPE, first,
         "Invalid hwaccel device specified for decoder: device gpu of type " + name_of(second) +
             " is not usable with hwaccel " + name_of(first) + ".\n"},
        {"a named device without -hwaccel", HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE, "gpu", AVERROR(EINVAL), "",
         HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE,
         "Invalid hwaccel device specified for decoder: device gpu of type " + name_of(second) +
             " is not usable with hwaccel none.\n"},
        {"an unknown device name without -hwaccel", HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE, "nosuch", 0, "",
         HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE, ""},
        {"a type with its only device", HWACCEL_DEVICE_TYPE, second, nullptr, 0, "gpu", HWACCEL_DEVICE_TYPE,
         second, ""},
        {"no -hwaccel, a device the codec can use", HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE, nullptr, 0, "gpu",
         HWACCEL_NONE, AV_HWDEVICE_TYPE_NONE, ""},
        {"auto finds the existing device", HWACCEL_AUTO, AV_HWDEVICE_TYPE_NONE, nullptr, 0, "gpu", HWACCEL_AUTO,
         second, "Using auto hwaccel type " + name_of(second) + " with existing device gpu.\n"},
    };
    // Each case gets a new stream; the list stays the same across cases, so the order of cases
    // does not matter.
    for (const Case &c : cases) {
        InputStream *stream = input_stream(h264_, c.kind, c.type, c.device_text);
        LogCapture log(AV_LOG_INFO);
        // Worked case: auto with the named device gpu takes gpu's type, so type_after becomes the
        // second type. Naming gpu while asking for the first type fails with AVERROR(EINVAL) and
        // names both types. An unknown name without -hwaccel is ignored and returns 0.
        EXPECT_EQ(setup_decoder_device(stream), c.result) << c.what;
        EXPECT_EQ(attached(stream->decoder_context), std::string(c.attached)) << c.what;
        EXPECT_EQ(stream->hwaccel_kind, c.kind_after) << c.what;
        EXPECT_EQ(stream->hwaccel_device_type, c.type_after) << c.what;
        EXPECT_EQ(log.str(), c.log) << c.what;
        EXPECT_EQ(hardware_device_count, 1) << c.what;
    }
}

TEST_F(HardwareAcceleration, ADeviceThatCannotBeCreatedFailsTheDecoderSetUp)
{
    const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
    InputStream *stream = input_stream(h264_, HWACCEL_DEVICE_TYPE, type, NO_SUCH_DEVICE);
    LogCapture log(AV_LOG_ERROR);
    const int ret = setup_decoder_device(stream);
    EXPECT_LT(ret, 0);
    // FFmpeg may explain the failure in lines of its own before ours.
    const std::string ours = "Device creation failed: " + std::to_string(ret) +
                             ".\nNo device available for decoder: device type " + name_of(type) +
                             " needed for codec h264.\n";
    // Only the ending is checked because FFmpeg may log its own lines first; the creation failure
    // line must come directly before the no-device line.
    EXPECT_TRUE(log.str().ends_with(ours)) << log.str();
    EXPECT_EQ(stream->decoder_context->hw_device_ctx, nullptr);
    EXPECT_EQ(hardware_device_count, 0);
}

// Two devices of one type are no device of that type: with the only other
// type unusable the type needs a new device, which fails here.
TEST_F(HardwareAcceleration, AmbiguousDevicesAreSkippedByTheAutomaticChoice)
{
    NEEDS_TWO_H264_TYPES();
    // If any type opens with this device text, auto would succeed and the test could not show the
    // fallback, so it is skipped.
    for (AVHWDeviceType type : h264_types_)
        if (can_create(type, NO_SUCH_DEVICE))
            GTEST_SKIP() << "this machine can open a " << name_of(type) << " device";
    stand_in("a", h264_types_[0]);
    stand_in("b", h264_types_[0]);
    // The device text matches no device in the list, so it is used only for attempts to create a
    // device, and those fail here.
    InputStream *stream = input_stream(h264_, HWACCEL_AUTO, AV_HWDEVICE_TYPE_NONE, NO_SUCH_DEVICE);
    LogCapture log(AV_LOG_INFO);
    EXPECT_EQ(setup_decoder_device(stream), 0);
    // When the automatic choice gives up, the stream is reset to no hardware acceleration instead
    // of failing the set-up.
    EXPECT_EQ(stream->hwaccel_kind, HWACCEL_NONE);
    EXPECT_EQ(stream->decoder_context->hw_device_ctx, nullptr);
    EXPECT_FALSE(log.contains("Using auto hwaccel")) << log.str();
    EXPECT_TRUE(log.contains("Auto hwaccel disabled: no device found.\n")) << log.str();
    // The two ambiguous devices stay in the list; the failed choice neither removes nor adds any.
    EXPECT_EQ(hardware_device_count, 2);
}

TEST_F(HardwareAcceleration, AutomaticChoiceWithoutAnyDeviceFallsBackToSoftware)
{
    for (AVHWDeviceType type : h264_types_)
        if (can_create(type, NO_SUCH_DEVICE))
            GTEST_SKIP() << "this machine can open a " << name_of(type) << " device";
    InputStream *stream = input_stream(h264_, HWACCEL_AUTO, AV_HWDEVICE_TYPE_NONE, NO_SUCH_DEVICE);
    LogCapture log(AV_LOG_INFO);
    EXPECT_EQ(setup_decoder_device(stream), 0);
    EXPECT_EQ(stream->hwaccel_kind, HWACCEL_NONE);
    EXPECT_EQ(stream->decoder_context->hw_device_ctx, nullptr);
    EXPECT_EQ(hardware_device_count, 0);
    const std::string text = log.str();
    // Each of the decoder's types was tried once, then the choice gave up.
    size_t failures = 0;
    // Each match is counted, and the search resumes one character past it, so every occurrence is
    // counted exactly once.
    for (size_t at = text.find("Device creation failed: "); at != std::string::npos;
         at = text.find("Device creation failed: ", at + 1))
        failures++;
    // One failure per device type of the decoder: each type was tried once and none twice.
    EXPECT_EQ(failures, h264_types_.size()) << text;
    // The give-up message must be the very last text logged, after all the creation failures.
    EXPECT_EQ(text.substr(text.size() - strlen("Auto hwaccel disabled: no device found.\n")),
              "Auto hwaccel disabled: no device found.\n");
}

TEST_F(HardwareAcceleration, AutomaticChoiceCreatesADeviceWhereOneCanBeMade)
{
    AVHWDeviceType usable = AV_HWDEVICE_TYPE_NONE;
    for (AVHWDeviceType type : h264_types_) {
        // A null device text asks for the type's default device; the first type in codec order
        // that opens is the one auto should choose.
        if (can_create(type)) {
            usable = type;
            break;
        }
    }
    if (usable == AV_HWDEVICE_TYPE_NONE)
        GTEST_SKIP() << "no device type of the h264 decoder can be opened on this machine";
    InputStream *stream = input_stream(h264_, HWACCEL_AUTO);
    LogCapture log(AV_LOG_INFO);
    EXPECT_EQ(setup_decoder_device(stream), 0);
    EXPECT_TRUE(log.contains("Using auto hwaccel type " + name_of(usable) + " with new default device.\n"))
        << log.str();
    EXPECT_EQ(stream->hwaccel_device_type, usable);
    // The list is empty at start, so the new device is named after its type with number 0, for
    // example vulkan0.
    EXPECT_EQ(attached(stream->decoder_context), name_of(usable) + "0");
}

// "auto" on a decoder that has no hardware configuration stays silent and
// keeps the stream as it is.
TEST_F(HardwareAcceleration, AutoOnASoftwareOnlyDecoderSaysNothing)
{
    InputStream *stream = input_stream(avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO), HWACCEL_AUTO);
    LogCapture log(AV_LOG_DEBUG);
    EXPECT_EQ(setup_decoder_device(stream), 0);
    EXPECT_EQ(log.str(), "");
    // Unlike the fallback when no device is found, the request is left as auto: a decoder without
    // hardware configurations is not treated as a failed choice.
    EXPECT_EQ(stream->hwaccel_kind, HWACCEL_AUTO);
    EXPECT_EQ(stream->decoder_context->hw_device_ctx, nullptr);
    EXPECT_EQ(hardware_device_count, 0);
}

TEST_F(HardwareAcceleration, FrameRetrievalIsInstalledOnTheStreamOfTheDecoder)
{
    InputStream *stream = input_stream(h264_, HWACCEL_AUTO);
    EXPECT_EQ(stream->retrieve_frame, nullptr);
    // The stream is found through the context's opaque pointer and gets retrieve_hardware_frame
    // installed.
    EXPECT_EQ(install_frame_retrieval(stream->decoder_context), 0);
    EXPECT_EQ(stream->retrieve_frame, &retrieve_hardware_frame);

    // A context that points to no stream is refused rather than followed.
    AVCodecContext *orphan = avcodec_alloc_context3(h264_);
    EXPECT_EQ(install_frame_retrieval(orphan), AVERROR(EINVAL));
    AVFrame *frame = av_frame_alloc();
    EXPECT_EQ(retrieve_hardware_frame(orphan, frame), AVERROR(EINVAL));
    av_frame_free(&frame);
    avcodec_free_context(&orphan);
}

TEST_F(HardwareAcceleration, SoftwareFramesPassOrFailUnchanged)
{
    InputStream *stream = input_stream(h264_, HWACCEL_DEVICE_TYPE);
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 32;
    frame->height = 16;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    frame->pts = 7;
    // The plane pointer is kept so the test can prove the frame's buffers were neither replaced
    // nor copied.
    const uint8_t *data = frame->data[0];

    // Already in the output format: passes through as it is.
    stream->hwaccel_output_format = AV_PIX_FMT_YUV420P;
    {
        LogCapture log(AV_LOG_DEBUG);
        // The frame is already in the requested output format, so it is returned as it is, with no
        // log line even at debug level.
        EXPECT_EQ(retrieve_hardware_frame(stream->decoder_context, frame), 0);
        EXPECT_EQ(log.str(), "");
    }
    EXPECT_EQ(frame->data[0], data);

    // Regression: a frame on no device used to crash FFmpeg's transfer. It
    // cannot be transferred and stays as it was.
    stream->hwaccel_output_format = AV_PIX_FMT_NV12;
    LogCapture log(AV_LOG_ERROR);
    const int ret = retrieve_hardware_frame(stream->decoder_context, frame);
    EXPECT_LT(ret, 0);
    EXPECT_TRUE(log.contains("Failed to transfer data to output frame: " + std::to_string(ret) + ".\n"))
        << log.str();
    // After the failure the frame's format, buffers and timestamp are all as they were before the
    // call.
    EXPECT_EQ(frame->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(frame->data[0], data);
    EXPECT_EQ(frame->pts, 7);
    av_frame_free(&frame);
}

TEST_F(HardwareAcceleration, DeviceFramesComeBackInTheOutputFormatWithTheirProperties)
{
    NEEDS_VULKAN();
    AVBufferRef *device = nullptr;
    ASSERT_GE(av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VULKAN, nullptr, nullptr, 0), 0);
    // The frames context describes Vulkan images holding NV12 data at 64 by 48;
    // av_hwframe_ctx_init must succeed before frames can be taken from it.
    AVBufferRef *frames = av_hwframe_ctx_alloc(device);
    auto *frames_context = reinterpret_cast<AVHWFramesContext *>(frames->data);
    frames_context->format = AV_PIX_FMT_VULKAN;
    frames_context->sw_format = AV_PIX_FMT_NV12;
    frames_context->width = 64;
    frames_context->height = 48;
    ASSERT_GE(av_hwframe_ctx_init(frames), 0);

    AVFrame *picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_NV12;
    picture->width = 64;
    picture->height = 48;
    ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
    // Each luma byte gets x * 3 + y, unique enough to catch swapped or shifted rows; the largest
    // value, 63 * 3 + 47 = 236, fits in a byte.
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(x * 3 + y);
    // The NV12 chroma plane has half the rows, 24, each 64 bytes of interleaved U and V; 128 is
    // the neutral chroma value.
    for (int y = 0; y < 24; y++)
        memset(picture->data[1] + y * picture->linesize[1], 128, 64);

    // With no output format named, FFmpeg's first download format is used.
    for (AVPixelFormat output_format : {AV_PIX_FMT_NV12, AV_PIX_FMT_NONE}) {
        AVFrame *frame = av_frame_alloc();
        ASSERT_GE(av_hwframe_get_buffer(frames, frame, 0), 0);
        // The test picture is uploaded into a new device frame, which is what a hardware decoder
        // would hand back.
        ASSERT_GE(av_hwframe_transfer_data(frame, picture, 0), 0);
        // Timing and picture properties are set on the device frame so the test can check that
        // retrieval carries them over to the downloaded frame.
        frame->pts = 1234;
        frame->key_frame = 1;
        frame->pict_type = AV_PICTURE_TYPE_I;

        InputStream *stream = input_stream(h264_, HWACCEL_DEVICE_TYPE, AV_HWDEVICE_TYPE_VULKAN);
        stream->hwaccel_output_format = output_format;
        // Retrieval replaces the frame's contents in place with the downloaded software frame.
        ASSERT_EQ(retrieve_hardware_frame(stream->decoder_context, frame), 0);
        EXPECT_EQ(frame->format, AV_PIX_FMT_NV12);
        // A null hw_frames_ctx shows the result is a plain software frame.
        EXPECT_EQ(frame->hw_frames_ctx, nullptr);
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 48);
        EXPECT_EQ(frame->pts, 1234);
        EXPECT_EQ(frame->pict_type, AV_PICTURE_TYPE_I);
        // Rows are compared 64 bytes at a time because the two frames' line sizes may differ.
        for (int y = 0; y < 48; y++)
            ASSERT_EQ(memcmp(frame->data[0] + y * frame->linesize[0], picture->data[0] + y * picture->linesize[0], 64),
                      0)
                << "row " << y;
        av_frame_free(&frame);
    }
    av_frame_free(&picture);
    av_buffer_unref(&frames);
    av_buffer_unref(&device);
}
