// Opening output files: which streams an output gets, attachments, simple
// graphs, the overwrite checks, metadata, chapters and programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_capture.h"
#include "opened_files.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

using Words = std::vector<std::string>;

// Looks up key in metadata and returns its value. If the key is absent it returns the text
// "(none)", so tests can compare a missing tag as an ordinary string. A tag whose real value is
// "(none)" would look the same as a missing one.
std::string tag(AVDictionary *metadata, const char *key)
{
    // Flags of 0 ask for an exact key match without case sensitivity. A null dictionary yields no
    // entry, so it also gives "(none)".
    const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
    return entry ? entry->value : "(none)";
}

// The input stream positions the first output's streams come from, in order.
std::vector<int> sources_of_first_output()
{
    // The scan walks the global output stream array, so the order is the order in which the
    // streams were created. Streams of later output files are skipped, and with no streams the
    // result is empty.
    std::vector<int> sources;
    for (int i = 0; i < output_stream_count; i++)
        if (output_streams[i]->file_index == 0)
            sources.push_back(output_streams[i]->source_index);
    return sources;
}

// Turns numbers into one string so EXPECT_EQ prints both sides readably on failure. Each value is
// followed by a space: {0, 3} gives "0 3 " and an empty vector gives "".
std::string joined(const std::vector<int> &values)
{
    std::string text;
    for (int value : values)
        text += std::to_string(value) + " ";
    return text;
}

// A complex graph output as -filter_complex and its set-up would leave it:
// not yet bound, its open link carrying label (none when null).
void add_graph_output(const char *label, AVMediaType type)
{
    // av_mallocz zero-fills, so every field not set below starts as zero or null. That includes
    // the output's bound stream and its formats.
    auto *graph = static_cast<FilterGraph *>(av_mallocz(sizeof(FilterGraph)));
    // After the call the count includes the new slot, so the graph is stored at, and numbered by,
    // filter_graph_count - 1. It must run before outputs are opened, which is why tests pass it as
    // the before_outputs hook.
    filter_graphs = grow_array(filter_graphs, &filter_graph_count, filter_graph_count + 1);
    filter_graphs[filter_graph_count - 1] = graph;
    graph->index = filter_graph_count - 1;
    graph->description = av_strdup("testsrc");
    auto *output = static_cast<OutputFilter *>(av_mallocz(sizeof(OutputFilter)));
    // The graph gets exactly one output, so output_count becomes 1 and the output sits at index 0.
    graph->outputs = grow_array(graph->outputs, &graph->output_count, 1);
    graph->outputs[0] = output;
    output->owner = graph;
    output->media_type = type;
    // The pending link marks the output as still free to bind. With a null label its name stays
    // null, which is the unlabelled case that automatic selection takes.
    output->pending_link = avfilter_inout_alloc();
    if (label)
        output->pending_link->name = av_strdup(label);
}

// One run that must fail. The words must end with the output path, message is a substring to look
// for in the log, and extras default to no maps and no hook.
struct FatalCase {
    Words words;
    std::string message;
    // Left empty, the extras add no maps and no before_outputs hook.
    OutputExtras extras{};
};

// Expects the run to end with status 1 after message. An output file that
// the run made in a test folder is removed, so that cases may share a name.
void expect_fatal(const FatalCase &c)
{
    // expect_fatal relies on the last word being the output path.
    const std::string output = c.words.back();
    // Decided before the run, so a file that already existed is never deleted. This covers the
    // overwrite cases' existing.mkv and an input clip passed as output.
    const bool made_by_test =
        !std::filesystem::exists(output) && output.find("/quorvane-test-") != std::string::npos;
    {
        LogCapture log(AV_LOG_WARNING);
        // The run is expected to stop; exited and exit_status record how it ended.
        OpenedFiles files(c.words, 0, c.extras);
        EXPECT_TRUE(files.exited) << files.description();
        EXPECT_EQ(files.exit_status, 1) << files.description();
        EXPECT_TRUE(log.contains(c.message)) << files.description() << "\nlogged:\n" << log.str();
    }
    // Removing the file keeps a later case with the same name from hitting the overwrite question
    // instead of its own error.
    if (made_by_test)
        std::filesystem::remove(output);
}

}  // namespace

TEST(AutomaticSelection, LargestVideoAndMostChannelsUnlessAnotherIsDefault)
{
    // Each case asks clip_for_stream_scores for a clip whose default stream is the given index; -1
    // gives one with no default stream.
    TemporaryFolder folder;
    struct Case {
        int default_stream;
        std::vector<int> sources;
    } cases[] = {
        {-1, {0, 3}},  // 1280x720, and 6 channels
        {2, {0, 2}},   // the stereo default outweighs 4 more channels
        {1, {1, 3}},   // the default 640x360 outweighs the larger picture
    };
    // Each pass reuses out.mp4. It is removed at the end, otherwise the next pass would stop at
    // the overwrite check.
    for (const Case &c : cases) {
        OpenedFiles files({"-i", clip_for_stream_scores(c.default_stream), folder.file("out.mp4")});
        ASSERT_TRUE(files.opened()) << "default " << c.default_stream;
        // For example, with no default the expected "0 3 " is the 1280x720 video and the 6-channel
        // audio.
        EXPECT_EQ(joined(sources_of_first_output()), joined(c.sources)) << "default " << c.default_stream;
        std::filesystem::remove(folder.file("out.mp4"));
    }
}

