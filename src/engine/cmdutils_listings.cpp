// The information listings: what the linked FFmpeg libraries can do, printed
// to standard output for the listing options, help by topic and the option
// table's default help. Every listing handler returns 0; the framework then
// ends the run with status 0.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/cmdutils.h"
#include "engine/ffmpeg_opt.h"
#include "ffmpeg_owners/ffmpeg_owners.h"

namespace {

// Every message, whatever its level, goes out as typed: no prefix, no filter.
void log_to_stdout(void *, int, const char *format, va_list arguments)
{
    vfprintf(stdout, format, arguments);
}

enum class FormatDirection { both, muxers_only, demuxers_only };

// Tests whether the class's category lies in the device range, from video output to generic input.
// This relies on those AVClassCategory values being consecutive. A format with no private class
// has no category and so never counts as a device.
bool is_device_class(const AVClass *av_class)
{
    return av_class && av_class->category >= AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT &&
           av_class->category <= AV_CLASS_CATEGORY_DEVICE_INPUT;
}

// Prints the names in byte order, each once, by picking the smallest name
// above the last one printed until none is left. A name that is both a
// muxer and a demuxer carries both letters and the demuxer's long name.
void list_formats_and_devices(bool devices_only, FormatDirection direction)
{
    // The legend names two columns: D for demuxing, E for muxing. The format lines below fill them
    // in the same order.
    printf("%s\n D. = Demuxing supported\n .E = Muxing supported\n --\n",
           devices_only ? "Devices:" : "File formats:");
    // Each pass picks the smallest qualifying name that sorts above last_name in byte order.
    // Moving last_name up after each print is what keeps every name to one line, even when the
    // muxer and demuxer lists share names. The cost is one full walk of both registries per
    // printed line.
    const char *last_name = "000";
    // One pass per printed line. The loop stops on the first pass that finds no name above
    // last_name.
    for (;;) {
        const char *name = nullptr;
        const char *long_name = nullptr;
        bool decode = false;
        bool encode = false;

        // Muxers are scanned first, so a muxer takes the pick unless a later demuxer has a
        // strictly smaller name.
        if (direction != FormatDirection::demuxers_only) {
            void *it = nullptr;
            while (const AVOutputFormat *format = av_muxer_iterate(&it)) {
                if (devices_only && !is_device_class(format->priv_class))
                    continue;
                // A format becomes the pick only if it is below the current pick and above the
                // last printed name. With no pick yet, the second test alone decides.
                if ((!name || strcmp(format->name, name) < 0) && strcmp(format->name, last_name) > 0) {
                    name = format->name;
                    long_name = format->long_name;
                    encode = true;
                }
            }
        }
        // A demuxer with exactly the same name as the muxer pick fails the strict '<' test. The
        // pick, its long name and the E flag then stay as the muxer set them, and only D is added
        // below.
        if (direction != FormatDirection::muxers_only) {
            void *it = nullptr;
            while (const AVInputFormat *format = av_demuxer_iterate(&it)) {
                if (devices_only && !is_device_class(format->priv_class))
                    continue;
                if ((!name || strcmp(format->name, name) < 0) && strcmp(format->name, last_name) > 0) {
                    name = format->name;
                    long_name = format->long_name;
                    // A strictly smaller demuxer name replaces a muxer pick, so the E set by the
                    // muxer scan no longer applies.
                    encode = false;
                }
                // Sets D when a demuxer shares the name of the current pick, including the demuxer
                // that just became the pick. Example: with a muxer and a demuxer both named "x"
                // and nothing smaller left, the muxer scan sets E, the demuxer scan sets D, and
                // the line reads " DE x".
                if (name && strcmp(format->name, name) == 0)
                    decode = true;
            }
        }
        // No name above last_name in either registry means everything has been printed.
        if (!name)
            break;
        // D and E show as a space when unset. The name is padded to 15 columns, and a missing long
        // name prints as one space.
        printf(" %s%s %-15s %s\n", decode ? "D" : " ", encode ? "E" : " ", name,
               long_name ? long_name : " ");
        // The name points into the library's format tables, so it stays valid for the next pass's
        // comparisons.
        last_name = name;
    }
}

// Letters shared by the codec and filter listings. Any type not named here, such as
// AVMEDIA_TYPE_UNKNOWN, gets '?'.
char media_type_letter(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO: return 'V';
    case AVMEDIA_TYPE_AUDIO: return 'A';
    case AVMEDIA_TYPE_DATA: return 'D';
    case AVMEDIA_TYPE_SUBTITLE: return 'S';
    case AVMEDIA_TYPE_ATTACHMENT: return 'T';
    default: return '?';
    }
}

