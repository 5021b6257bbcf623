/*
 * Builds richer clips by remuxing a clip from make_clip into a new file that also carries what
 * encoding alone cannot give. make_rich_clip has make_clip produce or reuse the source,
 * fingerprints a text description of the recipe and the source path, and reuses the file of that
 * name if it exists. Otherwise write_rich_clip writes it under a temporary name that is renamed
 * into place. write_rich_clip copies the stream parameters, adds the cover, subtitle and
 * attachment streams, chapters and programs, and writes the header. It then copies packets,
 * interleaving subtitle cues by time. The tiny_* functions encode 16x16 pictures, and the clip_*
 * functions are fixed recipes.
 */
#include "rich_clips.h"
#include "muxer_guard.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "ffmpeg_headers.h"

namespace fs = std::filesystem;

namespace {

// Bumped whenever the bytes a recipe makes change, so that a build folder's
// clips from an older generator are made again rather than reused.
constexpr int rich_generator_version = 1;

// Every failure in this file ends here, so callers see a std::runtime_error whose message starts
// with the same prefix.
[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error("rich test media: " + what);
}

// FFmpeg calls report failure as a negative AVERROR code; zero and positive results pass through
// untouched, and only failures get FFmpeg's text appended.
void check(int error, const std::string &what)
{
    if (error < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_make_error_string(text, sizeof text, error);
        fail(what + ": " + text);
    }
}

// Owns the input context. avformat_open_input leaves the pointer null when it fails, and
// avformat_close_input accepts a null context, so the destructor runs correctly either way.
struct Demuxer {
    AVFormatContext *context = nullptr;
    Demuxer() = default;
    Demuxer(const Demuxer &) = delete;
    Demuxer &operator=(const Demuxer &) = delete;
    ~Demuxer() { avformat_close_input(&context); }
};

// The packet is allocated in the member initialiser, and the constructor throws if that gave null.
// Copying is deleted so that exactly one object frees it.
struct Packet {
    AVPacket *packet = av_packet_alloc();
    Packet()
    {
        if (!packet)
            fail("out of memory");
    }
    Packet(const Packet &) = delete;
    Packet &operator=(const Packet &) = delete;
    ~Packet() { av_packet_free(&packet); }
};

// Holds the muxer options handed to avformat_write_header, which removes the entries it takes; the
// destructor frees whatever is left.
struct Dictionary {
    AVDictionary *dictionary = nullptr;
    Dictionary() = default;
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;
    ~Dictionary() { av_dict_free(&dictionary); }
};

// std::map iterates in key order, so equal maps always print equally whatever their insertion
// order: {b=2, a=1} prints as "{a=1;b=2;}".
void describe_map(std::ostringstream &out, const std::map<std::string, std::string> &map)
{
    out << '{';
    for (const auto &[key, value] : map)
        out << key << '=' << value << ';';
    out << '}';
}

// Every field of the recipe and the source clip's path (which carries the
// source recipe's fingerprint), so that any change names another file.
std::string describe(const RichClipRecipe &recipe, const std::string &source)
{
    std::ostringstream out;
    // Seventeen significant digits tell apart any two different doubles, so rotations, delays or
    // chapter times that differ only in their last bits still give different names.
    out.precision(17);
    // The source ClipRecipe is not described field by field: it enters through the source path,
    // whose name already carries make_clip's fingerprint of it.
    out << rich_generator_version << '|' << recipe.file_name << '|' << recipe.format << '|' << source << '|';
    for (const StreamExtras &extras : recipe.extras) {
        out << extras.disposition << ',' << extras.rotation << ',' << extras.delay << ','
            << extras.empty_packet_every << 'x' << extras.empty_packets;
        describe_map(out, extras.metadata);
    }
    // Each text field is printed with its length first, so content that contains separators cannot
    // make two recipes print alike. For example, cues {"ab"} give "2:ab", while {"a","b"} give
    // "1:a1:b".
    out << "|cover:" << recipe.cover.size() << ':' << recipe.cover;
    out << "|subtitles:";
    for (const std::string &cue : recipe.subtitles)
        out << cue.size() << ':' << cue;
    out << "|attachments:";
    for (const AttachmentRecipe &a : recipe.attachments)
        out << a.file_name << ',' << a.mime_type << ',' << a.data.size() << ':' << a.data;
    out << "|chapters:";
    for (const ChapterRecipe &c : recipe.chapters)
        out << c.start << ',' << c.end << ',' << c.title.size() << ':' << c.title;
    out << "|programs:";
    // Each index is followed by ',' and each program by ';', so {{0, 1}, {2}} prints "0,1,;2,;"
    // and the grouping stays visible.
    for (const auto &program : recipe.programs) {
        for (int index : program)
            out << index << ',';
        out << ';';
    }
    describe_map(out, recipe.metadata);
    describe_map(out, recipe.format_options);
    return out.str();
}

// Hashes text with the same constants, folding and eight-hex-digit output as test_media.cpp's
// fingerprint: the 64-bit hash is XORed with its own high half, and the low 32 bits are printed.
// digits holds those 8 characters plus the terminator.
std::string fingerprint(const std::string &text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return digits;
}

// Turns a null from avformat_new_stream into a thrown failure. The stream belongs to the context
// and gets the next index, so the order of calls decides the stream numbers.
AVStream *new_stream(AVFormatContext *context)
{
    AVStream *st = avformat_new_stream(context, nullptr);
    if (!st)
        fail("out of memory");
    return st;
}

void set_tag(AVDictionary **metadata, const std::string &key, const std::string &value)
{
    // Flags 0 makes av_dict_set copy key and value and overwrite an earlier entry with the same
    // key.
    check(av_dict_set(metadata, key.c_str(), value.c_str(), 0), "tag " + key);
}

// Output stream i is created for input stream i from an empty context, so the indexes match. The
// packet loop relies on this when it indexes out->streams with an input stream index, and it is
// why this must run before any extra stream is added.
void copy_source_streams(const RichClipRecipe &recipe, AVFormatContext *in, AVFormatContext *out)
{
    for (unsigned i = 0; i < in->nb_streams; i++) {
        const AVStream *source = in->streams[i];
        AVStream *st = new_stream(out);
        check(avcodec_parameters_copy(st->codecpar, source->codecpar), "stream parameters");
        // A codec tag from the source container may not be valid in the target one; zero lets the
        // muxer choose its own.
        st->codecpar->codec_tag = 0;
        // Only a request: avformat_write_header may settle on another time base, which is why the
        // packet loop reads out->streams[index]->time_base only after the header.
        st->time_base = source->time_base;
        st->avg_frame_rate = source->avg_frame_rate;
        st->sample_aspect_ratio = source->sample_aspect_ratio;
        // Streams beyond the end of extras keep the source's disposition and tags unchanged.
        if (i >= recipe.extras.size())
            continue;
        const StreamExtras &extras = recipe.extras[i];
        // The recipe's flags replace the source's rather than being ORed in, so a disposition of 0
        // clears the flags.
        st->disposition = extras.disposition;
        for (const auto &[key, value] : extras.metadata)
            set_tag(&st->metadata, key, value);
        // A rotation of 0 adds no display matrix at all, rather than an identity matrix.
        if (extras.rotation != 0) {
            // The display matrix is 3x3 32-bit values attached as stream side data;
            // av_display_rotation_set fills it for a counter-clockwise angle in degrees.
            auto *matrix = reinterpret_cast<int32_t *>(
                av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix)
                fail("out of memory");
            av_display_rotation_set(matrix, extras.rotation);
        }
    }
}

// Attachment streams carry their whole file in extradata and get no packets. Only the exact MIME
// type "image/png" is marked as PNG; any other type is marked as a TTF font.
void add_attachment(AVFormatContext *out, const AttachmentRecipe &attachment)
{
    AVStream *st = new_stream(out);
    st->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    st->codecpar->codec_id = attachment.mime_type == "image/png" ? AV_CODEC_ID_PNG : AV_CODEC_ID_TTF;
    const size_t size = attachment.data.size();
    // FFmpeg expects extradata to be followed by AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes, which
    // av_mallocz provides; codecpar then owns and frees the buffer.
    st->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!st->codecpar->extradata)
        fail("out of memory");
    memcpy(st->codecpar->extradata, attachment.data.data(), size);
    st->codecpar->extradata_size = static_cast<int>(size);
    set_tag(&st->metadata, "filename", attachment.file_name);
    set_tag(&st->metadata, "mimetype", attachment.mime_type);
}

