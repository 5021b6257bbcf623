// quorvane-engine converting for real: the -progress blocks and the -vstats
// lines it writes, the status line on standard error, and runs that ask for
// hardware devices this machine does not have.
#include <gtest/gtest.h>

#include "engine_program.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ffmpeg_headers.h"
#include "test_media.h"

namespace {


// A -progress block: its keys in order and their values.
struct ProgressBlock {
    // Parallel vectors: keys[i] pairs with values[i], and keeping them in file order lets a test
    // compare a block's whole key sequence at once.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    // Linear search that returns the first match; an absent key gives the text "(missing)", so an
    // expectation fails with a readable value instead of throwing.
    std::string value(const std::string &key) const
    {
        for (size_t i = 0; i < keys.size(); i++)
            if (keys[i] == key)
                return values[i];
        return "(missing)";
    }
};

// Splits the lines of a -progress file into blocks, each closed by its progress= line. A new empty
// block is opened after every such line, and the final pop_back drops that empty one, or an
// unfinished block if the file stops mid-block; no lines at all give no blocks.
std::vector<ProgressBlock> progress_blocks(const std::vector<std::string> &lines)
{
    std::vector<ProgressBlock> blocks(1);
    for (const std::string &line : lines) {
        const size_t equals = line.find('=');
        blocks.back().keys.push_back(line.substr(0, equals));
        // A line without '=' becomes a key equal to the whole line, because substr(0, npos) takes
        // everything, and gets an empty value.
        blocks.back().values.push_back(equals == std::string::npos ? "" : line.substr(equals + 1));
        if (blocks.back().keys.back() == "progress")
            blocks.emplace_back();
    }
    blocks.pop_back();
    return blocks;
}

// The first device type FFmpeg knows: opening it on a device text that names
// nothing fails on any machine.
std::string first_device_type()
{
    // Iterating from AV_HWDEVICE_TYPE_NONE yields the first device type the linked FFmpeg offers.
    return av_hwdevice_get_type_name(av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE));
}

}  // namespace

TEST(EngineProgramStatistics, ProgressBlocksOfARealConversion)
{
    TemporaryFolder folder;
    // -re makes the second of video last a second, so that the periodic
    // blocks come before the last one.
    Outcome outcome = run_engine_in(folder.path(), "-y -progress progress.txt -re -i " + clip_avi_mpeg4() +
                                                       " -c:v mpeg4 out.avi");
    ASSERT_EQ(outcome.status, 0) << outcome.output;

    const std::vector<ProgressBlock> blocks = progress_blocks(folder.lines("progress.txt"));
    ASSERT_GE(blocks.size(), 2u) << "a one-second run reports at least every 0.5 s";
    // Every block, periodic or last, must carry exactly these keys in exactly this order.
    const std::vector<std::string> keys = {"frame", "fps", "stream_0_0_q", "bitrate", "total_size", "out_time_us",
                                           "out_time_ms", "out_time", "dup_frames", "drop_frames", "speed",
                                           "progress"};
    for (size_t i = 0; i < blocks.size(); i++) {
        EXPECT_EQ(blocks[i].keys, keys) << "block " << i;
        // Only the last block says end; every earlier one says continue.
        EXPECT_EQ(blocks[i].value("progress"), i + 1 < blocks.size() ? "continue" : "end") << "block " << i;
    }
    const ProgressBlock &last = blocks.back();
    // 25 frames and about 1000000 µs describe the one-second clip at 25 fps.
    EXPECT_EQ(last.value("frame"), "25");
    // The last block's total_size must equal the size in bytes of the finished file on disk.
    EXPECT_EQ(last.value("total_size"), std::to_string(std::filesystem::file_size(folder.file("out.avi"))));
    const long long out_time = std::stoll(last.value("out_time_us"));
    // 40000 µs is one frame at 25 fps, the tolerance the message names.
    EXPECT_NEAR(out_time, 1000000, 40000) << "one second, within one frame";
    // The test requires out_time_ms to print the same number as out_time_us.
    EXPECT_EQ(last.value("out_time_ms"), last.value("out_time_us"));
    EXPECT_EQ(last.value("dup_frames"), "0");
    EXPECT_EQ(last.value("drop_frames"), "0");
}

