// The listing options and help by topic, checked against what the linked
// FFmpeg libraries have, as a user reading the output would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/ffmpeg_opt.h"

namespace {

// Fixture for the listing and help tests. Each test calls one option handler through run and
// compares what it prints with what the linked FFmpeg libraries report through their own iterators
// and lookups.
class Listings : public testing::Test {
protected:
    // help_by_topic and "version" send every log message to standard output.
    void TearDown() override { av_log_set_callback(av_log_default_callback); }

    // Flushes C stdout before the capture starts, so text buffered by earlier code does not land
    // in this capture. It flushes again before reading, so everything the handler printed with
    // printf is in the returned text. A nonzero result is recorded as a failure, but the output is
    // still returned so the caller's checks also run.
    static std::string run(OptionHandler handler, const char *argument = nullptr)
    {
        fflush(stdout);
        testing::internal::CaptureStdout();
        // The handler gets a null context and the option name "key". The argument is passed as
        // given, and it is null for handlers that take none.
        const int result = handler(nullptr, "key", argument);
        fflush(stdout);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << "argument: " << (argument ? argument : "(none)");
        return output;
    }
};

// Splits at each newline and drops the newline itself. A trailing newline adds no empty last line,
// because the loop stops when start reaches the size, but a blank line inside the text gives an
// empty entry. For example, "a\n\nb\n" gives {"a", "", "b"}, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines after the header's closing rule.
std::vector<std::string> entries_after(const std::string &text, const std::string &rule)
{
    // The rule must equal a whole line, so " --" does not match " -------". Only the first
    // matching line counts. When none matches, a nonfatal failure shows the first 400 characters
    // and the result is empty, so the caller's count checks fail too instead of reading past the
    // end.
    std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] == rule)
            return {lines.begin() + static_cast<long>(i) + 1, lines.end()};
    }
    ADD_FAILURE() << "no rule line \"" << rule << "\" in:\n" << text.substr(0, 400);
    return {};
}

// The word that starts at column, up to the next blank.
std::string word_at(const std::string &line, size_t column)
{
    // A column at or past the end gives an empty word. When no blank follows, find returns npos
    // and substr clamps the length to the end, so the last word of a line comes back whole. For
    // example, word_at(" DE wav    WAV", 4) is "wav".
    if (line.size() <= column)
        return {};
    return line.substr(column, line.find(' ', column) - column);
}