// The grown array is stored in out->chapters before the chapter is allocated, so if that
// allocation throws the context still owns the array. nb_chapters counts only chapters actually
// stored.
void add_chapter(AVFormatContext *out, const ChapterRecipe &recipe, int64_t id)
{
    auto **grown =
        static_cast<AVChapter **>(av_realloc_array(out->chapters, out->nb_chapters + 1, sizeof(AVChapter *)));
    if (!grown)
        fail("out of memory");
    out->chapters = grown;
    auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
    if (!chapter)
        fail("out of memory");
    out->chapters[out->nb_chapters++] = chapter;
    chapter->id = id;
    // Times are kept in milliseconds: a start of 0.3 s becomes llround(300.0...) = 300.
    chapter->time_base = AVRational{1, 1000};
    chapter->start = std::llround(recipe.start * 1000);
    chapter->end = std::llround(recipe.end * 1000);
    set_tag(&chapter->metadata, "title", recipe.title);
}

// PNG, BMP or JPEG, by the picture's first bytes.
AVCodecID picture_codec(const std::string &picture)
{
    // rfind(prefix, 0) == 0 tests for a prefix without searching the rest of the string. Bytes
    // that match neither prefix are treated as JPEG.
    if (picture.rfind("\x89PNG", 0) == 0)
        return AV_CODEC_ID_PNG;
    return picture.rfind("BM", 0) == 0 ? AV_CODEC_ID_BMP : AV_CODEC_ID_MJPEG;
}