// The clip's streams are scored as in the previous test, so with nothing excluded video 0 and
// audio 3 would win.
TEST(AutomaticSelection, DisabledAndDiscardedStreamsAreNotChosen)
{
    TemporaryFolder folder;
    const std::string clip = clip_for_stream_scores();
    struct Case {
        Words input_options;
        Words output_options;
        std::vector<int> sources;
    } cases[] = {
        {{}, {"-vn"}, {3}},
        {{}, {"-an"}, {0}},
        {{"-discard:v:0", "all"}, {}, {1, 3}},
        {{"-an"}, {}, {0}},
        {{"-vn", "-an"}, {}, {}},
    };
    for (const Case &c : cases) {
        // The capture catches the "does not contain any stream" error for the case with no
        // expected sources.
        LogCapture log(AV_LOG_ERROR);
        OpenedFiles files(
            words_of({c.input_options, {"-i", clip}, c.output_options, {folder.file("out.mkv")}}));
        // The output is removed before any assertion, so a failing case cannot leave a file that
        // trips the next case's overwrite check.
        std::filesystem::remove(folder.file("out.mkv"));
        // An empty expected list means the run must stop rather than open.
        if (c.sources.empty()) {
            EXPECT_TRUE(files.exited) << files.description();
            EXPECT_TRUE(log.contains("Output file #0 does not contain any stream\n")) << log.str();
            continue;
        }
        ASSERT_TRUE(files.opened()) << files.description() << "\n" << log.str();
        EXPECT_EQ(joined(sources_of_first_output()), joined(c.sources)) << files.description();
    }
}

TEST(AutomaticSelection, CoverArtOnlyWhereTheFormatWantsPictures)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    // MP4 takes the real video; MP3's muxer answers "APIC" for its picture
    // codec, so only the attached picture (stream 3) will do there.
    {
        // The MP4 output is opened in its own scope, so it is gone before the MP3 output is
        // opened.
        OpenedFiles mp4({"-i", clip, folder.file("out.mp4")});
        ASSERT_TRUE(mp4.opened());
        EXPECT_EQ(mp4.output_stream(0, 0)->source_index, 0);
    }
    OpenedFiles mp3({"-i", clip, folder.file("out.mp3")});
    ASSERT_TRUE(mp3.opened());
    // The attached picture 3 comes first, where the video would be, followed by audio 1.
    EXPECT_EQ(joined(sources_of_first_output()), joined({3, 1}));
    // The attached picture is given the png encoder for the MP3 output.
    EXPECT_STREQ(mp3.output_stream(0, 0)->encoder->name, "png");
}

TEST(AutomaticSelection, SubtitlesWhereTheFormatHasASubtitleEncoder)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    struct Case {
        const char *name;
        Words options;
        std::vector<int> sources;
    } cases[] = {
        {"out.mkv", {}, {0, 1, 2}},
        {"out.mp4", {}, {0, 1}},  // MP4 has no default subtitle codec
        {"out.mp4", {"-c:s", "mov_text"}, {0, 1, 2}},
        {"out.avi", {}, {0, 1}},  // AVI has no subtitle codec
        {"out.mkv", {"-sn"}, {0, 1}},
        {"out.avi", {"-c:s", "srt"}, {0, 1, 2}},  // a name asks for subtitles anyway
    };
    // Each case picks the container by file name and may add codec options; the file is removed
    // afterwards so names can repeat.
    for (const Case &c : cases) {
        OpenedFiles files(words_of({{"-i", clip}, c.options, {folder.file(c.name)}}));
        ASSERT_TRUE(files.opened()) << files.description();
        EXPECT_EQ(joined(sources_of_first_output()), joined(c.sources)) << files.description();
        std::filesystem::remove(folder.file(c.name));
    }
}

TEST(MappedStreams, MappingsCreateStreamsInTheirOrder)
{
    TemporaryFolder folder;
    // The extras add -map entries as if given on the command line. The disabled entry for stream 0
    // is skipped, and stream 4 is the clip's attachment.
    OpenedFiles files({"-i", clip_with_extras(), folder.file("out.mkv")}, 0,
                      {.maps = {{.file_index = 0, .stream_index = 1},
                                {.file_index = 0, .stream_index = 0, .disabled = true},
                                {.file_index = 0, .stream_index = 4},
                                {.file_index = 0, .stream_index = 2}}});
    ASSERT_TRUE(files.opened());
    // Three output streams follow the three enabled maps in order; no automatic selection happens
    // once maps are present.
    EXPECT_EQ(joined(sources_of_first_output()), joined({1, 4, 2}));
    // Output stream 1 came from input stream 4.
    const OutputStream *attachment = files.output_stream(0, 1);
    EXPECT_EQ(attachment->stream->codecpar->codec_type, AVMEDIA_TYPE_ATTACHMENT);
    // Attachments are copied as they stand and count as finished from the start, since they carry
    // no packets to wait for. Their sync stream is their own input stream.
    EXPECT_EQ(attachment->stream_copy, 1);
    EXPECT_EQ(attachment->finished, 1);
    EXPECT_EQ(attachment->sync_stream, input_streams[4]);
    // A taken stream is no longer discarded by the demuxer; the others are.
    EXPECT_EQ(input_streams[1]->stream->discard, AVDISCARD_NONE);
    EXPECT_EQ(input_streams[1]->no_output_yet, 0);
    // Input stream 0 was named only by the disabled map, so it stays discarded and still has no
    // output.
    EXPECT_EQ(input_streams[0]->stream->discard, AVDISCARD_ALL);
    EXPECT_EQ(input_streams[0]->no_output_yet, 1);
}