// Returns the next codec of id and kind after *iterator in FFmpeg's codec
// order, or null when there is none.
const AVCodec *next_codec_of(void **iterator, AVCodecID id, bool encoders)
{
    // The iterator keeps its place between calls. A caller sets it to null to start, and each
    // later call resumes after the codec it returned last. Codecs of another id or the other
    // direction are skipped.
    while (const AVCodec *codec = av_codec_iterate(iterator)) {
        if (codec->id == id && (encoders ? av_codec_is_encoder(codec) : av_codec_is_decoder(codec)))
            return codec;
    }
    return nullptr;
}

using DescriptorArray = AvOwned<const AVCodecDescriptor *[]>;

// Every codec descriptor, by media type and then by name in byte order.
// Running out of memory ends the run with status 1.
DescriptorArray sorted_descriptors(int *count)
{
    // First walk: counts the descriptors so the array can be sized in one allocation.
    int total = 0;
    for (const AVCodecDescriptor *d = nullptr; (d = avcodec_descriptor_next(d));)
        total++;

    // The array is zero-filled and belongs to the DescriptorArray that is returned. A failed
    // allocation ends the run through exit_engine.
    DescriptorArray list(static_cast<const AVCodecDescriptor **>(av_calloc(total, sizeof(AVCodecDescriptor *))));
    if (!list) {
        av_log(nullptr, AV_LOG_ERROR, "Out of memory\n");
        exit_engine(1);
    }
    // Second walk: filled < total bounds the copy to the allocated size.
    int filled = 0;
    for (const AVCodecDescriptor *d = nullptr; filled < total && (d = avcodec_descriptor_next(d));)
        list[filled++] = d;
    // Sorts by media type, then by name compared as bytes. This gives the grouped, alphabetical
    // order of the codec and coder listings.
    std::sort(list.get(), list.get() + filled, [](const AVCodecDescriptor *a, const AVCodecDescriptor *b) {
        if (a->type != b->type)
            return a->type < b->type;
        return strcmp(a->name, b->name) < 0;
    });
    *count = filled;
    return list;
}

void print_coder_names(AVCodecID id, bool encoders)
{
    // Shows every coder for the id in FFmpeg's registry order, each followed by a space, inside
    // "(decoders: … )" or "(encoders: … )".
    printf(" (%s: ", encoders ? "encoders" : "decoders");
    void *it = nullptr;
    while (const AVCodec *codec = next_codec_of(&it, id, encoders))
        printf("%s ", codec->name);
    printf(")");
}

// The list of coder names is shown only when some coder is named otherwise
// than the codec itself.
void print_coder_names_if_renamed(const AVCodecDescriptor *descriptor, bool encoders)
{
    // Stops at the first coder whose name differs from the codec name and prints the whole list,
    // including any coders that share the codec name. If every coder matches the codec name, or
    // there are none, nothing is printed.
    void *it = nullptr;
    while (const AVCodec *codec = next_codec_of(&it, descriptor->id, encoders)) {
        if (strcmp(codec->name, descriptor->name) != 0) {
            print_coder_names(descriptor->id, encoders);
            return;
        }
    }
}

void list_coders(bool encoders)
{
    // The six legend columns match the six characters printed for each coder below: media type,
    // then five capability bits.
    printf("%s:\n"
           " V..... = Video\n"
           " A..... = Audio\n"
           " S..... = Subtitle\n"
           " .F.... = Frame-level multithreading\n"
           " ..S... = Slice-level multithreading\n"
           " ...X.. = Codec is experimental\n"
           " ....B. = Supports draw_horiz_band\n"
           " .....D = Supports direct rendering method 1\n"
           " ------\n",
           encoders ? "Encoders" : "Decoders");
    // The outer loop runs over descriptors in sorted order, so coders come out grouped by media
    // type and codec name. Within one codec, they follow registry order.
    int count = 0;
    DescriptorArray descriptors = sorted_descriptors(&count);
    for (int i = 0; i < count; i++) {
        const AVCodecDescriptor *descriptor = descriptors[i];
        void *it = nullptr;
        while (const AVCodec *codec = next_codec_of(&it, descriptor->id, encoders)) {
            // Each capability bit maps to its letter, or '.' when the bit is clear.
            const int caps = codec->capabilities;
            printf(" %c%c%c%c%c%c", media_type_letter(descriptor->type),
                   caps & AV_CODEC_CAP_FRAME_THREADS ? 'F' : '.',
                   caps & AV_CODEC_CAP_SLICE_THREADS ? 'S' : '.',
                   caps & AV_CODEC_CAP_EXPERIMENTAL ? 'X' : '.',
                   caps & AV_CODEC_CAP_DRAW_HORIZ_BAND ? 'B' : '.',
                   caps & AV_CODEC_CAP_DR1 ? 'D' : '.');
            printf(" %-20s %s", codec->name, codec->long_name ? codec->long_name : "");
            // The codec's name is added only when the coder is named differently, telling the
            // reader which codec it implements.
            if (strcmp(codec->name, descriptor->name) != 0)
                printf(" (codec %s)", descriptor->name);
            printf("\n");
        }
    }
}