// Both -vstats_version values are run; version 2 lines start with the "out=  0 st=  0 " prefix
// before the same frame field.
TEST(EngineProgramStatistics, VideoStatisticsOfARealConversionInBothVersions)
{
    struct Case {
        const char *version;
        const char *line_start;
    } cases[] = {{"1", "frame= "}, {"2", "out=  0 st=  0 frame= "}};
    for (const Case &c : cases) {
        TemporaryFolder folder;
        Outcome outcome = run_engine_in(folder.path(), std::string("-y -vstats_file vstats.log -vstats_version ") +
                                                           c.version + " -i " + clip_avi_mpeg4() +
                                                           " -c:v mpeg4 out.avi");
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        const std::vector<std::string> lines = folder.lines("vstats.log");
        ASSERT_EQ(lines.size(), 25u) << "one line per video packet, version " << c.version;
        for (size_t i = 0; i < lines.size(); i++) {
            char frame[24];
            // %5zu right-aligns the one-based packet number in five columns, so packet 1 is
            // matched as "frame=     1 q=" in version 1.
            snprintf(frame, sizeof frame, "%5zu", i + 1);
            // rfind with a start of 0 can only match at position 0, so a result of 0 means the
            // line starts with the text.
            EXPECT_EQ(lines[i].rfind(c.line_start + std::string(frame) + " q=", 0), 0u) << lines[i];
            EXPECT_TRUE(contains(lines[i], " f_size= ")) << lines[i];
            // The seven characters before the end are "type= " plus one picture-type letter, so
            // this checks that the field comes last.
            EXPECT_EQ(lines[i].substr(lines[i].size() - 7, 6), "type= ") << lines[i];
        }
        EXPECT_EQ(lines.front().back(), 'I') << "the first packet is a key frame";
    }
}

// With -loglevel error nothing else is logged, so the captured output is either the status text
// alone or empty.
TEST(EngineProgramStatistics, TheStatusLineGoesToStandardErrorDuringTheRun)
{
    struct Case {
        const char *options;
        bool status_line;
    } cases[] = {
        {"-stats", true},  // even below the info level
        {"", false},       // the default stays in the log, hidden at this level
        {"-nostats", false},
    };
    for (const Case &c : cases) {
        TemporaryFolder folder;
        Outcome outcome = run_engine_in(folder.path(), std::string("-y -loglevel error ") + c.options + " -re -i " +
                                                           clip_avi_mpeg4() + " -c:v mpeg4 out.avi");
        ASSERT_EQ(outcome.status, 0) << c.options << ": " << outcome.output;
        if (!c.status_line) {
            EXPECT_EQ(outcome.output, "") << c.options;
            continue;
        }
        // Periodic lines end with a carriage return, the last with a line feed.
        const std::string &text = outcome.output;
        // Four spaces and a carriage return end each periodic status line, so on a terminal the
        // next line overwrites it.
        const size_t first_periodic = text.find("    \r");
        ASSERT_NE(first_periodic, std::string::npos) << text;
        // Searching backwards from the first periodic end and finding frame= at 0 shows the first
        // status line opens the output, with nothing before it.
        EXPECT_EQ(text.rfind("frame=", first_periodic), 0u) << text;
        // Guards the substr below, which needs at least five characters.
        ASSERT_GE(text.size(), 5u);
        EXPECT_EQ(text.substr(text.size() - 5), "    \n") << text;
        // From the last frame= on lies the final status line, which must carry Lsize= and speed=.
        const size_t last = text.rfind("frame=");
        EXPECT_TRUE(contains(text.substr(last), " Lsize=")) << text;
        EXPECT_TRUE(contains(text.substr(last), " speed=")) << text;
    }
}

TEST(EngineProgramStatistics, MissingHardwareDevicesNeverCrashARun)
{
    const std::string type = first_device_type();
    const std::string clip = clip_mp4_h264_aac();
    // The first two cases name the device type on a path that does not exist and must exit with 1;
    // -hwaccel_device alone, without -hwaccel, must let the run finish normally with its final
    // Lsize= line.
    struct Case {
        std::string options;
        int status;
        std::vector<std::string> messages;  // any one of them
    } cases[] = {
        {"-hwaccel " + type + " -hwaccel_device /nonexistent/quorvane-device -i " + clip, 1,
         {"Device setup failed for decoder on input stream #0:0 : "}},
        {"-init_hw_device " + type + "=gpu:/nonexistent/quorvane-device -i " + clip, 1,
         {"Device creation failed: "}},
        {"-hwaccel_device nosuch -i " + clip, 0, {"Lsize="}},
        // Where this machine has no device the h264 decoder can use, decoding
        // falls back to software.
        {"-hwaccel auto -i " + clip, 0,
         {"Auto hwaccel disabled: no device found.\n", "Using auto hwaccel type "}},
    };
    for (const Case &c : cases) {
        TemporaryFolder folder;
        // -an keeps the sound out, so only the video is decoded and encoded.
        Outcome outcome = run_engine_in(folder.path(), "-y " + c.options + " -c:v mpeg4 -an out.avi");
        EXPECT_EQ(outcome.status, c.status) << c.options << ":\n" << outcome.output;
        bool found = false;
        for (const std::string &message : c.messages)
            found = found || contains(outcome.output, message);
        EXPECT_TRUE(found) << c.options << ":\n" << outcome.output;
        if (c.status == 0) {
            // A successful case must also have written a non-empty file.
            EXPECT_GT(std::filesystem::file_size(folder.file("out.avi")), 0u) << c.options;
        }
    }
}
