// The lines between a front end and its conversion worker: texts with any
// byte but NUL survive the trip, a job arrives with every field, and a line
// the protocol does not know is caught rather than misread.
#include "jobs/worker_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "profiles/fixed_text.h"

namespace {

// Odd but possible file names and texts.
const std::vector<std::string> odd_texts = {
    "",
    "/music/plain.flac",
    "/music/with spaces/and  two.flac",
    "/music/new\nline.flac",
    "/music/back\\slash\\n.flac",  // a backslash before an n is no newline
    "ends with a backslash\\",
    "/music/\xff\xfe not UTF-8 \xc3.flac",
    "\n\n\\\\\n",
    "tab\there, return\r",
};

// Feeds the lines of message to a reader, in pieces of size bytes, up to the
// first garbled line, as the worker reads them.
std::vector<JobReader::Result> read_in_pieces(JobReader &reader, const std::string &message, size_t size)
{
    // One result is kept per whole line the buffer yields, so a line cut across two or more pieces
    // still reads as one line once its last piece arrives.
    std::vector<JobReader::Result> results;
    LineBuffer lines;
    // The last piece may be short: a 10-byte message in pieces of 4 goes in as 4, 4 and 2 bytes,
    // since min caps it at the bytes left.
    for (size_t at = 0; at < message.size(); at += size) {
        lines.add(message.data() + at, std::min(size, message.size() - at));
        while (std::optional<std::string> line = lines.next_line()) {
            results.push_back(reader.take(*line));
            // Stopping at the first garbled line leaves the rest of the message unread, so the
            // reader's problem names that line and not a later one.
            if (results.back() == JobReader::Result::garbled)
                return results;
        }
    }
    // Bytes still pending mean the message's last line had no newline; the early return for a
    // garbled line skips this check.
    EXPECT_EQ(lines.pending(), 0u) << "the message does not end its last line";
    return results;
}

// Every field the job test checks is set away from zero, several at an extreme: a negative height,
// the largest 32-bit int, a channel layout with all 64 bits set, and an aspect ratio holding a
// newline and a backslash, which must be escaped to travel.
ConversionSettings every_field_set()
{
    ConversionSettings settings{};
    settings.valid = 1;
    set_text(settings.video_codec, "libx264");
    settings.width = 1280;
    settings.height = -720;
    settings.video_bitrate = 2147483647;
    set_text(settings.frame_rate, "30000/1001");
    set_text(settings.aspect_ratio, "16:9\n\\");
    set_text(settings.audio_codec, "aac");
    settings.sample_rate = 48000;
    settings.audio_bitrate = 192000;
    settings.channel_layout = 0xffffffffffffffffull;
    return settings;
}

}  // namespace

TEST(WorkerProtocol, TextsComeBackByteForByte)
{
    // A newline ends a protocol line, so no escaped text may hold one, and unescaping must give
    // back the same bytes.
    for (const std::string &text : odd_texts) {
        const std::string escaped = escape_text(text);
        EXPECT_EQ(escaped.find('\n'), std::string::npos) << escaped;
        EXPECT_EQ(unescape_text(escaped), text) << escaped;
    }
}

TEST(WorkerProtocol, EscapesItNeverMakesAreRefused)
{
    // A lone or trailing backslash, or one before t, x or a space, must give nullopt rather than
    // any text.
    for (const char *escaped : {"\\", "trailing\\", "\\t", "\\x41", "a\\ b"})
        EXPECT_EQ(unescape_text(escaped), std::nullopt) << escaped;
}

TEST(WorkerProtocol, JobsArriveWithOddPathsAndEveryField)
{
    // One reader serves every path and piece size, so reading a job must leave it ready for the
    // next job's first line.
    JobReader reader;
    for (const std::string &path : odd_texts) {
        const WorkerJob sent{path, path + ".mp4", every_field_set()};
        // Pieces of 1 byte cut every line, pieces of 7 cut lines at shifting places, and 4096
        // bytes hand over the whole message at once.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
            const std::vector<JobReader::Result> results = read_in_pieces(reader, job_message(sent), piece);
            ASSERT_FALSE(results.empty());
            EXPECT_EQ(results.back(), JobReader::Result::job) << reader.problem();
            // Every line before the last must be pending: a message of 14 lines gives 13 pending
            // results and then job.
            EXPECT_EQ(std::count(results.begin(), results.end(), JobReader::Result::pending),
                      static_cast<long>(results.size()) - 1);
            const WorkerJob &received = reader.job();
            EXPECT_EQ(received.source, sent.source);
            EXPECT_EQ(received.output, sent.output);
            const ConversionSettings &settings = received.settings;
            EXPECT_EQ(settings.valid, 1);
            EXPECT_STREQ(settings.video_codec, "libx264");
            EXPECT_EQ(settings.width, 1280);
            EXPECT_EQ(settings.height, -720);
            EXPECT_EQ(settings.video_bitrate, 2147483647);
            EXPECT_STREQ(settings.frame_rate, "30000/1001");
            EXPECT_STREQ(settings.aspect_ratio, "16:9\n\\");
            EXPECT_STREQ(settings.audio_codec, "aac");
            EXPECT_EQ(settings.sample_rate, 48000);
            EXPECT_EQ(settings.audio_bitrate, 192000);
            EXPECT_EQ(settings.channel_layout, 0xffffffffffffffffull);
        }
    }
    // The same reader, after all those jobs, still takes a stop line.
    EXPECT_EQ(reader.take("stop"), JobReader::Result::stop);
}