TEST(MappedStreams, FatalMappings)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    const std::string out = folder.file("out.mkv");
    const FatalCase cases[] = {
        // The video mapping is skipped for -vn, and nothing else is left.
        {{"-i", clip, "-vn", out},
         "Output file #0 does not contain any stream\n",
         {.maps = {{.stream_index = 0}}}},
        {{"-vn", "-i", clip, out},
         "Stream #0:0 is disabled and cannot be mapped.\n",
         {.maps = {{.stream_index = 0}}}},
        {{"-i", clip, out},
         "Output with label 'x' does not exist in any defined filter graph, or was already used elsewhere.\n",
         {.maps = {{.link_label = "x"}}}},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
}

TEST(MappedStreams, GraphOutputsAreBoundOnce)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        // The hook adds a complex graph with one video output labelled "out" before the output
        // file is opened.
        OpenedFiles files({"-i", clip, folder.file("once.mkv")}, 0,
                          {.maps = {{.link_label = "out"}},
                           .before_outputs = [] { add_graph_output("out", AVMEDIA_TYPE_VIDEO); }});
        ASSERT_TRUE(files.opened());
        const OutputStream *stream = files.output_stream(0, 0);
        // A graph-fed stream has no input source, so source_index is -1 and there is no sync
        // stream.
        EXPECT_EQ(stream->source_index, -1);
        EXPECT_EQ(stream->sync_stream, nullptr);
        // The stream and the graph output point at each other.
        EXPECT_EQ(stream->graph_output, filter_graphs[0]->outputs[0]);
        EXPECT_EQ(filter_graphs[0]->outputs[0]->output_stream, stream);
        EXPECT_EQ(filter_graphs[0]->outputs[0]->pending_link, nullptr)
            << "a bound link cannot be mapped again";
        EXPECT_EQ(filter_graph_count, 1) << "a graph output needs no simple graph";
    }
    // The second map of "out" finds the link already cleared by the first binding, so it fails
    // with the same message as an unknown label.
    expect_fatal({{"-i", clip, folder.file("twice.mkv")},
                  "Output with label 'out' does not exist in any defined filter graph, or was already used "
                  "elsewhere.\n",
                  {.maps = {{.link_label = "out"}, {.link_label = "out"}},
                   .before_outputs = [] { add_graph_output("out", AVMEDIA_TYPE_VIDEO); }}});
}

TEST(MappedStreams, UnlabelledGraphOutputsTakeTheFirstOutputAndItsType)
{
    TemporaryFolder folder;
    // No maps are given, so automatic selection runs. The unlabelled graph output is bound to the
    // output file.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), folder.file("out.mkv")}, 0,
                      {.before_outputs = [] { add_graph_output(nullptr, AVMEDIA_TYPE_VIDEO); }});
    ASSERT_TRUE(files.opened());
    // The graph's video and the input's audio: no video from the input.
    EXPECT_EQ(joined(sources_of_first_output()), joined({-1, 1}));
}

TEST(MappedStreams, GraphOutputsRefuseCopyAndStreamFilters)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    // The script file holds a filter description for the -filter_script case.
    write_text_file(folder.file("f.txt"), "vflip");
    auto graph = [] { add_graph_output("v", AVMEDIA_TYPE_VIDEO); };
    auto subtitle_graph = [] { add_graph_output(nullptr, AVMEDIA_TYPE_SUBTITLE); };
    const FatalCase cases[] = {
        {{"-i", clip, "-c:v", "copy", folder.file("a.mkv")},
         "Streamcopy requested for output stream 0:0, which is fed from a complex filtergraph. Filtering and "
         "streamcopy cannot be used together.\n",
         {.maps = {{.link_label = "v"}}, .before_outputs = graph}},
        {{"-i", clip, "-vf", "hflip", folder.file("b.mkv")},
         "Filtergraph 'hflip' was specified through the -vf/-af/-filter option for output stream 0:0, which "
         "is "
         "fed from a complex filtergraph.\n-vf/-af/-filter and -filter_complex cannot be used together for "
         "the "
         "same stream.\n",
         {.maps = {{.link_label = "v"}}, .before_outputs = graph}},
        {{"-i", clip, "-filter_script:v", folder.file("f.txt"), folder.file("c.mkv")},
         "Filtergraph script '" + folder.file("f.txt") +
             "' was specified through the -filter_script option for output stream 0:0",
         {.maps = {{.link_label = "v"}}, .before_outputs = graph}},
        {{"-i", clip, folder.file("d.mkv")},
         "Only video and audio filters are supported currently.\n",
         {.before_outputs = subtitle_graph}},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
}

