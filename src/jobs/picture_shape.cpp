#include "jobs/picture_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/parseutils.h>
}

namespace {

struct Size {
    double width;
    double height;
};

// The aspect ratio a user wrote ("16:9", "4/3", "1.85"); 0 when there is none.
double aspect_of(const char *text)
{
    AVRational ratio{0, 1};
    if (!text || !text[0] || av_parse_ratio(&ratio, text, 255, 0, nullptr) < 0 || ratio.num <= 0 ||
        ratio.den <= 0)
        return 0;
    return av_q2d(ratio);
}

// The nearest even length, at least 2 and at most limit.
int even(double length, int limit)
{
    const int rounded = 2 * static_cast<int>(std::lround(length / 2));
    return std::clamp(rounded, 2, std::max(2, limit));
}

// Frame sizes of television and the discs made for it (DVD, SVCD, VCD, DV)
// and of H.263, whose pictures are shown 4:3, or 16:9 where wide is allowed,
// whatever their pixel count says.
struct TelevisionFrame {
    int width;
    int height;
    bool wide_allowed;
};
const TelevisionFrame television_frames[] = {
    {720, 576, true},   {720, 480, true},   {704, 576, true},   {704, 480, true},
    {480, 576, false},  {480, 480, false},  {352, 576, false},  {352, 480, false},
    {352, 288, false},  {352, 240, false},  {176, 144, false},  {176, 120, false},
};

// The display aspect ratio of a padded frame of the box's size for a
// picture shown at aspect.
AVRational frame_aspect(int width, int height, double aspect)
{
    for (const TelevisionFrame &frame : television_frames) {
        if (frame.width != width || frame.height != height)
            continue;
        // Halfway between 4:3 and 16:9.
        const bool wide = frame.wide_allowed && aspect >= (4.0 / 3 + 16.0 / 9) / 2;
        return wide ? AVRational{16, 9} : AVRational{4, 3};
    }
    return AVRational{width, height};
}

std::string scale_filter(int width, int height)
{
    char text[64];
    std::snprintf(text, sizeof text, "scale=%d:%d", width, height);
    return text;
}

}  // namespace

PictureShape shape_picture(const SourceStream &source, const PictureRequest &request)
{
    // The engine turns the picture before the job's filters unless the
    // display matrix goes on; a box never keeps it when it pads.
    const bool keeps_matrix = request.keeps_display_matrix && (request.width == 0 || request.rule == BoxRule::fit);
    const bool turned = source.quarter_turns % 2 == 1;
    const bool filtered_turned = turned && keeps_matrix;
    const double sample_aspect =
        source.sample_aspect.num > 0 && source.sample_aspect.den > 0 ? av_q2d(source.sample_aspect) : 1.0;

    PictureShape shape;
    if (request.width == 0) {
        // No box: the source's size, as the engine leaves it.
        shape.width = turned && !keeps_matrix ? source.height : source.width;
        shape.height = turned && !keeps_matrix ? source.width : source.height;
        if (request.aspect_ratio && request.aspect_ratio[0])
            shape.aspect = request.aspect_ratio;
        if (request.even_size && shape.width > 0 && shape.height > 0 && (shape.width % 2 || shape.height % 2)) {
            shape.width -= shape.width % 2;
            shape.height -= shape.height % 2;
            shape.filter = scale_filter(shape.width, shape.height);
        }
        return shape;
    }

    // The picture as it is shown, in square pixels.
    Size shown = turned ? Size{double(source.height), source.width * sample_aspect}
                        : Size{source.width * sample_aspect, double(source.height)};
    if (const double aspect = aspect_of(request.aspect_ratio); aspect > 0 && shown.height > 0)
        shown.width = shown.height * aspect;
    const bool known = shown.width > 0 && shown.height > 0;
    const double aspect = known ? shown.width / shown.height : double(request.width) / request.height;

    if (request.rule == BoxRule::pad) {
        const int width = request.width;
        const int height = request.height;
        const AVRational frame = frame_aspect(width, height, aspect);
        const double frame_ratio = av_q2d(frame);
        // The picture's share of the frame, in the frame's own pixels.
        const int picture_width = aspect >= frame_ratio ? width : even(width * aspect / frame_ratio, width);
        const int picture_height = aspect >= frame_ratio ? even(height * frame_ratio / aspect, height) : height;
        AVRational pixel{0, 1};
        av_reduce(&pixel.num, &pixel.den, int64_t{frame.num} * height, int64_t{frame.den} * width, 1 << 16);
        char filter[128];
        std::snprintf(filter, sizeof filter, "scale=%d:%d,pad=%d:%d:-1:-1,setsar=%d/%d", picture_width,
                      picture_height, width, height, pixel.num, pixel.den);
        shape.width = width;
        shape.height = height;
        shape.filter = filter;
        return shape;
    }

    // Fit: the box turned to the picture's orientation, the picture as large
    // as fits in it.
    int box_width = request.width;
    int box_height = request.height;
    if (known && shown.width != shown.height && (shown.width < shown.height) != (box_width < box_height))
        std::swap(box_width, box_height);
    int width = box_width;
    int height = box_height;
    if (known) {
        if (aspect >= double(box_width) / box_height)
            height = even(box_width / aspect, box_height);
        else
            width = even(box_height * aspect, box_width);
    }
    shape.width = filtered_turned ? height : width;
    shape.height = filtered_turned ? width : height;
    shape.filter = scale_filter(shape.width, shape.height) + ",setsar=1";
    return shape;
}