// What a filter takes or gives: one letter per static pad, "N" when the pads
// depend on the filter's options, "|" for none (a source or a sink).
std::string filter_pad_letters(const AVFilter *filter, bool outputs)
{
    // The dynamic flag is checked first, because the pad count covers only static pads and would
    // print a misleading "|" or letter string.
    if (filter->flags & (outputs ? AVFILTER_FLAG_DYNAMIC_OUTPUTS : AVFILTER_FLAG_DYNAMIC_INPUTS))
        return "N";
    // No static pads marks a source (no inputs) or a sink (no outputs).
    const unsigned count = avfilter_filter_pad_count(filter, outputs);
    if (count == 0)
        return "|";
    // The pad array is chosen to match the direction whose count was taken.
    const AVFilterPad *pads = outputs ? filter->outputs : filter->inputs;
    std::string letters;
    // One letter per pad in pad order. Example: two video inputs and one audio output give "VV"
    // and "A", shown as "VV->A" in the filter listing.
    for (unsigned i = 0; i < count; i++)
        letters += media_type_letter(avfilter_pad_get_type(pads, static_cast<int>(i)));
    return letters;
}

// Codec capability words of the codec help, in their printed order.
struct CapabilityWord {
    // The word is printed when any one of these bits is set in the codec's capabilities.
    unsigned bits;
    // The word printed for these bits in the codec help.
    const char *word;
};
// "threads" appears when a codec has any of the three threading bits. The threading line below
// tells the combinations apart.
constexpr unsigned THREAD_CAPABILITIES =
    AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS;
// The truncation, intra-only and lossless bits are spelt as numbers: their
// macros are deprecated in this FFmpeg, though a few codecs still set 0x8.
constexpr CapabilityWord capability_words[] = {
    {AV_CODEC_CAP_DRAW_HORIZ_BAND, "horizband"},
    {AV_CODEC_CAP_DR1, "dr1"},
    {0x8, "trunc"},
    {AV_CODEC_CAP_DELAY, "delay"},
    {AV_CODEC_CAP_SMALL_LAST_FRAME, "small"},
    {AV_CODEC_CAP_SUBFRAMES, "subframes"},
    {AV_CODEC_CAP_EXPERIMENTAL, "exp"},
    {AV_CODEC_CAP_CHANNEL_CONF, "chconf"},
    {AV_CODEC_CAP_PARAM_CHANGE, "paramchange"},
    {AV_CODEC_CAP_VARIABLE_FRAME_SIZE, "variable"},
    {THREAD_CAPABILITIES, "threads"},
    {AV_CODEC_CAP_AVOID_PROBING, "avoidprobe"},
    {0x40000000u, "intraonly"},
    {0x80000000u, "lossless"},
    {AV_CODEC_CAP_HARDWARE, "hardware"},
    {AV_CODEC_CAP_HYBRID, "hybrid"},
};