TEST(Attachments, FileBecomesAnAttachmentStream)
{
    TemporaryFolder folder;
    write_text_file(folder.file("notes.txt"), "attached text");
    {
        // The clip gives video 0 and audio 1, so the attachment becomes output stream 2. The
        // -metadata:s:t option sets a tag on it.
        OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-attach", folder.file("notes.txt"),
                           "-metadata:s:t", "mimetype=text/plain", folder.file("out.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputStream *attachment = files.output_stream(0, 2);
        EXPECT_EQ(attachment->stream->codecpar->codec_type, AVMEDIA_TYPE_ATTACHMENT);
        // An attachment comes from a file, not an input stream, so it has no source index and is
        // not a stream copy. It is still finished from the start.
        EXPECT_EQ(attachment->source_index, -1);
        EXPECT_EQ(attachment->stream_copy, 0);
        EXPECT_EQ(attachment->finished, 1);
        EXPECT_EQ(std::string(attachment->attachment_name), folder.file("notes.txt"));
        // The whole file content is held as the stream's extradata.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(attachment->stream->codecpar->extradata),
                              static_cast<size_t>(attachment->stream->codecpar->extradata_size)),
                  "attached text");
        // The filename tag holds only the base name, while attachment_name keeps the full path.
        EXPECT_EQ(tag(attachment->stream->metadata, "filename"), "notes.txt");
        EXPECT_EQ(tag(attachment->stream->metadata, "mimetype"), "text/plain");
    }
    write_text_file(folder.file("empty.txt"), "");
    const FatalCase cases[] = {
        {{"-i", clip_mkv_mpeg4_vorbis(), "-attach", folder.file("missing.txt"), folder.file("a.mkv")},
         "Could not open attachment file " + folder.file("missing.txt") + ".\n"},
        {{"-i", clip_mkv_mpeg4_vorbis(), "-attach", folder.file("empty.txt"), folder.file("b.mkv")},
         "Could not get size of the attachment " + folder.file("empty.txt") + ".\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
}

TEST(OutputFiles, FlagsReachCopiedStreams)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        // The :a specifier limits the flag to the audio stream, so only output stream 1 gets
        // low_delay. The flag reaches the codec context even though both streams are copied.
        OpenedFiles files({"-i", clip, "-c", "copy", "-flags:a", "+low_delay", folder.file("a.mkv")});
        ASSERT_TRUE(files.opened());
        EXPECT_FALSE(files.output_stream(0, 0)->encoder_context->flags & AV_CODEC_FLAG_LOW_DELAY);
        EXPECT_TRUE(files.output_stream(0, 1)->encoder_context->flags & AV_CODEC_FLAG_LOW_DELAY);
    }
    {
        // Without a specifier the flag applies to every stream; the video stream is checked.
        OpenedFiles files({"-i", clip, "-c", "copy", "-flags", "+bitexact", folder.file("b.mkv")});
        ASSERT_TRUE(files.opened());
        EXPECT_TRUE(files.output_stream(0, 0)->encoder_context->flags & AV_CODEC_FLAG_BITEXACT);
    }
}

// "-flags2" only shares its first five letters with "flags": its value is
// no value of "flags" and must not be applied as one.
TEST(OutputFiles, Flags2IsNotTakenForFlags)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_ERROR);
    OpenedFiles files(
        {"-i", clip_mkv_mpeg4_vorbis(), "-c", "copy", "-flags2", "+fast", folder.file("out.mkv")});
    // EXPECT rather than ASSERT prints the log on failure, and the guard below keeps a failed open
    // from being dereferenced.
    EXPECT_TRUE(files.opened()) << log.str();
    if (files.opened()) {
        // Matroska wants global headers; nothing else is set.
        EXPECT_EQ(files.output_stream(0, 0)->encoder_context->flags, AV_CODEC_FLAG_GLOBAL_HEADER);
    }
}

TEST(OutputFiles, LeftoverCodecOptions)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        LogCapture log(AV_LOG_WARNING);
        // -crf is not used by the mpeg4 encoder, so it is reported as unused. The test also
        // expects no report for -gop_timecode.
        OpenedFiles files({"-i", clip, "-c:v", "mpeg4", "-crf", "20", "-gop_timecode", "00:00:00:00",
                           folder.file("out.mp4")});
        ASSERT_TRUE(files.opened()) << log.str();
        // The warning is matched in two pieces around the option's description, which is not
        // checked.
        EXPECT_TRUE(log.contains("Codec AVOption crf (") &&
                    log.contains(") specified for output file #0 (" + folder.file("out.mp4") +
                                 ") has not been used for any stream."))
            << log.str();
        EXPECT_FALSE(log.contains("Codec AVOption gop_timecode")) << log.str();
    }
    // skip_frame is accepted as a codec option but only for decoding, and that is fatal for an
    // output.
    expect_fatal(
        {{"-i", clip, "-skip_frame", "nokey", folder.file("bad.mp4")},
         "Codec AVOption skip_frame (skip decoding for the selected frames) specified for output file #0 (" +
             folder.file("bad.mp4") + ") is not an encoding option.\n"});
}