// The entry line whose name column holds name, or "" when there is none.
std::string entry_named(const std::vector<std::string> &entries, size_t column, const std::string &name)
{
    // Returns the first match only. The whole word is compared, so "mp3" does not match a
    // "mp3float" line.
    for (const std::string &line : entries) {
        if (word_at(line, column) == name)
            return line;
    }
    return {};
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A format counts as a device when its AVClass category lies in the device range of
// AVClassCategory, from video output through input. A format with no private class never counts.
bool is_device(const AVClass *av_class)
{
    return av_class && av_class->category >= AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT &&
           av_class->category <= AV_CLASS_CATEGORY_DEVICE_INPUT;
}

// Collecting into a set makes a name that is both a muxer and a demuxer appear once. Either walk
// can be switched off by its flag, and then the loop condition is null at once.
std::set<std::string> format_names(bool muxers, bool demuxers, bool devices_only)
{
    std::set<std::string> names;
    void *it = nullptr;
    while (const AVOutputFormat *format = muxers ? av_muxer_iterate(&it) : nullptr) {
        if (!devices_only || is_device(format->priv_class))
            names.insert(format->name);
    }
    // Each iterator keeps its own opaque state, so the state has to be reset to null before the
    // demuxer walk starts.
    it = nullptr;
    while (const AVInputFormat *format = demuxers ? av_demuxer_iterate(&it) : nullptr) {
        if (!devices_only || is_device(format->priv_class))
            names.insert(format->name);
    }
    return names;
}

// For each format listing, the test checks several things. The fixed header must match. Each
// entry's D and E letters must agree with whether its name is a demuxer or a muxer. Names must be
// in strictly increasing strcmp order, which is byte order, so uppercase sorts before lowercase.
// Finally, the listed names must equal the iterated set with no repeats.
TEST_F(Listings, FormatListsNameEachFormatOnceInByteOrderWithItsDirections)
{
    struct Case {
        OptionHandler handler;
        const char *heading;
        bool muxers;
        bool demuxers;
        bool devices_only;
        std::vector<std::string> lines;  // whole entry lines that must appear
    };
    const Case cases[] = {
        {list_formats, "File formats:", true, true, false,
         {" DE wav             WAV / WAVE (Waveform Audio)", "  E mp4             MP4 (MPEG-4 Part 14)",
          " D  mov,mp4,m4a,3gp,3g2,mj2 QuickTime / MOV", "  E matroska        Matroska"}},
        {list_muxers, "File formats:", true, false, false,
         {"  E wav             WAV / WAVE (Waveform Audio)", "  E mp4             MP4 (MPEG-4 Part 14)"}},
        {list_demuxers, "File formats:", false, true, false,
         {" D  wav             WAV / WAVE (Waveform Audio)", " D  matroska,webm   Matroska / WebM"}},
        // No device library is linked, so no ordinary format may show up here.
        {list_devices, "Devices:", true, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading + std::string(c.muxers ? " muxers" : "") + (c.demuxers ? " demuxers" : ""));
        const std::string output = run(c.handler);
        // The header is compared up to and including the first " --\n"; the + 4 covers those four
        // characters. If the rule is absent, npos + 4 wraps to 3, only three characters are
        // compared, and the check fails.
        EXPECT_EQ(output.substr(0, output.find(" --\n") + 4),
                  std::string(c.heading) + "\n D. = Demuxing supported\n .E = Muxing supported\n --\n");

        // These two sets are kept apart to decide each letter. Column 1 holds D when the name is a
        // demuxer, and column 2 holds E when it is a muxer. For list_muxers the demuxer set is
        // empty, so column 1 must be a blank.
        const std::set<std::string> muxers = format_names(c.muxers, false, c.devices_only);
        const std::set<std::string> demuxers = format_names(false, c.demuxers, c.devices_only);
        std::vector<std::string> names;
        for (const std::string &line : entries_after(output, " --")) {
            // Names start at column 4, after " DE ". A combined name such as
            // "mov,mp4,m4a,3gp,3g2,mj2" contains no blank, so it is read as one word.
            const std::string name = word_at(line, 4);
            names.push_back(name);
            EXPECT_EQ(line.substr(1, 2), std::string(demuxers.count(name) ? "D" : " ") + (muxers.count(name) ? "E" : " "))
                << line;
        }
        // The comparison is strict, so two equal neighbours fail here as well as an out-of-order
        // pair.
        for (size_t i = 1; i < names.size(); i++)
            EXPECT_LT(strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " before " << names[i];
        const std::set<std::string> expected = format_names(c.muxers, c.demuxers, c.devices_only);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
        // The set comparison above cannot see a repeated name, but the size comparison here does.
        EXPECT_EQ(names.size(), expected.size()) << "a name is listed twice";

        const std::vector<std::string> lines = lines_of(output);
        for (const std::string &line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
        // The device listing must not pick up plain file formats. This is checked by name over all
        // output lines, not only the entries.
        if (c.devices_only) {
            EXPECT_EQ(entry_named(lines, 4, "wav"), "");
            EXPECT_EQ(entry_named(lines, 4, "mp4"), "");
        }
    }
}

// The codec listing must have one entry per codec descriptor, leaving out descriptors whose names
// contain "_deprecated". Entries are ordered by media type and then by name, and some entries are
// compared whole.
TEST_F(Listings, CodecListHasOneLinePerDescriptorWithLettersAndRenamedCoders)
{
    const std::string output = run(list_codec_descriptors);
    EXPECT_EQ(output.substr(0, output.find('\n')), "Codecs:");
    const std::vector<std::string> entries = entries_after(output, " -------");

    size_t listed_descriptors = 0;
    for (const AVCodecDescriptor *d = nullptr; (d = avcodec_descriptor_next(d));)
        listed_descriptors += strstr(d->name, "_deprecated") ? 0 : 1;
    EXPECT_EQ(entries.size(), listed_descriptors);
    EXPECT_FALSE(has(output, "_deprecated"));

    // Video, audio, data, subtitle, attachment; by name within each type.
    const std::string type_order = "VADST";
    for (size_t i = 1; i < entries.size(); i++) {
        // The type letter is the third flag column, as in " DEAI.S", where column 3 is A. A letter
        // outside VADST maps to npos, which is larger than every position, so such entries may
        // only follow the known types.
        const size_t previous_type = type_order.find(entries[i - 1][3]);
        const size_t type = type_order.find(entries[i][3]);
        // Names start at column 8: a blank, six flag letters and a blank come before them.
        const std::string previous_name = word_at(entries[i - 1], 8);
        const std::string name = word_at(entries[i], 8);
        EXPECT_TRUE(previous_type < type || (previous_type == type && strcmp(previous_name.c_str(), name.c_str()) < 0))
            << entries[i - 1] << "\nbefore\n" << entries[i];
    }

    // A coder named like its codec adds no list; a second name makes the
    // list appear with every name in FFmpeg's order.
    const struct {
        const char *name;
        const char *line;
    } exact[] = {
        {"flac", " DEAI.S flac                 FLAC (Free Lossless Audio Codec)"},
        {"pcm_s16le", " DEAI.S pcm_s16le            PCM signed 16-bit little-endian"},
        {"4xm", " D.V.L. 4xm                  4X Movie"},
        {"ass", " DES... ass                  ASS (Advanced SSA) subtitle (decoders: ssa ass ) (encoders: ssa ass )"},
    };
    for (const auto &e : exact)
        EXPECT_EQ(entry_named(entries, 8, e.name), e.line);

    // For mp3 and h264 only the flag prefix and the start of each coder list are fixed, since the
    // linked build may add more coder names after those shown.
    const std::string mp3 = entry_named(entries, 8, "mp3");
    EXPECT_EQ(mp3.substr(0, 7), " DEAIL.");
    EXPECT_TRUE(has(mp3, " MP3 (MPEG audio layer 3) (decoders: mp3float mp3 ) (encoders: libmp3lame ")) << mp3;
    const std::string h264 = entry_named(entries, 8, "h264");
    EXPECT_EQ(h264.substr(0, 7), " DEV.LS");
    EXPECT_TRUE(has(h264, "(decoders: h264 ")) << h264;
    EXPECT_TRUE(has(h264, "(encoders: libx264 ")) << h264;
}

// For encoders and then decoders, the entry count must equal the number of coders of that kind
// found by av_codec_iterate. Sample lines must match whole, and names that exist only on the other
// side, such as the decoder mp3float among encoders, must not appear.
TEST_F(Listings, CoderListsShowEveryCoderOfTheirKindWithCapabilityLetters)
{
    struct Case {
        OptionHandler handler;
        bool encoders;
        std::vector<std::string> lines;
        std::vector<std::string> absent_names;
    };
    const Case cases[] = {
        {list_encoders, true,
         {" V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)",
          " A..X.. vorbis               Vorbis", " A....D flac                 FLAC (Free Lossless Audio Codec)"},
         {"mp3float", "h264"}},
        {list_decoders, false,
         {" VFS..D h264                 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10",
          " A....D mp3float             MP3 (MPEG audio layer 3) (codec mp3)",
          " AF...D flac                 FLAC (Free Lossless Audio Codec)"},
         {"libx264", "libmp3lame"}},
    };
    for (const Case &c : cases) {
        const char *kind = c.encoders ? "Encoders" : "Decoders";
        SCOPED_TRACE(kind);
        const std::string output = run(c.handler);
        EXPECT_EQ(output.substr(0, output.find('\n')), std::string(kind) + ":");
        const std::vector<std::string> entries = entries_after(output, " ------");

        size_t coders = 0;
        void *it = nullptr;
        while (const AVCodec *codec = av_codec_iterate(&it))
            coders += (c.encoders ? av_codec_is_encoder(codec) : av_codec_is_decoder(codec)) ? 1 : 0;
        EXPECT_EQ(entries.size(), coders);

        for (const std::string &line : c.lines)
            EXPECT_EQ(entry_named(entries, 8, word_at(line, 8)), line);
        for (const std::string &name : c.absent_names)
            EXPECT_EQ(entry_named(entries, 8, name), "");
    }
}

namespace {

// One entry of the filter listing as the programs that read it split it:
// " TSC name  in->out  description".
struct FilterEntry {
    // flags holds the three letters T, S and C, or dots. inputs and outputs are the letters on
    // each side of "->".
    std::string flags, name, inputs, outputs, description;
};

// Returns false when line does not have that shape.
bool parse_filter_entry(const std::string &line, FilterEntry *entry)
{
    // Column 0 must be a blank, columns 1 to 3 the flags and column 4 a blank. Each flag is either
    // its own letter or a dot.
    if (line.size() < 6 || line[0] != ' ' || line[4] != ' ')
        return false;
    entry->flags = line.substr(1, 3);
    if (!strchr("T.", entry->flags[0]) || !strchr("S.", entry->flags[1]) || !strchr("C.", entry->flags[2]))
        return false;
    size_t at = 5;
    // Takes characters up to the next blank, or to the end of the line. It then moves past the
    // whole run of blanks, so padded columns read as one separator. At the end of the line, later
    // words come back empty.
    auto next_word = [&line, &at]() {
        const size_t start = at;
        at = std::min(line.find(' ', start), line.size());
        std::string word = line.substr(start, at - start);
        at = std::min(line.find_first_not_of(' ', at), line.size());
        return word;
    };
    entry->name = next_word();
    const std::string media = next_word();
    // The description is the rest of the line after the media word, with its inner blanks kept.
    entry->description = line.substr(at);
    const size_t arrow = media.find("->");
    if (entry->name.empty() || arrow == std::string::npos)
        return false;
    entry->inputs = media.substr(0, arrow);
    entry->outputs = media.substr(arrow + 2);
    // Each side must be nonempty and made only of A, V, N or '|'. For example, "VV->V" gives
    // inputs "VV" and outputs "V", and "|->V" gives "|" and "V".
    const auto pads = [](const std::string &letters) {
        return !letters.empty() && letters.find_first_not_of("AVN|") == std::string::npos;
    };
    return pads(entry->inputs) && pads(entry->outputs);
}

}  // namespace

// Regression: the filter listing used to claim that libavfilter was disabled,
// while every conversion runs through it; then it lacked the flag columns
// that scripts look for, so none of its lines was recognised.
TEST_F(Listings, FilterListNamesTheLinkedFiltersWithFlagsAndMedia)
{
    // Checks the fixed header and that the entry count equals the number from av_filter_iterate.
    // Every line must parse and name a filter that avfilter_get_by_name knows, and sample lines
    // are compared whole.
    const std::string output = run(list_filters);
    EXPECT_FALSE(has(output, "No filters available"));
    // The text is cut just before the rule's leading blank, so it ends with the newline of the
    // last header line and lines_of adds no empty line.
    const std::vector<std::string> header = lines_of(output.substr(0, output.find(" ------")));
    const std::vector<std::string> expected_header = {
        "Filters:",
        " T.. = Timeline support",
        " .S. = Slice threading",
        " ..C = Command support",
        " A = Audio input/output",
        " V = Video input/output",
        " N = Dynamic number and/or type of input/output",
        " | = Source or sink filter",
    };
    EXPECT_EQ(header, expected_header);
    const std::vector<std::string> entries = entries_after(output, " ------");

    size_t filters = 0;
    void *it = nullptr;
    while (av_filter_iterate(&it))
        filters++;
    EXPECT_EQ(entries.size(), filters);
    for (const std::string &line : entries) {
        FilterEntry entry;
        EXPECT_TRUE(parse_filter_entry(line, &entry)) << "\"" << line << "\"";
        EXPECT_NE(avfilter_get_by_name(entry.name.c_str()), nullptr) << line;
    }

    const char *lines[] = {
        " ..C scale             V->V       Scale the input video size and/or convert the image format.",
        " ... aresample         A->A       Resample audio data.",
        " TSC overlay           VV->V      Overlay a video source on top of the input.",
        " TS. hflip             V->V       Horizontally flip the input video.",
        " T.C volume            A->A       Change input volume.",
        " ... amerge            N->A       Merge two or more audio streams into a single multi-channel stream.",
        " ... buffer            |->V       Buffer video frames, and make them accessible to the filterchain.",
        " ... abuffersink       A->|       Buffer audio frames, and make them available to the end of the filter graph.",
    };
    // Filter names start at column 5, after " TSC ".
    for (const std::string line : lines)
        EXPECT_EQ(entry_named(entries, 5, word_at(line, 5)), line);
}

// For each fixed table, the output must start with its first part and contain every part. Parts
// begin and end with newlines so that they match whole lines.
TEST_F(Listings, FixedTablesListTheLibraryValues)
{
    struct Case {
        const char *option;
        OptionHandler handler;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"L", print_license_notice,
         {"ffmpeg is free software; you can redistribute it and/or\n",
          "version 2.1 of the License, or (at your option) any later version.\n",
          "\nffmpeg is distributed in the hope that it will be useful,\n",
          "License along with ffmpeg; if not, write to the Free Software\n"}},
        {"bsfs", list_bitstream_filters, {"Bitstream filters:\n", "\nh264_mp4toannexb\n", "\naac_adtstoasc\n"}},
        {"protocols", list_protocols, {"Supported file protocols:\nInput:\n", "\n  file\n", "\n  pipe\n", "Output:\n"}},
        {"pix_fmts", list_pixel_formats,
         {"Pixel formats:\nI.... = Supported Input  format for conversion\n",
          "\nFLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n-----\n",
          "\n..... yuv420p                3            12\n", "\n...P. pal8                   1             8\n",
          "\n....B monow                  1             1\n", "\n..H.. cuda                   0             0\n"}},
        {"layouts", list_channel_layouts,
         {"Individual channels:\nNAME           DESCRIPTION\nFL             front left\n",
          "\nLFE2           low frequency 2\n", "\nStandard channel layouts:\nNAME           DECOMPOSITION\nmono           FC\n",
          "\nstereo         FL+FR\n", "\n5.1(side)      FL+FR+FC+LFE+SL+SR\n"}},
        {"sample_fmts", list_sample_formats, {"name   depth\nu8        8 \ns16      16 \n", "\ns64p     64 \n"}},
        {"colors", list_color_names,
         {"name                             #RRGGBB\nAliceBlue                        #f0f8ff\n",
          "\nYellowGreen                      #9acd32\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        const std::string output = run(c.handler);
        EXPECT_EQ(output.find(c.parts.front()), 0u) << output.substr(0, 200);
        for (const std::string &part : c.parts)
            EXPECT_TRUE(has(output, part)) << "missing: " << part;
    }

    // Bits without a channel of their own are left out of the channel table.
    EXPECT_FALSE(has(run(list_channel_layouts), "USR"));
    const std::string protocols = run(list_protocols);
    // Searching only from "Output:" on shows that file is also listed as an output protocol, not
    // only under Input.
    EXPECT_TRUE(has(protocols.substr(protocols.find("Output:\n")), "\n  file\n"));
    // One header line plus one line per sample format; AV_SAMPLE_FMT_NB is the number of sample
    // formats.
    EXPECT_EQ(lines_of(run(list_sample_formats)).size(), 1u + AV_SAMPLE_FMT_NB);
}

// The capture is started by hand rather than through run, because the log call has to happen
// inside it. The captured text must be exactly the debug line, which shows that the handler
// printed nothing and that debug-level messages now reach stdout. TearDown then puts back the
// default callback.
TEST_F(Listings, VersionPrintsNothingButSendsLaterLogMessagesToStandardOutput)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    const int result = select_stdout_logging(nullptr, "version", nullptr);
    av_log(nullptr, AV_LOG_DEBUG, "debug line %d\n", 7);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "debug line 7\n");
    EXPECT_EQ(result, 0);
}

// Each case must start with its first part and contain every part. The protocol=file case must
// print nothing at all.
TEST_F(Listings, HelpTopicsDescribeOrNameWhatIsMissing)
{
    struct Case {
        const char *topic;
        std::vector<std::string> parts;  // empty: nothing at all is printed
    };
    const Case cases[] = {
        {"decoder", {"No codec name specified.\n"}},
        {"encoder=", {"No codec name specified.\n"}},
        {"encoder=no_such_codec", {"Codec 'no_such_codec' is not recognized by FFmpeg.\n"}},
        {"encoder=4xm",
         {"Codec '4xm' is known to FFmpeg, but no encoders for it are available. FFmpeg might need to be "
          "recompiled with additional external libraries.\n"}},
        // A codec name that no encoder has: every encoder of that codec.
        {"encoder=h264",
         {"Encoder libx264 [libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10]:\n    General capabilities: ",
          "    Threading capabilities: auto\n", "    Supported pixel formats: yuv420p ",
          "\nEncoder libx264rgb [", "libx264 AVOptions:\n"}},
        {"decoder=flac",
         {"Decoder flac [FLAC (Free Lossless Audio Codec)]:\n    General capabilities: dr1 chconf threads \n"
          "    Threading capabilities: frame\n    Supported sample formats: s16 s16p s32 s32p\n"}},
        {"encoder=ac3",
         {"Encoder ac3 [ATSC A/52A (AC-3)]:\n", "    Supported sample rates: 48000 44100 32000\n",
          "    Supported channel layouts: mono stereo "}},
        {"demuxer=wav", {"Demuxer wav [WAV / WAVE (Waveform Audio)]:\n", "WAV demuxer AVOptions:\n"}},
        {"demuxer=no_such_format", {"Unknown format 'no_such_format'.\n"}},
        {"muxer=mp4",
         {"Muxer mp4 [MP4 (MPEG-4 Part 14)]:\n    Common extensions: mp4.\n    Mime type: video/mp4.\n"
          "    Default video codec: h264.\n    Default audio codec: aac.\n"}},
        {"muxer=no_such_format", {"Unknown format 'no_such_format'.\n"}},
        {"bsf", {"No bitstream filter name specified.\n"}},
        {"bsf=no_such_filter", {"Unknown bit stream filter 'no_such_filter'.\n"}},
        {"bsf=h264_mp4toannexb", {"Bit stream filter h264_mp4toannexb\n    Supported codecs: h264\n"}},
        {"filter=scale",
         {"Filter scale [Scale the input video size and/or convert the image format.]:\n"
          "    Inputs:\n        #0: default (video)\n    Outputs:\n        #0: default (video)\n"}},
        {"filter=anullsrc", {"Filter anullsrc [", "    Inputs:\n        none (source filter)\n    Outputs:\n        #0: default (audio)\n"}},
        {"filter=no_such_filter", {"Unknown filter 'no_such_filter'.\n"}},
        {"protocol=file", {}},
        {"bogus=1", {"Unknown help option 'bogus'.\n", "Getting help:\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.topic);
        const std::string output = run(help_by_topic, c.topic);
        // Empty parts mean the output must be exactly empty, which is stricter than finding
        // nothing.
        if (c.parts.empty())
            EXPECT_EQ(output, "");
        else
            EXPECT_EQ(output.find(c.parts.front()), 0u) << output.substr(0, 300);
        for (const std::string &part : c.parts)
            EXPECT_TRUE(has(output, part)) << "missing: " << part << "\nin: " << output.substr(0, 300);
    }
}

// The text from title to the blank line that ends its group.
std::string section(const std::string &text, const std::string &title)
{
    // Returns the text from the title line up to and including the newline that starts the blank
    // line ending its group. For example, title "A:" in "A:\n-x\n\nB" gives "A:\n-x\n". An absent
    // title gives "".
    const size_t start = text.find(title + "\n");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find("\n\n", start) - start + 1);
}

// Runs default help with no topic, then "long", then "full". The basic groups always appear, the
// advanced groups only for long and full, and the library AVOptions only for full. Groups that do
// appear must follow in_order.
TEST_F(Listings, DefaultHelpShowsMoreGroupsForLongAndFull)
{
    const std::vector<std::string> basic = {
        "Print help / information / capabilities:", "Global options (affect whole program instead of just one file):",
        "Per-file main options:", "Video options:", "Audio options:", "Subtitle options:"};
    const std::vector<std::string> advanced = {"Advanced global options:", "Advanced per-file options:",
                                               "Advanced Video options:", "Advanced Audio options:"};
    const std::vector<std::string> in_order = {
        "Print help / information / capabilities:", "Global options (affect whole program instead of just one file):",
        "Advanced global options:", "Per-file main options:", "Advanced per-file options:", "Video options:",
        "Advanced Video options:", "Audio options:", "Advanced Audio options:", "Subtitle options:"};
    struct Case {
        const char *topic;
        bool shows_advanced;
        bool shows_library_options;
    };
    const Case cases[] = {{nullptr, false, false}, {"long", true, false}, {"full", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.topic ? c.topic : "(none)");
        const std::string output = run(help_by_topic, c.topic);
        EXPECT_EQ(output.find("Hyper fast Audio and Video encoder\n"
                              "usage: ffmpeg [options] [[infile options] -i infile]... {[outfile options] outfile}...\n"
                              "\nGetting help:\n    -h      -- print basic options\n"),
                  0u);
        EXPECT_FALSE(has(output, "Unknown help option"));
        for (const std::string &title : basic)
            EXPECT_TRUE(has(output, "\n" + title + "\n")) << title;
        for (const std::string &title : advanced)
            EXPECT_EQ(has(output, "\n" + title + "\n"), c.shows_advanced) << title;
        // A title that is not printed is skipped. The usage text comes first, so every found title
        // lies past position 0, and EXPECT_GT then needs each later title to lie strictly further
        // on.
        size_t previous = 0;
        for (const std::string &title : in_order) {
            const size_t at = output.find("\n" + title + "\n");
            if (at == std::string::npos)
                continue;
            EXPECT_GT(at, previous) << title << " out of order";
            previous = at;
        }
        EXPECT_EQ(has(output, "\nAVCodecContext AVOptions:\n"), c.shows_library_options);
        EXPECT_EQ(has(output, "\nAVFormatContext AVOptions:\n"), c.shows_library_options);

        // Listing options stand in their own group only; expert ones wait for "long".
        EXPECT_TRUE(has(section(output, "Print help / information / capabilities:"), "\n-codecs "));
        const std::string global = section(output, "Global options (affect whole program instead of just one file):");
        EXPECT_FALSE(has(global, "\n-codecs ")) << global;
        EXPECT_TRUE(has(global, "\n-y ")) << global;
        EXPECT_FALSE(has(section(output, "Per-file main options:"), "\n-map ")) << "map is an expert option";
        EXPECT_EQ(has(section(output, "Advanced per-file options:"), "\n-map "), c.shows_advanced);
    }
}

}  // namespace