void describe_codec(const AVCodec *codec, bool encoder)
{
    // Heading: the coder kind, its name and its long name in brackets (empty brackets when there
    // is no long name).
    printf("%s %s [%s]:\n", encoder ? "Encoder" : "Decoder", codec->name,
           codec->long_name ? codec->long_name : "");

    // Made unsigned so the table's top-bit entries are tested against the same unsigned value.
    const unsigned caps = static_cast<unsigned>(codec->capabilities);
    printf("    General capabilities: ");
    bool any_word = false;
    // Words come out in table order, not in bit order.
    for (const CapabilityWord &entry : capability_words) {
        if (caps & entry.bits) {
            printf("%s ", entry.word);
            any_word = true;
        }
    }
    // Bits without a word (newer FFmpeg ones) would otherwise leave the line empty.
    if (!any_word)
        printf("none");
    printf("\n");

    if (codec->type == AVMEDIA_TYPE_VIDEO || codec->type == AVMEDIA_TYPE_AUDIO) {
        printf("    Threading capabilities: ");
        // The word is chosen by the exact combination of threading bits; combinations not listed
        // print "none". Only video and audio coders get this line.
        switch (caps & THREAD_CAPABILITIES) {
        case AV_CODEC_CAP_FRAME_THREADS: printf("frame"); break;
        case AV_CODEC_CAP_SLICE_THREADS: printf("slice"); break;
        case AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS: printf("frame and slice"); break;
        case AV_CODEC_CAP_OTHER_THREADS: printf("auto"); break;
        default: printf("none"); break;
        }
        printf("\n");
    }

    // Index 0 is tested first so the heading appears only when the codec has at least one hardware
    // configuration.
    if (avcodec_get_hw_config(codec, 0)) {
        printf("    Supported hardware devices: ");
        // Index-based walk that ends when avcodec_get_hw_config returns null past the last
        // configuration.
        for (int i = 0; const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i); i++) {
            // Configurations of the internal method name no device type.
            if (const char *type = av_hwdevice_get_type_name(config->device_type))
                printf("%s ", type);
        }
        printf("\n");
    }

    // Each supported-value list below ends at its sentinel: a zero numerator, AV_PIX_FMT_NONE, a
    // zero rate, AV_SAMPLE_FMT_NONE, or a layout with zero channels. Each is printed only when the
    // codec declares it.
    if (codec->supported_framerates) {
        printf("    Supported framerates:");
        for (const AVRational *rate = codec->supported_framerates; rate->num != 0; rate++)
            printf(" %d/%d", rate->num, rate->den);
        printf("\n");
    }
    if (codec->pix_fmts) {
        printf("    Supported pixel formats:");
        for (const AVPixelFormat *format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; format++) {
            // A format the library cannot name prints as "?" so the list keeps one entry per
            // value.
            const char *name = av_get_pix_fmt_name(*format);
            printf(" %s", name ? name : "?");
        }
        printf("\n");
    }
    if (codec->supported_samplerates) {
        printf("    Supported sample rates:");
        for (const int *rate = codec->supported_samplerates; *rate != 0; rate++)
            printf(" %d", *rate);
        printf("\n");
    }
    if (codec->sample_fmts) {
        printf("    Supported sample formats:");
        for (const AVSampleFormat *format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; format++) {
            const char *name = av_get_sample_fmt_name(*format);
            printf(" %s", name ? name : "?");
        }
        printf("\n");
    }
    // The channel layout list ends with a zeroed layout, recognised by nb_channels being 0.
    if (codec->ch_layouts) {
        printf("    Supported channel layouts:");
        for (const AVChannelLayout *layout = codec->ch_layouts; layout->nb_channels != 0; layout++) {
            // Zero-filled, so the buffer holds a terminated string even if describing fails.
            // Longer descriptions are cut to fit 127 characters.
            char name[128] = {};
            av_channel_layout_describe(layout, name, sizeof name);
            printf(" %s", name);
        }
        printf("\n");
    }

    // Private options are listed only when they carry the encoding or decoding flag, whichever
    // direction is asked for.
    if (codec->priv_class)
        print_class_options(codec->priv_class, AV_OPT_FLAG_ENCODING_PARAM | AV_OPT_FLAG_DECODING_PARAM);
}

// An empty name after '=' counts as no name.
bool has_name(const char *name)
{
    // A null name comes from a topic with no '='. An empty one comes from "topic=" with nothing
    // after it.
    return name && *name;
}

void help_for_codec(const char *name, bool encoders)
{
    if (!has_name(name)) {
        av_log(nullptr, AV_LOG_ERROR, "No codec name specified.\n");
        return;
    }
    // An exact coder name is tried first and describes that one coder. Otherwise the name is taken
    // as a codec name, and every coder of that codec in the requested direction is described.
    const AVCodec *codec = encoders ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
    if (codec) {
        describe_codec(codec, encoders);
        return;
    }
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(name);
    if (!descriptor) {
        av_log(nullptr, AV_LOG_ERROR, "Codec '%s' is not recognized by FFmpeg.\n", name);
        return;
    }
    // Records whether the codec, though known, had any coder of the requested kind in this build.
    bool described = false;
    void *it = nullptr;
    while ((codec = next_codec_of(&it, descriptor->id, encoders))) {
        describe_codec(codec, encoders);
        described = true;
    }
    // Known codec but no coder: the error says which kind is missing and that the libraries may
    // need rebuilding.
    if (!described)
        av_log(nullptr, AV_LOG_ERROR,
               "Codec '%s' is known to FFmpeg, but no %s for it are available. FFmpeg might need to be "
               "recompiled with additional external libraries.\n",
               name, encoders ? "encoders" : "decoders");
}

void help_for_demuxer(const char *name)
{
    // Unlike the codec and filter help, an empty name is passed to the lookup. A null name skips
    // the lookup, and the error then shows empty quotes.
    const AVInputFormat *format = name ? av_find_input_format(name) : nullptr;
    if (!format) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name ? name : "");
        return;
    }
    printf("Demuxer %s [%s]:\n", format->name, format->long_name ? format->long_name : "");
    if (format->extensions)
        printf("    Common extensions: %s.\n", format->extensions);
    if (format->priv_class)
        print_class_options(format->priv_class, AV_OPT_FLAG_DECODING_PARAM);
}

void print_default_codec(const char *kind, AVCodecID id)
{
    // Muxers without a default for a media type report AV_CODEC_ID_NONE, and that line is left
    // out.
    if (id == AV_CODEC_ID_NONE)
        return;
    if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get(id))
        printf("    Default %s codec: %s.\n", kind, descriptor->name);
}