TEST(OutputFiles, SimpleGraphsForEncodedStreamsOnly)
{
    TemporaryFolder folder;
    // Only the video is encoded, so only one simple graph is built. The copied audio gets no
    // graph.
    OpenedFiles files(
        {"-i", clip_mkv_mpeg4_vorbis(), "-c:a", "copy", "-c:v", "mpeg4", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    ASSERT_EQ(filter_graph_count, 1);
    const FilterGraph *graph = filter_graphs[0];
    EXPECT_EQ(graph->index, 0);
    // A simple graph has no description, unlike the complex graphs that add_graph_output creates
    // with "testsrc".
    EXPECT_EQ(graph->description, nullptr);
    ASSERT_EQ(graph->input_count, 1);
    ASSERT_EQ(graph->output_count, 1);
    EXPECT_EQ(graph->inputs[0]->source_stream, input_streams[0]);
    // The input's format is not known yet, so it is -1, libav's value for none.
    EXPECT_EQ(graph->inputs[0]->format, -1);
    EXPECT_NE(graph->inputs[0]->frame_queue, nullptr);
    EXPECT_EQ(graph->outputs[0]->output_stream, files.output_stream(0, 0));
    EXPECT_EQ(files.output_stream(0, 0)->graph_output, graph->outputs[0]);
    EXPECT_EQ(files.output_stream(0, 1)->graph_output, nullptr);
    ASSERT_EQ(input_streams[0]->filter_input_count, 1);
    EXPECT_EQ(input_streams[0]->filter_inputs[0], graph->inputs[0]);
    // Feeding the graph makes input video 0 need decoding. The copied audio stream keeps no
    // demand.
    EXPECT_EQ(input_streams[0]->decode_demand, DECODE_FOR_OUTPUT);
    EXPECT_EQ(input_streams[1]->decode_demand, 0) << "a copied stream needs no decoding";
}

TEST(OutputFiles, GraphOutputsAskForWhatTheEncoderWants)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        // Size, rate and sample rate are given, so the graph output asks for those exact values.
        OpenedFiles files({"-i", clip, "-c:v", "mpeg4", "-s", "160x120", "-r", "10", "-c:a", "mp2", "-ar",
                           "22050", folder.file("a.mkv")});
        ASSERT_TRUE(files.opened());
        const OutputFilter *video = files.output_stream(0, 0)->graph_output;
        EXPECT_EQ(video->width, 160);
        EXPECT_EQ(video->height, 120);
        EXPECT_EQ(av_cmp_q(video->frame_rate, AVRational{10, 1}), 0);
        // With no -pix_fmt the format stays unset, and the encoder's list is offered instead. For
        // mpeg4 that list is yuv420p only, ended by -1.
        EXPECT_EQ(video->format, -1);
        ASSERT_NE(video->formats, nullptr);
        EXPECT_EQ(video->formats[0], AV_PIX_FMT_YUV420P);
        EXPECT_EQ(video->formats[1], -1);
        const OutputFilter *audio = files.output_stream(0, 1)->graph_output;
        EXPECT_EQ(audio->sample_rate, 22050);
        // A fixed -ar leaves no list of rates.
        EXPECT_EQ(audio->sample_rates, nullptr);
        EXPECT_EQ(audio->format, -1);
        ASSERT_NE(audio->formats, nullptr);
        EXPECT_EQ(audio->formats[0], AV_SAMPLE_FMT_S16);
        // No layout given (no host, no -ac): the encoder's list, mono and stereo.
        EXPECT_EQ(audio->channel_layout, 0u);
        ASSERT_NE(audio->channel_layouts, nullptr);
        EXPECT_EQ(audio->channel_layouts[0], AV_CH_LAYOUT_MONO);
        EXPECT_EQ(audio->channel_layouts[1], AV_CH_LAYOUT_STEREO);
        EXPECT_EQ(audio->channel_layouts[2], 0u);
    }
    {
        // A fixed -pix_fmt sets the format and drops the list, and -sample_fmt does the same for
        // audio. Without -ar the encoder's rates are listed, starting at 44100.
        OpenedFiles files({"-i", clip, "-c:v", "mpeg4", "-pix_fmt", "gray", "-c:a", "mp2", "-sample_fmt",
                           "s16", folder.file("b.mkv")});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(files.output_stream(0, 0)->graph_output->format, AV_PIX_FMT_GRAY8);
        EXPECT_EQ(files.output_stream(0, 0)->graph_output->formats, nullptr);
        EXPECT_EQ(files.output_stream(0, 1)->graph_output->format, AV_SAMPLE_FMT_S16);
        ASSERT_NE(files.output_stream(0, 1)->graph_output->sample_rates, nullptr);
        EXPECT_EQ(files.output_stream(0, 1)->graph_output->sample_rates[0], 44100);
    }
}