// A 16x16 picture of a colour gradient, as one packet of the encoder of id.
std::string tiny_picture(AVCodecID id, AVPixelFormat format)
{
    const AVCodec *codec = avcodec_find_encoder(id);
    if (!codec)
        fail(std::string("no encoder for ") + avcodec_get_name(id));
    // The free functions take a pointer to the pointer, so lambdas adapt them to unique_ptr's
    // deleter; both objects are released on every exit, including the throws below.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext *c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(),
                                                        [](AVFrame *f) { av_frame_free(&f); });
    Packet packet;
    if (!context || !frame)
        fail("out of memory");
    context->width = 16;
    context->height = 16;
    context->pix_fmt = format;
    // Encoders require a time base before opening; the value matters little for a single picture.
    context->time_base = AVRational{1, 25};
    check(avcodec_open2(context.get(), codec, nullptr), std::string("opening the encoder ") + codec->name);
    frame->format = format;
    frame->width = 16;
    frame->height = 16;
    check(av_frame_get_buffer(frame.get(), 0), "picture");
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    // For RGB formats every plane gets 16 rows. For YUVJ420P, the chroma planes have log2_chroma_h
    // 1, so AV_CEIL_RSHIFT(16, 1) = 8 rows. Columns run over the whole linesize, padding included,
    // and values wrap modulo 256: the byte at x 3, y 2 of plane 0 is 3*5 + 2*9 = 33.
    for (int plane = 0; plane < av_pix_fmt_count_planes(format); plane++) {
        const bool chroma = plane > 0 && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        const int rows = chroma ? AV_CEIL_RSHIFT(16, descriptor->log2_chroma_h) : 16;
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < frame->linesize[plane]; x++)
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(x * 5 + y * 9 + plane * 60);
    }
    frame->pts = 0;
    // Sending null right after the frame puts the encoder into draining, so the packet can be
    // received at once even from encoders that hold frames back. A single receive is taken as the
    // whole picture.
    check(avcodec_send_frame(context.get(), frame.get()), "encoding the picture");
    check(avcodec_send_frame(context.get(), nullptr), "encoding the picture");
    check(avcodec_receive_packet(context.get(), packet.packet), "encoding the picture");
    return std::string(reinterpret_cast<const char *>(packet.packet->data),
                       static_cast<size_t>(packet.packet->size));
}