void help_for_muxer(const char *name)
{
    // The muxer is found by its short name only, with no file name or MIME type to guess from.
    const AVOutputFormat *format = name ? av_guess_format(name, nullptr, nullptr) : nullptr;
    if (!format) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown format '%s'.\n", name ? name : "");
        return;
    }
    printf("Muxer %s [%s]:\n", format->name, format->long_name ? format->long_name : "");
    if (format->extensions)
        printf("    Common extensions: %s.\n", format->extensions);
    if (format->mime_type)
        printf("    Mime type: %s.\n", format->mime_type);
    // Default codecs are printed in the order video, audio, subtitle. Each line appears only if
    // the id is set and has a descriptor.
    print_default_codec("video", format->video_codec);
    print_default_codec("audio", format->audio_codec);
    print_default_codec("subtitle", format->subtitle_codec);
    if (format->priv_class)
        print_class_options(format->priv_class, AV_OPT_FLAG_ENCODING_PARAM);
}

void help_for_bitstream_filter(const char *name)
{
    if (!has_name(name)) {
        av_log(nullptr, AV_LOG_ERROR, "No bitstream filter name specified.\n");
        return;
    }
    // Looks up the bitstream filter by exact name.
    const AVBitStreamFilter *filter = av_bsf_get_by_name(name);
    if (!filter) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown bit stream filter '%s'.\n", name);
        return;
    }
    printf("Bit stream filter %s\n", filter->name);
    if (filter->codec_ids) {
        printf("    Supported codecs:");
        // The supported-codec list ends at AV_CODEC_ID_NONE. An id without a descriptor prints as
        // "unknown".
        for (const AVCodecID *id = filter->codec_ids; *id != AV_CODEC_ID_NONE; id++) {
            const AVCodecDescriptor *descriptor = avcodec_descriptor_get(*id);
            printf(" %s", descriptor ? descriptor->name : "unknown");
        }
        printf("\n");
    }
    if (filter->priv_class)
        print_class_options(filter->priv_class, AV_OPT_FLAG_BSF_PARAM);
}

void print_filter_pads(const AVFilter *filter, bool outputs)
{
    printf("    %s:\n", outputs ? "Outputs" : "Inputs");
    // Only static pads are numbered. Pad indices start at 0 in the output.
    const unsigned count = avfilter_filter_pad_count(filter, outputs);
    const AVFilterPad *pads = outputs ? filter->outputs : filter->inputs;
    for (unsigned i = 0; i < count; i++) {
        const char *type = av_get_media_type_string(avfilter_pad_get_type(pads, static_cast<int>(i)));
        printf("        #%u: %s (%s)\n", i, avfilter_pad_get_name(pads, static_cast<int>(i)),
               type ? type : "unknown");
    }
    // The dynamic note follows any static pads. "none" appears only for a filter with no static
    // pads and no dynamic flag, labelled sink for outputs and source for inputs.
    if (filter->flags & (outputs ? AVFILTER_FLAG_DYNAMIC_OUTPUTS : AVFILTER_FLAG_DYNAMIC_INPUTS))
        printf("        dynamic (depending on the options)\n");
    else if (count == 0)
        printf("        none (%s filter)\n", outputs ? "sink" : "source");
}

void help_for_filter(const char *name)
{
    if (!has_name(name)) {
        av_log(nullptr, AV_LOG_ERROR, "No filter name specified.\n");
        return;
    }
    const AVFilter *filter = avfilter_get_by_name(name);
    if (!filter) {
        av_log(nullptr, AV_LOG_ERROR, "Unknown filter '%s'.\n", name);
        return;
    }
    // Inputs are printed before outputs, then the filter's private options limited to video, audio
    // and filtering flags.
    printf("Filter %s [%s]:\n", filter->name, filter->description ? filter->description : "");
    print_filter_pads(filter, false);
    print_filter_pads(filter, true);
    if (filter->priv_class)
        print_class_options(filter->priv_class,
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_FILTERING_PARAM);
}

}  // namespace

// All three arguments are ignored. The program name fills the notice's three placeholders.
int print_license_notice(void *, const char *, const char *)
{
    printf("%s is free software; you can redistribute it and/or\n"
           "modify it under the terms of the GNU Lesser General Public\n"
           "License as published by the Free Software Foundation; either\n"
           "version 2.1 of the License, or (at your option) any later version.\n"
           "\n"
           "%s is distributed in the hope that it will be useful,\n"
           "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
           "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU\n"
           "Lesser General Public License for more details.\n"
           "\n"
           "You should have received a copy of the GNU Lesser General Public\n"
           "License along with %s; if not, write to the Free Software\n"
           "Foundation, Inc., 51 Franklin Street, Fifth Floor, Boston, MA 02110-1301 USA\n",
           "ffmpeg", "ffmpeg", "ffmpeg");
    return 0;
}