TEST(OutputFiles, FileRecord)
{
    TemporaryFolder folder;
    // Times are in microseconds: -ss 0.2 gives 200000, and -to 0.7 gives a recording time of 0.7 -
    // 0.2 = 0.5 s, or 500000, which is also the context's duration.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-ss", "0.2", "-to", "0.7", "-fs", "100000",
                       "-shortest", "-muxpreload", "0.5", "-bitexact", folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    const OutputFile *of = output_files[0];
    EXPECT_EQ(of->stream_base, 0);
    EXPECT_EQ(of->start_time, 200000);
    EXPECT_EQ(of->recording_time, 500000);
    EXPECT_EQ(of->context->duration, 500000);
    EXPECT_EQ(of->size_limit, 100000u);
    EXPECT_EQ(of->shortest, 1);
    // Opening writes no header yet; that comes later.
    EXPECT_EQ(of->header_written, 0);
    // -muxpreload 0.5 is passed to the muxer as the preload option, in microseconds.
    EXPECT_EQ(tag(of->options, "preload"), "500000");
    EXPECT_EQ(of->context->max_delay, 700000);
    EXPECT_TRUE(of->context->flags & AVFMT_FLAG_BITEXACT);
    EXPECT_TRUE(of->context->pb) << "the file is open for writing";
    EXPECT_TRUE(std::filesystem::exists(folder.file("out.mkv")));
}

TEST(OutputFiles, SecondOutputFileCountsOn)
{
    TemporaryFolder folder;
    // The first output takes video and audio, so its stream count of 2 becomes the second output's
    // stream_base.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), folder.file("a.mkv"), "-vn", folder.file("b.mkv")});
    ASSERT_TRUE(files.opened());
    ASSERT_EQ(output_file_count, 2);
    // The second file's only stream is audio 1, because of -vn. It has index 0 within its file but
    // counts on globally from the base.
    EXPECT_EQ(output_files[1]->stream_base, 2);
    EXPECT_EQ(files.output_stream(1, 0)->file_index, 1);
    EXPECT_EQ(files.output_stream(1, 0)->index, 0);
    EXPECT_EQ(files.output_stream(1, 0)->source_index, 1);
}

TEST(OverwriteChecks, ExistingOutputsAndInputsAreNotOverwritten)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    const std::string existing = folder.file("existing.mkv");
    write_text_file(existing, "old");
    const FatalCase cases[] = {
        // Standard input is at its end here: the question reads "no".
        {{"-i", clip, existing}, "Not overwriting - exiting\n"},
        {{"-n", "-i", clip, existing}, "File '" + existing + "' already exists. Exiting.\n"},
        {{"-nostdin", "-i", clip, existing}, "File '" + existing + "' already exists. Exiting.\n"},
        {{"-y", "-i", clip, clip},
         "Output " + clip + " same as Input #0 - exiting\nFFmpeg cannot edit existing files in-place.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
    // None of the failing runs may have written to the existing file.
    EXPECT_EQ(read_whole_file(existing), "old");

    {
        // Written straight to standard error, not logged.
        OpenedFiles both({"-y", "-n", "-i", clip, existing});
        // Giving -y and -n together ends the run before the file is touched.
        EXPECT_TRUE(both.exited);
        EXPECT_EQ(read_whole_file(existing), "old");
    }
    // With -y alone the existing file is opened for writing; it is not removed afterwards.
    OpenedFiles overwritten({"-y", "-i", clip, existing});
    EXPECT_TRUE(overwritten.opened());
}

TEST(MetadataMaps, ParsedMetadataSpecifiers)
{
    struct Case {
        const char *text;
        char type;
        int index;
        const char *stream_specifier;
    } cases[] = {
        {"", 'g', 0, ""},
        {"g", 'g', 0, ""},
        {"s", 's', 0, ""},
        {"s:a:1", 's', 0, "a:1"},
        {"c:2", 'c', 2, ""},
        {"p:0x10", 'p', 16, ""},
        {"c", 'c', 0, ""},
    };
    for (const Case &c : cases) {
        const MetadataSpecifier parsed = parse_metadata_spec(c.text);
        EXPECT_EQ(parsed.type, c.type) << c.text;
        EXPECT_EQ(parsed.index, c.index) << c.text;
        EXPECT_STREQ(parsed.stream_specifier, c.stream_specifier) << c.text;
    }
}

TEST(MetadataMaps, AutomaticAndMappedMetadata)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    {
        // With no metadata options the global tags and the stream tags are copied automatically.
        OpenedFiles files({"-i", clip, "-c:v", "mpeg4", "-c:a", "copy", folder.file("auto.mkv")});
        ASSERT_TRUE(files.opened());
        AVFormatContext *oc = output_files[0]->context;
        EXPECT_EQ(tag(oc->metadata, "title"), "Rich clip");
        EXPECT_EQ(tag(oc->metadata, "creation_time"), "(none)");
        EXPECT_EQ(tag(files.output_stream(0, 1)->stream->metadata, "language"), "eng");
        // The encoder tag survives only on a copied stream; encoding the audio drops it, as the
        // next block shows.
        EXPECT_EQ(tag(files.output_stream(0, 1)->stream->metadata, "encoder"), "Test encoder") << "copied";
    }
    {
        OpenedFiles files({"-i", clip, "-c:a", "aac", folder.file("encoded.mkv")});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(tag(files.output_stream(0, 1)->stream->metadata, "encoder"), "(none)") << "encoded";
    }
    struct Case {
        Words options;
        const char *global_title;
        const char *audio_language;
        const char *audio_title;
    } cases[] = {
        {{"-map_metadata", "-1"}, "(none)", "(none)", "(none)"},
        {{"-map_metadata:g", "-1"}, "(none)", "eng", "(none)"},
        // A map turns the automatic copies off for the kinds on either side.
        {{"-map_metadata:s:a", "0:g"}, "(none)", "(none)", "Rich clip"},
        {{"-map_metadata:g", "0:c:1"}, "Middle", "eng", "(none)"},
        {{"-map_metadata", "0:s:a"}, "(none)", "(none)", "(none)"},
        {{"-map_metadata:s:a", "0:s:a"}, "Rich clip", "eng", "(none)"},
    };
    for (const Case &c : cases) {
        OpenedFiles files(words_of({{"-i", clip}, c.options, {folder.file("mapped.mkv")}}));
        // The file is removed first so the next case can reuse the name even if this one fails.
        std::filesystem::remove(folder.file("mapped.mkv"));
        ASSERT_TRUE(files.opened()) << files.description();
        AVFormatContext *oc = output_files[0]->context;
        EXPECT_EQ(tag(oc->metadata, "title"), c.global_title) << files.description();
        EXPECT_EQ(tag(files.output_stream(0, 1)->stream->metadata, "language"), c.audio_language)
            << files.description();
        EXPECT_EQ(tag(files.output_stream(0, 1)->stream->metadata, "title"), c.audio_title)
            << files.description();
    }
}