// Remuxes source into temporary, choosing the container from path or recipe.format. Output stream
// numbers are the source streams first, then the cover, then the subtitles, then one stream per
// attachment; program indexes in the recipe refer to this numbering.
void write_rich_clip(const RichClipRecipe &recipe, const std::string &source, const std::string &path,
                     const std::string &temporary)
{
    Demuxer in;
    check(avformat_open_input(&in.context, source.c_str(), nullptr, nullptr), "opening " + source);
    // Probing fills in codec parameters that the header alone may lack, before they are copied to
    // the output.
    check(avformat_find_stream_info(in.context, nullptr), "probing " + source);

    Muxer muxer;
    // With no format name, avformat_alloc_output_context2 guesses the container from path's
    // extension; the final path serves only for that choice.
    check(avformat_alloc_output_context2(
              &muxer.context, nullptr, recipe.format.empty() ? nullptr : recipe.format.c_str(), path.c_str()),
          "no container for " + recipe.file_name);
    AVFormatContext *out = muxer.context;
    // The muxer writes, and may reopen, the file named by url, so it must name the temporary file,
    // not the final one.
    av_freep(&out->url);
    out->url = av_strdup(temporary.c_str());
    if (!out->url)
        fail("out of memory");

    copy_source_streams(recipe, in.context, out);
    int cover_index = -1;
    if (!recipe.cover.empty()) {
        AVStream *st = new_stream(out);
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = picture_codec(recipe.cover);
        // Declared 16x16, the size that tiny_picture makes.
        st->codecpar->width = 16;
        st->codecpar->height = 16;
        // With the attached-picture disposition, muxers take the stream's single packet as cover
        // art rather than as video.
        st->disposition = AV_DISPOSITION_ATTACHED_PIC;
        cover_index = st->index;
    }
    int subtitle_index = -1;
    if (!recipe.subtitles.empty()) {
        AVStream *st = new_stream(out);
        st->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        st->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
        st->time_base = AVRational{1, 1000};
        subtitle_index = st->index;
    }
    for (const AttachmentRecipe &attachment : recipe.attachments)
        add_attachment(out, attachment);
    // Chapter ids count from 1 in recipe order.
    for (size_t i = 0; i < recipe.chapters.size(); i++)
        add_chapter(out, recipe.chapters[i], static_cast<int64_t>(i + 1));
    for (size_t i = 0; i < recipe.programs.size(); i++) {
        const int id = static_cast<int>(i + 1);
        // Program ids count from 1, matching the "Program <id>" service names set below.
        AVProgram *program = av_new_program(out, id);
        if (!program)
            fail("out of memory");
        set_tag(&program->metadata, "service_name", "Program " + std::to_string(id));
        for (int index : recipe.programs[i])
            av_program_add_stream_index(out, id, static_cast<unsigned>(index));
    }
    for (const auto &[key, value] : recipe.metadata)
        set_tag(&out->metadata, key, value);

    // Formats with AVFMT_NOFILE do their own I/O, so no file is opened for them here.
    if (!(out->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&out->pb, temporary.c_str(), AVIO_FLAG_WRITE), "creating " + temporary);
    Dictionary options;
    for (const auto &[key, value] : recipe.format_options)
        check(av_dict_set(&options.dictionary, key.c_str(), value.c_str(), 0), "option " + key);
    check(avformat_write_header(out, &options.dictionary), "writing the header");
    // avformat_write_header removes every option the muxer took. With an empty key and
    // AV_DICT_IGNORE_SUFFIX, av_dict_get returns the first entry left of any name, so one untaken
    // option fails the whole write.
    if (const AVDictionaryEntry *left = av_dict_get(options.dictionary, "", nullptr, AV_DICT_IGNORE_SUFFIX))
        fail(std::string(out->oformat->name) + " takes no option " + left->key);

    // The cover goes out before any source packet, as a keyframe at time 0.
    if (cover_index >= 0) {
        Packet cover;
        check(av_new_packet(cover.packet, static_cast<int>(recipe.cover.size())), "cover packet");
        memcpy(cover.packet->data, recipe.cover.data(), recipe.cover.size());
        cover.packet->stream_index = cover_index;
        cover.packet->pts = cover.packet->dts = 0;
        cover.packet->flags |= AV_PKT_FLAG_KEY;
        check(av_interleaved_write_frame(out, cover.packet), "writing the cover");
    }

    Packet packet;
    // Counts only real packets per input stream, for empty_packet_every.
    std::vector<int> packets_written(in.context->nb_streams);
    size_t next_cue = 0;
    // Cues due by time (milliseconds) go out first, so that the muxer gets
    // every stream in time order.
    auto write_cues_until = [&](int64_t time) {
        // Cue n is due at n*200 ms. With five cues, cue 3 (at 600 ms) goes out just before the
        // first source packet whose dts is at least 600 ms.
        while (subtitle_index >= 0 && next_cue < recipe.subtitles.size() &&
               static_cast<int64_t>(next_cue) * 200 <= time) {
            const std::string &cue = recipe.subtitles[next_cue];
            Packet subtitle;
            check(av_new_packet(subtitle.packet, static_cast<int>(cue.size())), "subtitle packet");
            memcpy(subtitle.packet->data, cue.data(), cue.size());
            subtitle.packet->stream_index = subtitle_index;
            subtitle.packet->pts = subtitle.packet->dts = static_cast<int64_t>(next_cue) * 200;
            subtitle.packet->duration = 150;
            subtitle.packet->flags |= AV_PKT_FLAG_KEY;
            // Cue times are built in milliseconds, then rescaled into whatever time base the muxer
            // settled on for the subtitle stream.
            av_packet_rescale_ts(subtitle.packet, AVRational{1, 1000},
                                 out->streams[subtitle_index]->time_base);
            check(av_interleaved_write_frame(out, subtitle.packet), "writing a cue");
            next_cue++;
        }
    };
    for (;;) {
        // av_interleaved_write_frame takes over the packet's data and leaves it blank, so the same
        // Packet is reused for every read.
        int error = av_read_frame(in.context, packet.packet);
        if (error == AVERROR_EOF)
            break;
        check(error, "reading " + source);
        const AVStream *from = in.context->streams[packet.packet->stream_index];
        // Cue scheduling uses dts in milliseconds. A packet without dts counts as time 0, so it
        // releases only the cue due at 0.
        const int64_t time = packet.packet->dts == AV_NOPTS_VALUE
                                 ? 0
                                 : av_rescale_q(packet.packet->dts, from->time_base, AVRational{1, 1000});
        write_cues_until(time);
        const int index = packet.packet->stream_index;
        // A copy, so that streams beyond extras can use a default StreamExtras with no delay and
        // no empty packets.
        const StreamExtras extras = static_cast<size_t>(index) < recipe.extras.size() ? recipe.extras[index]
                                                                                       : StreamExtras{};
        const AVRational to = out->streams[index]->time_base;
        av_packet_rescale_ts(packet.packet, from->time_base, to);
        // The delay is converted from seconds into ticks of the output time base: with a time base
        // of 1/1000, 0.08 s becomes 80.
        const int64_t delay = std::llround(extras.delay * to.den / to.num);
        if (packet.packet->pts != AV_NOPTS_VALUE)
            packet.packet->pts += delay;
        if (packet.packet->dts != AV_NOPTS_VALUE)
            packet.packet->dts += delay;
        // A byte position in the source file means nothing in the output.
        packet.packet->pos = -1;
        // Saved now because writing blanks the packet, and the empty packets need these stamps.
        const int64_t pts = packet.packet->pts;
        const int64_t dts = packet.packet->dts;
        check(av_interleaved_write_frame(out, packet.packet), "writing a packet");
        // The counter only advances when empty_packet_every is positive. With every 1 and 15 empty
        // packets, each real packet is followed by 15 packets of no bytes carrying its pts and
        // dts.
        const bool empties_due =
            extras.empty_packet_every > 0 && ++packets_written[index] % extras.empty_packet_every == 0;
        for (int i = 0; empties_due && i < extras.empty_packets; i++) {
            Packet empty;
            check(av_new_packet(empty.packet, 0), "empty packet");
            empty.packet->stream_index = index;
            empty.packet->pts = pts;
            empty.packet->dts = dts;
            check(av_interleaved_write_frame(out, empty.packet), "writing an empty packet");
        }
    }
    // INT64_MAX makes every remaining cue due, so cues later than the last source packet still go
    // out before the trailer.
    write_cues_until(INT64_MAX);
    check(av_write_trailer(out), "writing the trailer");
    if (!(out->oformat->flags & AVFMT_NOFILE))
        check(avio_closep(&out->pb), "closing " + temporary);
}

