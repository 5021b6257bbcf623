// Whatever people have on their disks: generated clips cut short, with
// bytes flipped in their headers and in their middle, an empty file and
// random bytes named like media. Each is probed as the list probes an added
// file and converts through convert_file as the batch converts it; every run
// must end with a status in a bounded time, and a run that reports success
// must have written a file that opens again with the streams the job takes
// from the source, each holding packets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jobs/engine_command_line.h"
#include "jobs/source_files.h"
#include "media_probe.h"
#include "temporary_folder.h"
#include "test_media.h"

namespace {

using Bytes = std::vector<char>;

Bytes read_bytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same damage on every run, so that a failure can be reproduced.
std::mt19937 damage_generator(const std::string &seed)
{
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937(sequence);
}

// Turns count bytes in [from, to) into their complement, at places drawn from
// seed.
void flip_bytes(Bytes &bytes, size_t from, size_t to, int count, const std::string &seed)
{
    to = std::min(to, bytes.size());
    if (from >= to)
        return;
    std::mt19937 generator = damage_generator(seed);
    std::uniform_int_distribution<size_t> place(from, to - 1);
    for (int i = 0; i < count; ++i) {
        char &byte = bytes[place(generator)];
        byte = static_cast<char>(~byte);
    }
}

struct Damage {
    const char *name;
    std::function<Bytes(Bytes)> apply;
};

Damage cut_to_fraction(const char *name, double fraction)
{
    return {name, [fraction](Bytes bytes) {
                bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
                return bytes;
            }};
}

Damage cut_to_size(const char *name, size_t size)
{
    return {name, [size](Bytes bytes) {
                bytes.resize(std::min(size, bytes.size()));
                return bytes;
            }};
}

const std::vector<Damage> &damages()
{
    static const std::vector<Damage> table = {
        cut_to_size("cut_in_header", 200),
        cut_to_fraction("cut_at_quarter", 0.25),
        cut_to_fraction("cut_at_half", 0.5),
        cut_to_fraction("cut_before_end", 0.97),
        {"flipped_in_header", [](Bytes bytes) {
             flip_bytes(bytes, 0, 512, 12, "header");
             return bytes;
         }},
        {"flipped_in_middle", [](Bytes bytes) {
             const size_t middle = bytes.size() / 2;
             flip_bytes(bytes, middle - std::min(middle, size_t{2048}), middle + 2048, 48, "middle");
             return bytes;
         }},
        {"flipped_throughout", [](Bytes bytes) {
             flip_bytes(bytes, 0, bytes.size(), static_cast<int>(bytes.size() / 1500) + 1, "throughout");
             return bytes;
         }},
    };
    return table;
}

enum class Job { video, audio };

struct Source {
    const char *name;
    const char *extension;  // the clip's, known before it is made
    std::string (*clip)();
    Job job;
};

const std::vector<Source> &sources()
{
    static const std::vector<Source> table = {
        {"mp4_h264_aac", ".mp4", clip_mp4_h264_aac, Job::video},
        {"mkv_mpeg4_vorbis", ".mkv", clip_mkv_mpeg4_vorbis, Job::video},
        {"mpg_mpeg2_mp2", ".mpg", clip_mpg_mpeg2_mp2, Job::video},
        {"avi_mpeg4", ".avi", clip_avi_mpeg4, Job::video},
        {"wav_pcm", ".wav", clip_wav_pcm, Job::audio},
        {"flac", ".flac", clip_flac, Job::audio},
        {"mp3", ".mp3", clip_mp3, Job::audio},
        {"ac3_surround", ".ac3", clip_ac3_surround, Job::audio},
    };
    return table;
}

// The desktop program's "MPEG-4 Video" and "MP3" jobs, the video one small so
// that the sanitizer build stays quick.
ConversionSettings job_settings(Job job)
{
    ConversionSettings settings{};
    if (job == Job::video) {
        set_text(settings.video_codec, "h264");
        settings.width = 320;
        settings.height = 240;
        settings.video_bitrate = 400000;
        set_text(settings.frame_rate, "25");
        set_text(settings.audio_codec, "aac");
        settings.audio_bitrate = 128000;
    } else {
        set_text(settings.audio_codec, "mp3");
        settings.audio_bitrate = 192000;
    }
    settings.sample_rate = 44100;
    settings.channel_layout = 3;
    return settings;
}

const char *container_of(Job job)
{
    return job == Job::video ? "mp4" : "mp3";
}

// One damaged file: how to make its bytes, and which job converts it.
struct DamagedCase {
    std::string name;
    std::string extension;
    std::function<Bytes()> bytes;
    Job job;
};

void PrintTo(const DamagedCase &damaged, std::ostream *out)
{
    *out << damaged.name;
}

Bytes random_bytes(size_t size, const std::string &seed)
{
    std::mt19937 generator = damage_generator(seed);
    Bytes bytes(size);
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

std::vector<DamagedCase> all_cases()
{
    std::vector<DamagedCase> cases;
    for (const Source &source : sources()) {
        for (const Damage &damage : damages()) {
            auto clip = source.clip;
            auto apply = damage.apply;
            cases.push_back({std::string(source.name) + "_" + damage.name, source.extension,
                             [clip, apply] { return apply(read_bytes(clip())); }, source.job});
        }
    }
    cases.push_back({"zero_length_mp4", ".mp4", [] { return Bytes(); }, Job::video});
    cases.push_back({"random_bytes_mp4", ".mp4", [] { return random_bytes(64 * 1024, "mp4"); }, Job::video});
    cases.push_back({"random_bytes_mkv", ".mkv", [] { return random_bytes(64 * 1024, "mkv"); }, Job::video});
    cases.push_back({"random_bytes_mp3", ".mp3", [] { return random_bytes(16 * 1024, "mp3"); }, Job::audio});
    cases.push_back({"random_bytes_wav", ".wav", [] { return random_bytes(16 * 1024, "wav"); }, Job::audio});
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<DamagedCase> &info)
{
    return info.param.name;
}

// Far more than any of these conversions takes, even in the sanitizer build.
constexpr std::chrono::seconds run_time_limit{90};
// After a stop request: the engine polls its flag between steps.
constexpr std::chrono::seconds stop_time_limit{15};

// convert_file on a thread of its own, as the batch runs it. A run over its
// limit is stopped as the batch stops one; one that does not end then ends
// the test program, for a hang must fail the suite rather than stall it.
int convert_with_watchdog(const ConversionSettings &settings, const std::string &source,
                          const std::string &output, bool *in_time)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::packaged_task<int()> task(
        [=] { return convert_file(settings, source.c_str(), output.c_str(), {.progress = nullptr, .stop = stop.get()}); });
    std::future<int> result = task.get_future();
    std::thread worker(std::move(task));
    *in_time = result.wait_for(run_time_limit) == std::future_status::ready;
    if (!*in_time) {
        stop->store(true);
        if (result.wait_for(stop_time_limit) != std::future_status::ready) {
            std::fprintf(stderr, "the conversion of %s did not end after a stop request\n", source.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
    worker.join();
    return result.get();
}

class DamagedMedia : public ::testing::TestWithParam<DamagedCase> {
protected:
    static void SetUpTestSuite()
    {
        set_engine_host({.handles_signals = false, .has_terminal = false});
    }
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
    void TearDown() override { av_log_set_level(AV_LOG_INFO); }
};

}  // namespace

TEST_P(DamagedMedia, EndsWithAStatusAndSucceedsOnlyWithAFileThatOpens)
{
    const DamagedCase &damaged = GetParam();
    TemporaryFolder folder;
    const std::string source = folder.file("source" + damaged.extension);
    write_bytes(source, damaged.bytes());
    const std::string output = folder.file(std::string("out.") + container_of(damaged.job));
    // The list's probe meets the file first, when it is added or dropped.
    const SourceProbe probe = probe_source(source);
    EXPECT_TRUE(is_supported_media(probe) || !probe.error.empty()) << "refused without a reason";

    bool in_time = false;
    const int result = convert_with_watchdog(job_settings(damaged.job), source, output, &in_time);
    ASSERT_TRUE(in_time) << "still converting after " << run_time_limit.count() << " s; result after the stop "
                         << result;
    RecordProperty("result", result);
    if (result != 0)
        return;
    const ProbedFile converted = probe_media(output);
    ASSERT_TRUE(converted.opened()) << "reported success, but " << converted;
    ASSERT_FALSE(converted.streams.empty()) << "reported success without a stream: " << converted;
    for (const ProbedStream &stream : converted.streams)
        EXPECT_GT(stream.packets, 0) << "reported success with an empty stream: " << converted;
    const ProbedFile original = probe_media(source);
    const bool wants_video = damaged.job == Job::video;
    EXPECT_EQ(converted.count(AVMEDIA_TYPE_VIDEO), wants_video ? original.count(AVMEDIA_TYPE_VIDEO) : 0)
        << "source: " << original << "\nconverted: " << converted;
    EXPECT_EQ(converted.count(AVMEDIA_TYPE_AUDIO), original.count(AVMEDIA_TYPE_AUDIO) ? 1 : 0)
        << "source: " << original << "\nconverted: " << converted;
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedMedia, ::testing::ValuesIn(all_cases()), case_name);

// The engine ends a run whose every packet failed to decode with success and
// a warning only; the row said "Done" over an output without a packet.
TEST(DamagedMediaRegression, AFlacFileCutInsideItsFirstFrameFailsInsteadOfEndingDone)
{
    set_engine_host({.handles_signals = false, .has_terminal = false});
    av_log_set_level(AV_LOG_QUIET);
    TemporaryFolder folder;
    // The muxer's padding takes most of the first quarter; the rest is the
    // start of the first frame.
    Bytes bytes = read_bytes(clip_flac());
    bytes.resize(bytes.size() / 4);
    const std::string source = folder.file("cut.flac");
    write_bytes(source, bytes);
    ASSERT_EQ(count_packets(source.c_str()), 1);

    bool in_time = false;
    const int result = convert_with_watchdog(job_settings(Job::audio), source, folder.file("out.mp3"), &in_time);
    av_log_set_level(AV_LOG_INFO);
    ASSERT_TRUE(in_time);
    EXPECT_NE(result, 0);
}