int select_stdout_logging(void *, const char *, const char *)
{
    // Replaces the log callback for the whole process. The setting stays until some other code
    // installs another callback.
    av_log_set_callback(log_to_stdout);
    return 0;
}

int list_formats(void *, const char *, const char *)
{
    // Formats and devices alike, with both the muxer and demuxer columns.
    list_formats_and_devices(false, FormatDirection::both);
    return 0;
}

int list_muxers(void *, const char *, const char *)
{
    list_formats_and_devices(false, FormatDirection::muxers_only);
    return 0;
}

int list_demuxers(void *, const char *, const char *)
{
    list_formats_and_devices(false, FormatDirection::demuxers_only);
    return 0;
}

int list_devices(void *, const char *, const char *)
{
    // Devices only, selected by the class category test.
    list_formats_and_devices(true, FormatDirection::both);
    return 0;
}

int list_codec_descriptors(void *, const char *, const char *)
{
    // The six legend columns match the six characters printed per descriptor: decoder, encoder,
    // type, then three property bits.
    printf("Codecs:\n"
           " D..... = Decoding supported\n"
           " .E.... = Encoding supported\n"
           " ..V... = Video codec\n"
           " ..A... = Audio codec\n"
           " ..S... = Subtitle codec\n"
           " ...I.. = Intra frame-only codec\n"
           " ....L. = Lossy compression\n"
           " .....S = Lossless compression\n"
           " -------\n");
    int count = 0;
    DescriptorArray descriptors = sorted_descriptors(&count);
    for (int i = 0; i < count; i++) {
        const AVCodecDescriptor *descriptor = descriptors[i];
        // Descriptors whose name contains "_deprecated" are left out of the listing.
        if (strstr(descriptor->name, "_deprecated"))
            continue;
        // D and E depend only on whether the build has any decoder or encoder for the id. The last
        // three columns come from the descriptor's properties.
        printf(" %c%c%c%c%c%c", avcodec_find_decoder(descriptor->id) ? 'D' : '.',
               avcodec_find_encoder(descriptor->id) ? 'E' : '.', media_type_letter(descriptor->type),
               descriptor->props & AV_CODEC_PROP_INTRA_ONLY ? 'I' : '.',
               descriptor->props & AV_CODEC_PROP_LOSSY ? 'L' : '.',
               descriptor->props & AV_CODEC_PROP_LOSSLESS ? 'S' : '.');
        printf(" %-20s %s", descriptor->name, descriptor->long_name ? descriptor->long_name : "");
        // Decoder names come before encoder names. Each list appears only when some coder is named
        // differently from the codec.
        print_coder_names_if_renamed(descriptor, false);
        print_coder_names_if_renamed(descriptor, true);
        printf("\n");
    }
    return 0;
}

int list_decoders(void *, const char *, const char *)
{
    list_coders(false);
    return 0;
}

int list_encoders(void *, const char *, const char *)
{
    list_coders(true);
    return 0;
}

int list_bitstream_filters(void *, const char *, const char *)
{
    // Names only, one per line, in FFmpeg's iteration order, followed by a blank line.
    printf("Bitstream filters:\n");
    void *it = nullptr;
    while (const AVBitStreamFilter *filter = av_bsf_iterate(&it))
        printf("%s\n", filter->name);
    printf("\n");
    return 0;
}

int list_protocols(void *, const char *, const char *)
{
    printf("Supported file protocols:\nInput:\n");
    void *it = nullptr;
    // The second argument 0 walks input protocols; 1 walks output protocols.
    while (const char *name = avio_enum_protocols(&it, 0))
        printf("  %s\n", name);
    printf("Output:\n");
    // The iterator must be reset here; otherwise the output walk would resume from the end of the
    // input walk and print nothing.
    it = nullptr;
    while (const char *name = avio_enum_protocols(&it, 1))
        printf("  %s\n", name);
    return 0;
}

// Scripts and wrapper libraries read this listing: each line starts with the
// three flag columns they look for.
int list_filters(void *, const char *, const char *)
{
    printf("Filters:\n"
           " T.. = Timeline support\n"
           " .S. = Slice threading\n"
           " ..C = Command support\n"
           " A = Audio input/output\n"
           " V = Video input/output\n"
           " N = Dynamic number and/or type of input/output\n"
           " | = Source or sink filter\n"
           " ------\n");
    void *it = nullptr;
    while (const AVFilter *filter = av_filter_iterate(&it)) {
        // Combines the input and output pad letters into one column. Example: a source with one
        // video output gives "|->V".
        const std::string media = filter_pad_letters(filter, false) + "->" + filter_pad_letters(filter, true);
        // C marks filters that accept runtime commands, judged by whether process_command is set.
        // Name and pad columns are padded to 17 and 10 characters.
        printf(" %c%c%c %-17s %-10s %s\n", filter->flags & AVFILTER_FLAG_SUPPORT_TIMELINE ? 'T' : '.',
               filter->flags & AVFILTER_FLAG_SLICE_THREADS ? 'S' : '.', filter->process_command ? 'C' : '.',
               filter->name, media.c_str(), filter->description ? filter->description : "");
    }
    return 0;
}