std::string temporary_name(const std::string &path)
{
    // The process id keeps processes apart and the atomic counter keeps threads apart, so
    // concurrent writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

// Output paths look like media_dir()/scores-<8 hex digits>.mkv. Any change to the recipe or to the
// source's own recipe changes the digits, so stale files are never reused.
std::string make_rich_clip(const RichClipRecipe &recipe)
{
    const fs::path name(recipe.file_name);
    // Rejects names with a directory part, such as "sub/x.mkv", so every clip lands directly in
    // media_dir().
    if (recipe.file_name.empty() || name.has_parent_path() || !name.has_stem())
        fail("\"" + recipe.file_name + "\" is no plain file name");
    const std::string source = make_clip(recipe.source);
    const std::string path =
        (fs::path(media_dir()) /
         (name.stem().string() + "-" + fingerprint(describe(recipe, source)) + name.extension().string()))
            .string();
    // An existing file of that name was made from the same description, so it is returned without
    // being rewritten.
    if (fs::exists(path))
        return path;
    const std::string temporary = temporary_name(path);
    try {
        write_rich_clip(recipe, source, path, temporary);
        // The final name appears only after a complete write.
        fs::rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    return path;
}

std::string tiny_png()
{
    return tiny_picture(AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24);
}

std::string tiny_bmp()
{
    return tiny_picture(AV_CODEC_ID_BMP, AV_PIX_FMT_BGR24);
}

std::string tiny_jpeg()
{
    // MJPEG is encoded from a full-range 4:2:0 format, so its chroma planes get 8 rows each in
    // tiny_picture.
    return tiny_picture(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P);
}

std::string clip_for_stream_scores(int default_stream)
{
    // Four default extras give all four streams disposition 0, and passthrough mode keeps the
    // muxer from marking any stream default by itself.
    RichClipRecipe recipe{
        .file_name = "scores.mkv",
        .source =
            ClipRecipe{
                .file_name = "scores-source.mkv",
                .duration = 0.4,
                .streams = {VideoRecipe{.encoder = "mpeg4", .width = 1280, .height = 720},
                            VideoRecipe{.encoder = "mpeg4", .width = 640, .height = 360},
                            AudioRecipe{.encoder = "aac", .channels = 2},
                            AudioRecipe{.encoder = "aac", .channels = 6}},
            },
        .extras = std::vector<StreamExtras>(4),
        // Written as given: by default the muxer would mark the first stream
        // of each type as default.
        .format_options = {{"default_mode", "passthrough"}},
    };
    if (default_stream >= 0)
        recipe.extras.at(static_cast<size_t>(default_stream)).disposition = AV_DISPOSITION_DEFAULT;
    return make_rich_clip(recipe);
}

std::string clip_with_extras()
{
    // The output gets streams #0 and #1 from the source, #2 subtitles (cues at 0, 200, 400, 600
    // and 800 ms), then #3 and #4 from the two attachments, in order.
    return make_rich_clip(RichClipRecipe{
        .file_name = "extras.mkv",
        .source =
            ClipRecipe{
                .file_name = "extras-source.mkv",
                .streams = {VideoRecipe{.encoder = "mpeg4"}, AudioRecipe{.encoder = "aac"}},
            },
        .extras = {StreamExtras{.disposition = AV_DISPOSITION_DEFAULT},
                   StreamExtras{.disposition = AV_DISPOSITION_DEFAULT,
                                .metadata = {{"language", "eng"}, {"encoder", "Test encoder"}}}},
        .subtitles = {"One", "Two", "Three", "Four", "Five"},
        .attachments = {AttachmentRecipe{
                            .file_name = "cover.png", .mime_type = "image/png", .data = tiny_png()},
                        AttachmentRecipe{.file_name = "notes.ttf",
                                         .mime_type = "application/x-truetype-font",
                                         .data = "Quorvane attachment, 32 bytes.\n!"}},
        .chapters = {ChapterRecipe{0.0, 0.3, "Opening"}, ChapterRecipe{0.3, 0.7, "Middle"},
                     ChapterRecipe{0.7, 1.0, "End"}},
        .metadata = {{"title", "Rich clip"}, {"creation_time", "2020-01-02T03:04:05.000000Z"}},
    });
}

// The 90 degrees are counter-clockwise as written into the matrix; MP4 reads them back with the
// opposite sign.
std::string clip_rotated()
{
    return make_rich_clip(RichClipRecipe{
        .file_name = "rotated.mp4",
        .source =
            ClipRecipe{
                .file_name = "rotated-source.mp4",
                .streams = {VideoRecipe{.encoder = "libx264"}},
            },
        // Read back from MP4 as -90 degrees, that is a clockwise turn.
        .extras = {StreamExtras{.rotation = 90}},
    });
}

std::string clip_with_programs()
{
    // No streams are added, so the program indexes 0, 1 and 2 are the source streams themselves.
    return make_rich_clip(RichClipRecipe{
        .file_name = "programs.ts",
        .source =
            ClipRecipe{
                .file_name = "programs-source.mkv",
                .streams = {VideoRecipe{.encoder = "mpeg2video"},
                            AudioRecipe{.encoder = "mp2", .sample_rate = 48000},
                            AudioRecipe{.encoder = "mp2", .sample_rate = 48000, .channels = 1}},
            },
        .programs = {{0, 1}, {2}},
    });
}

std::string clip_with_empty_audio_packets()
{
    // Every real audio packet is followed by 15 empty ones; the video stream gets default extras
    // and none.
    return make_rich_clip(RichClipRecipe{
        .file_name = "empty-packets.ogv",
        .source =
            ClipRecipe{
                .file_name = "empty-packets-source.ogv",
                .duration = 2.0,
                .streams = {VideoRecipe{.encoder = "libtheora"}, AudioRecipe{.encoder = "libvorbis"}},
            },
        .extras = {StreamExtras{}, StreamExtras{.empty_packet_every = 1, .empty_packets = 15}},
    });
}

// The cover stream is added after the single audio stream, so it becomes #1.
std::string clip_mp3_with_cover()
{
    return make_rich_clip(RichClipRecipe{
        .file_name = "cover.mp3",
        .source = ClipRecipe{.file_name = "cover-source.mp3", .streams = {AudioRecipe{.encoder = "libmp3lame"}}},
        .cover = tiny_png(),
    });
}

std::string clip_with_late_audio()
{
    return make_rich_clip(RichClipRecipe{
        .file_name = "late-audio.mp4",
        .source =
            ClipRecipe{
                .file_name = "late-audio-source.mp4",
                .duration = 2.0,
                .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}},
            },
        // The encoder's priming samples take back about 23 ms of it.
        .extras = {StreamExtras{}, StreamExtras{.delay = 0.08}},
    });
}