TEST(WorkerProtocol, GarbledJobLinesAreCaughtAndTheNextJobReadsAgain)
{
    // The complete job has default settings; without and replaced each cut or swap the first place
    // a line occurs, so every case differs from a good message in one line.
    std::string complete = job_message({"in.wav", "out.mp3", {}});
    const auto without = [&](const std::string &line) {
        std::string message = complete;
        message.erase(message.find(line), line.size());
        return message;
    };
    const auto replaced = [&](const std::string &line, const std::string &by) {
        std::string message = complete;
        message.replace(message.find(line), line.size(), by);
        return message;
    };
    const struct {
        const char *name;
        std::string message;
        const char *problem;
    } cases[] = {
        {"a line before any job", "hello\n", "no job begins with: \"hello\""},
        {"a field missing", without("width 0\n"), "a field of the job is missing before: \"run\""},
        {"the source missing", without("source in.wav\n"), "a field of the job is missing before"},
        {"an unknown field", replaced("width 0\n", "depth 0\n"), "unknown field: \"depth 0\""},
        {"a number that is none", replaced("width 0\n", "width wide\n"), "unreadable value: \"width wide\""},
        {"a number too large", replaced("width 0\n", "width 4294967296\n"), "unreadable value"},
        {"a negative flag", replaced("valid 0\n", "valid -1\n"), "unreadable value"},
        {"a bad escape", replaced("source in.wav\n", "source in\\.wav\n"), "badly escaped text in"},
    };
    for (const auto &c : cases) {
        // A fresh reader for each case, so a problem left by an earlier case cannot carry over.
        JobReader reader;
        const std::vector<JobReader::Result> results = read_in_pieces(reader, c.message, 4096);
        ASSERT_FALSE(results.empty()) << c.name;
        EXPECT_EQ(results.back(), JobReader::Result::garbled) << c.name;
        // The problem need only contain the expected text, since some cases give just the kind of
        // error and not the quoted line.
        EXPECT_NE(reader.problem().find(c.problem), std::string::npos) << c.name << ": " << reader.problem();
        // A complete job after a garbled one reads again.
        EXPECT_EQ(read_in_pieces(reader, complete, 4096).back(), JobReader::Result::job) << c.name;
    }
}

TEST(WorkerProtocol, ReportsRoundTripAndStrangersAreRefused)
{
    using Kind = WorkerReport::Kind;
    // Reports that carry no text, with numbers from 0 up to 60000000; a percent of 104 must come
    // back as it was, not be refused.
    std::vector<WorkerReport> reports = {
        {Kind::greeting, {}, 0}, {Kind::duration, {}, 60'000'000}, {Kind::percent, {}, 104},
        {Kind::done, {}, 0},     {Kind::stopped, {}, 0},
    };
    for (const std::string &text : odd_texts) {
        // A part is made only for a non-empty text, while failed takes every text, the empty one
        // too.
        if (!text.empty())
            reports.push_back({Kind::part, text, 0});
        reports.push_back({Kind::failed, text, 0});
    }
    for (const WorkerReport &report : reports) {
        const std::string line = report_line(report);
        ASSERT_EQ(line.back(), '\n');
        // The newline must be the line's one and only newline and its last byte, so any newline in
        // a text must have been escaped.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
        const std::optional<WorkerReport> parsed = parse_report(line.substr(0, line.size() - 1));
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->kind, report.kind) << line;
        EXPECT_EQ(parsed->text, report.text) << line;
        EXPECT_EQ(parsed->number, report.number) << line;
    }
    // Refused: an empty line, a greeting with a number other than the one report_line writes, or
    // with none, a percent missing its number or with a word or a negative, a fractional duration,
    // an empty part, a bad escape, done with more words, and a kind in the wrong case.
    for (const char *line : {"", "quorvane-worker 2", "quorvane-worker", "percent", "percent ten", "percent -1",
                             "duration 1.5", "part ", "part bad\\escape", "done now", "Done"})
        EXPECT_EQ(parse_report(line), std::nullopt) << line;
}