int list_pixel_formats(void *, const char *, const char *)
{
    printf("Pixel formats:\n"
           "I.... = Supported Input  format for conversion\n"
           ".O... = Supported Output format for conversion\n"
           "..H.. = Hardware accelerated format\n"
           "...P. = Paletted format\n"
           "....B = Bitstream format\n"
           "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n"
           "-----\n");
    // The engine links no scaler, so no format is offered for conversion.
    for (const AVPixFmtDescriptor *d = nullptr; (d = av_pix_fmt_desc_next(d));) {
        // The first two columns are fixed dots. The bit count takes two columns, so single-digit
        // values line up.
        printf("%c%c%c%c%c %-16s       %d            %2d\n", '.', '.',
               d->flags & AV_PIX_FMT_FLAG_HWACCEL ? 'H' : '.',
               d->flags & AV_PIX_FMT_FLAG_PAL ? 'P' : '.',
               d->flags & AV_PIX_FMT_FLAG_BITSTREAM ? 'B' : '.', d->name, d->nb_components,
               av_get_bits_per_pixel(d));
    }
    return 0;
}

int list_channel_layouts(void *, const char *, const char *)
{
    printf("Individual channels:\nNAME           DESCRIPTION\n");
    // Bits 0 to 62 are probed as channel numbers. Any failure to name a bit skips it.
    for (int bit = 0; bit < 63; bit++) {
        char name[32] = {};
        char description[128] = {};
        // Bits without a channel of their own are named "USR<n>".
        if (av_channel_name(name, sizeof name, static_cast<AVChannel>(bit)) < 0 ||
            strncmp(name, "USR", 3) == 0)
            continue;
        av_channel_description(description, sizeof description, static_cast<AVChannel>(bit));
        printf("%-14s %s\n", name, description);
    }

    printf("\nStandard channel layouts:\nNAME           DECOMPOSITION\n");
    void *it = nullptr;
    while (const AVChannelLayout *layout = av_channel_layout_standard(&it)) {
        char name[128] = {};
        // A layout that cannot be described is skipped whole, leaving no half-printed line.
        if (av_channel_layout_describe(layout, name, sizeof name) < 0)
            continue;
        printf("%-14s ", name);
        const uint64_t mask = mask_of(*layout);
        const char *separator = "";
        // Each set bit of the mask adds its channel name, and names after the first get a '+' in
        // front. Example: bits 0 and 1 set print two names joined by one '+'.
        for (int bit = 0; bit < 64; bit++) {
            if (!(mask & (UINT64_C(1) << bit)))
                continue;
            char channel[32] = {};
            av_channel_name(channel, sizeof channel, static_cast<AVChannel>(bit));
            printf("%s%s", separator, channel);
            separator = "+";
        }
        printf("\n");
    }
    return 0;
}

int list_sample_formats(void *, const char *, const char *)
{
    // Number -1 gives FFmpeg's header line.
    for (int format = -1; format < AV_SAMPLE_FMT_NB; format++) {
        char text[128] = {};
        // The function fills text and returns it, so the string can be printed directly.
        printf("%s\n", av_get_sample_fmt_string(text, sizeof text, static_cast<AVSampleFormat>(format)));
    }
    return 0;
}

int list_color_names(void *, const char *, const char *)
{
    // Header row: "name" padded to 32 columns, then the hex form used by every line below.
    printf("%-32s #RRGGBB\n", "name");
    const uint8_t *rgb = nullptr;
    // The index walk ends when no name is returned. rgb then points at the color's three bytes,
    // printed as lowercase hex.
    for (int i = 0; const char *name = av_get_known_color_name(i, &rgb); i++)
        printf("%-32s #%02x%02x%02x\n", name, rgb[0], rgb[1], rgb[2]);
    return 0;
}