// The cover's first bytes decide its codec in picture_codec, so any of tiny_png, tiny_bmp or
// tiny_jpeg can be passed.
std::string clip_tagged_album_track(const std::string &cover)
{
    return make_rich_clip(RichClipRecipe{
        .file_name = "album-track.mp3",
        .source = ClipRecipe{.file_name = "album-track-source.mp3",
                             .streams = {AudioRecipe{.encoder = "libmp3lame"}}},
        .cover = cover,
        .chapters = {ChapterRecipe{0.0, 0.5, "Verse"}, ChapterRecipe{0.5, 1.0, "Chorus"}},
        .metadata = album_track_tags(),
    });
}

const std::map<std::string, std::string> &album_track_tags()
{
    // Built once on first call; C++ makes that initialisation thread-safe, and every caller gets a
    // reference to the same map.
    static const std::map<std::string, std::string> tags = {
        {"title", "Tuning Fork"},  {"artist", "The Generators"},    {"album", "Sine Waves"},
        {"album_artist", "Various Generators"}, {"track", "3/12"},   {"disc", "1/2"},
        {"date", "2021"},          {"genre", "Electronic"},          {"comment", "made by the test media"},
    };
    return tags;
}

std::string clip_tagged_phone_video()
{
    // A copy, so the two added tags do not reach the shared album_track_tags() map.
    std::map<std::string, std::string> tags = album_track_tags();
    tags["creation_time"] = "2021-06-05T14:03:02.000000Z";
    tags["location"] = "+48.8584+002.2945/";
    // The rotation applies to stream #0, the video. The JPEG cover follows the two source streams
    // as #2.
    return make_rich_clip(RichClipRecipe{
        .file_name = "phone-video.mp4",
        .source =
            ClipRecipe{
                .file_name = "phone-video-source.mp4",
                .duration = 0.4,
                .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}},
            },
        .extras = {StreamExtras{.rotation = 90}},
        .cover = tiny_jpeg(),
        .chapters = {ChapterRecipe{0.0, 0.2, "Arrival"}, ChapterRecipe{0.2, 0.4, "Departure"}},
        .metadata = tags,
    });
}