TEST(MetadataMaps, FatalMaps)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    const std::string out = folder.file("out.mkv");
    const FatalCase cases[] = {
        {{"-i", clip, "-map_metadata", "5", out},
         "Invalid input file index 5 while processing metadata maps\n"},
        {{"-i", clip, "-map_metadata:g", "0:c:9", out},
         "Invalid chapter index 9 while processing metadata maps.\n"},
        {{"-i", clip, "-map_metadata:p:0", "0:g", out},
         "Invalid program index 0 while processing metadata maps.\n"},
        {{"-i", clip, "-map_metadata:g", "0:s:d", out}, "Stream specifier d does not match  any streams.\n"},
        {{"-i", clip, "-map_metadata:x", "0", out}, "Invalid metadata type x.\n"},
        {{"-i", clip, "-map_metadata:sx", "0", out}, "Invalid metadata specifier x.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
}

TEST(MetadataMaps, ProgramMetadataOfAnInput)
{
    TemporaryFolder folder;
    {
        // Input program 1's tags replace the global ones, so service_name becomes "Program 2".
        OpenedFiles files({"-i", clip_with_programs(), "-map_metadata:g", "0:p:1", folder.file("out.ts")});
        ASSERT_TRUE(files.opened());
        EXPECT_EQ(tag(output_files[0]->context->metadata, "service_name"), "Program 2");
    }
    // The output's programs come after its metadata maps.
    expect_fatal({{"-i", clip_with_programs(), "-program", "title=Out:st=0", "-map_metadata:p:0", "0:p:1",
                   folder.file("programs.ts")},
                  "Invalid program index 0 while processing metadata maps.\n"});
}

TEST(Chapters, CopiedWithinTheOutputsTimeWindow)
{
    TemporaryFolder folder;
    const std::string clip = clip_with_extras();
    struct Case {
        Words input_options;
        Words output_options;
        std::vector<std::pair<int64_t, int64_t>> chapters;  // milliseconds
        bool titles;
    } cases[] = {
        {{}, {}, {{0, 300}, {300, 700}, {700, 1000}}, true},
        {{}, {"-map_chapters", "-1"}, {}, true},
        {{}, {"-ss", "0.4", "-t", "0.4"}, {{0, 300}, {300, 400}}, true},
        {{}, {"-t", "0.5"}, {{0, 300}, {300, 500}}, true},
        {{"-itsoffset", "1"}, {}, {{1000, 1300}, {1300, 1700}, {1700, 2000}}, true},
        {{}, {"-map_metadata:c", "-1"}, {{0, 300}, {300, 700}, {700, 1000}}, false},
    };
    for (const Case &c : cases) {
        OpenedFiles files(
            words_of({c.input_options, {"-i", clip}, c.output_options, {folder.file("out.mkv")}}));
        std::filesystem::remove(folder.file("out.mkv"));
        ASSERT_TRUE(files.opened()) << files.description();
        AVFormatContext *oc = output_files[0]->context;
        // ASSERT keeps the loop below from reading past the chapter count.
        ASSERT_EQ(oc->nb_chapters, c.chapters.size()) << files.description();
        for (size_t i = 0; i < c.chapters.size(); i++) {
            const AVChapter *chapter = oc->chapters[i];
            // Times are compared in milliseconds, whatever time base the chapters use.
            EXPECT_EQ(av_rescale_q(chapter->start, chapter->time_base, AVRational{1, 1000}),
                      c.chapters[i].first)
                << files.description() << " chapter " << i;
            EXPECT_EQ(av_rescale_q(chapter->end, chapter->time_base, AVRational{1, 1000}),
                      c.chapters[i].second)
                << files.description() << " chapter " << i;
            EXPECT_EQ(tag(chapter->metadata, "title") != "(none)", c.titles) << files.description();
        }
    }
    // Only one input exists, so chapter mapping from input 3 is fatal.
    expect_fatal({{"-i", clip, "-map_chapters", "3", folder.file("bad.mkv")},
                  "Invalid input file index 3 in chapter mapping.\n"});
}

TEST(Chapters, FirstInputWithChaptersByDefault)
{
    TemporaryFolder folder;
    // The first input has no chapters, so the three chapters come from the second input.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-i", clip_with_extras(), folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    EXPECT_EQ(output_files[0]->context->nb_chapters, 3u);
}

TEST(Programs, ProgramOption)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    {
        // The first program gets id 1 and holds stream 0. The second sets its number to 7 and
        // holds two streams because st is given twice.
        OpenedFiles files({"-i", clip, "-program", "title=x:st=0", "-program",
                           "program_num=7:title=y:st=1:st=0", folder.file("out.ts")});
        ASSERT_TRUE(files.opened());
        AVFormatContext *oc = output_files[0]->context;
        ASSERT_EQ(oc->nb_programs, 2u);
        EXPECT_EQ(oc->programs[0]->id, 1);
        EXPECT_EQ(tag(oc->programs[0]->metadata, "title"), "x");
        ASSERT_EQ(oc->programs[0]->nb_stream_indexes, 1u);
        EXPECT_EQ(oc->programs[0]->stream_index[0], 0u);
        EXPECT_EQ(oc->programs[1]->id, 7);
        EXPECT_EQ(tag(oc->programs[1]->metadata, "title"), "y");
        EXPECT_EQ(oc->programs[1]->nb_stream_indexes, 2u);
    }
    const FatalCase cases[] = {
        {{"-i", clip, "-program", "st", folder.file("a.ts")}, "No '=' character in program string st.\n"},
        {{"-i", clip, "-program", "title=x:foo=1", folder.file("b.ts")}, "Unknown program key foo.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
    // A key with nothing after '=' ends the run without a message of its own.
    OpenedFiles empty({"-i", clip, "-program", "st=", folder.file("c.ts")});
    EXPECT_TRUE(empty.exited);
    EXPECT_EQ(empty.exit_status, 1);
}

TEST(MetadataOption, TargetsAndValues)
{
    TemporaryFolder folder;
    // The chapter and program targets exist because chapters are copied and -program creates
    // program 0.
    OpenedFiles files({"-i", clip_with_extras(), "-metadata", "comment=new", "-metadata",
                       "title=", "-metadata:s:a", "language=fre", "-metadata:s:v:0", "rotate=90",
                       "-metadata:c:1", "title=Two", "-program", "st=0", "-metadata:p:0", "service_name=Prog",
                       folder.file("out.mkv")});
    ASSERT_TRUE(files.opened());
    AVFormatContext *oc = output_files[0]->context;
    EXPECT_EQ(tag(oc->metadata, "comment"), "new");
    // An empty value after '=' removes the key rather than storing an empty tag.
    EXPECT_EQ(tag(oc->metadata, "title"), "(none)") << "an empty value removes the key";
    // Output stream 1 is the audio stream selected by -metadata:s:a.
    EXPECT_EQ(tag(oc->streams[1]->metadata, "language"), "fre");
    EXPECT_EQ(tag(oc->chapters[1]->metadata, "title"), "Two");
    EXPECT_EQ(tag(oc->programs[0]->metadata, "service_name"), "Prog");
    // "rotate" overrides the rotation and is no tag.
    const OutputStream *video = files.output_stream(0, 0);
    EXPECT_EQ(video->rotation_overridden, 1);
    EXPECT_DOUBLE_EQ(video->rotation_override, 90.0);
    EXPECT_EQ(tag(oc->streams[0]->metadata, "rotate"), "(none)");
    // Only the video stream named by s:v:0 gets the override.
    EXPECT_EQ(files.output_stream(0, 1)->rotation_overridden, 0);
}

TEST(MetadataOption, RotateMustBeANumber)
{
    TemporaryFolder folder;
    // A rotate value that is not a number is neither an override nor a tag.
    OpenedFiles files({"-i", clip_rotated(), "-metadata:s:v", "rotate=left", folder.file("out.mp4")});
    ASSERT_TRUE(files.opened());
    EXPECT_EQ(files.output_stream(0, 0)->rotation_overridden, 0);
    EXPECT_EQ(tag(output_files[0]->context->streams[0]->metadata, "rotate"), "(none)");
}

TEST(MetadataOption, FatalSpecifiers)
{
    TemporaryFolder folder;
    const std::string clip = clip_mkv_mpeg4_vorbis();
    const std::string out = folder.file("out.mkv");
    const FatalCase cases[] = {
        {{"-i", clip, "-metadata", "novalue", out}, "No '=' character in metadata string novalue.\n"},
        {{"-i", clip, "-metadata:c:9", "title=x", out}, "Invalid chapter index 9 in metadata specifier.\n"},
        {{"-i", clip, "-metadata:p:0", "title=x", out}, "Invalid program index 0 in metadata specifier.\n"},
        {{"-i", clip, "-metadata:q", "title=x", out}, "Invalid metadata type q.\n"},
    };
    for (const FatalCase &c : cases)
        expect_fatal(c);
}

TEST(OutputFiles, StreamIds)
{
    TemporaryFolder folder;
    // -streamid 1:300 sets output stream 1's id to 300 in the muxer context.
    OpenedFiles files({"-i", clip_mkv_mpeg4_vorbis(), "-streamid", "1:300", folder.file("out.ts")});
    ASSERT_TRUE(files.opened());
    EXPECT_EQ(output_files[0]->context->streams[1]->id, 300);
}