int help_by_topic(void *, const char *, const char *argument)
{
    // Logging goes to stdout before any topic is handled, so error messages from the help
    // functions appear inline with the listing.
    av_log_set_callback(log_to_stdout);
    // The argument is copied because the '=' is overwritten to split topic from name. A null
    // argument becomes "" and leads to the default help.
    AvText topic(av_strdup(argument ? argument : ""));
    if (!topic)
        return AVERROR(ENOMEM);
    // Example: "encoder=abc" splits into topic "encoder" and name "abc". With no '=', name stays
    // null and each help function reports the missing name.
    char *name = strchr(topic.get(), '=');
    if (name)
        *name++ = '\0';

    const char *t = topic.get();
    // Topics are matched exactly and case-sensitively. Any other text, including "long" and
    // "full", goes to the default help.
    if (strcmp(t, "decoder") == 0)
        help_for_codec(name, false);
    else if (strcmp(t, "encoder") == 0)
        help_for_codec(name, true);
    else if (strcmp(t, "demuxer") == 0)
        help_for_demuxer(name);
    else if (strcmp(t, "muxer") == 0)
        help_for_muxer(name);
    else if (strcmp(t, "filter") == 0)
        help_for_filter(name);
    else if (strcmp(t, "protocol") == 0) {
        // Nothing to show: protocol help is not offered.
    }
    else if (strcmp(t, "bsf") == 0)
        help_for_bitstream_filter(name);
    else
        show_default_help(t);
    // Returns 0 even when the topic or name was not found. Those failures are only logged.
    return 0;
}

void show_default_help(const char *topic)
{
    // A null topic is treated like "", which prints the basic help with no error.
    const char *t = topic ? topic : "";
    // "full" implies the advanced groups and also adds the library option classes.
    const bool show_library_options = strcmp(t, "full") == 0;
    const bool show_advanced = show_library_options || strcmp(t, "long") == 0;
    // An unknown topic is reported, but the basic help still follows.
    if (*t && !show_advanced)
        av_log(nullptr, AV_LOG_ERROR, "Unknown help option '%s'.\n", t);

    // The heading lines go through av_log at info level. So with a raised log level, or a
    // different callback, they can vanish or move while the printf parts below always reach
    // stdout.
    av_log(nullptr, AV_LOG_INFO, "Hyper fast Audio and Video encoder\n");
    av_log(nullptr, AV_LOG_INFO,
           "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n", "ffmpeg");
    av_log(nullptr, AV_LOG_INFO, "\n");
    printf("Getting help:\n"
           "    -h      -- print basic options\n"
           "    -h long -- print more options\n"
           "    -h full -- print all options (including all format and codec specific options, very long)\n"
           "    -h type=name -- print all options for the named decoder/encoder/demuxer/muxer/filter/bsf/protocol\n"
           "    See man %s for detailed description of the options.\n"
           "\n",
           "ffmpeg");

    // One heading of the option help. The three flag fields pass unchanged to print_option_help,
    // which picks the options for that heading.
    struct HelpGroup {
        const char *title;
        int required;
        int rejected;
        int alternative;  // at least one of these, when not 0
        bool advanced;    // shown for "long" and "full" only
    };
    // Any media flag moves an option out of the per-file groups and into the video, audio or
    // subtitle groups.
    constexpr int media = FOR_AUDIO | FOR_VIDEO | FOR_SUBTITLE;
    // Example: "Per-file main options" has no required flags, rejects expert, media and listing
    // options, and needs at least one of PER_FILE_FLAGS, so global options never land there.
    static constexpr HelpGroup groups[] = {
        {"Print help / information / capabilities:", EXITS_AFTER, 0, 0, false},
        {"Global options (affect whole program instead of just one file):", 0,
         PER_FILE_FLAGS | EXITS_AFTER | IS_EXPERT, 0, false},
        {"Advanced global options:", IS_EXPERT, PER_FILE_FLAGS | EXITS_AFTER, 0, true},
        {"Per-file main options:", 0, IS_EXPERT | media | EXITS_AFTER, PER_FILE_FLAGS, false},
        {"Advanced per-file options:", IS_EXPERT, media, PER_FILE_FLAGS, true},
        {"Video options:", FOR_VIDEO, IS_EXPERT | FOR_AUDIO, 0, false},
        {"Advanced Video options:", FOR_VIDEO | IS_EXPERT, FOR_AUDIO, 0, true},
        {"Audio options:", FOR_AUDIO, IS_EXPERT | FOR_VIDEO, 0, false},
        {"Advanced Audio options:", FOR_AUDIO | IS_EXPERT, FOR_VIDEO, 0, true},
        {"Subtitle options:", FOR_SUBTITLE, 0, 0, false},
    };
    // Headings print in table order. Groups marked advanced are skipped unless the topic is "long"
    // or "full".
    for (const HelpGroup &group : groups) {
        if (!group.advanced || show_advanced)
            print_option_help(engine_options, group.title, group.required, group.rejected, group.alternative);
    }
    printf("\n");

    // Only "full" adds the codec, format, filter and bitstream filter option classes, each limited
    // by the flags passed with it.
    if (show_library_options) {
        const int coding = AV_OPT_FLAG_DECODING_PARAM | AV_OPT_FLAG_ENCODING_PARAM;
        print_class_options(avcodec_get_class(), coding);
        print_class_options(avformat_get_class(), coding);
        print_class_options(avfilter_get_class(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_FILTERING_PARAM);
        print_class_options(av_bsf_get_class(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_BSF_PARAM);
    }
}
