// How a job shapes the picture: a preset's frame size is a box the picture
// fits in, keeping the shape it is shown with (its sample aspect ratio and
// its display matrix included). Pure arithmetic over the source's numbers.
#pragma once

#include <string>

#include "jobs/source_media.h"

enum class BoxRule {
    fit,  // the frame is the picture, scaled to the largest size inside the box
    pad,  // the frame is the box: the picture scaled into it, the rest black
};

// What the job asks for: a box of width x height (width 0: no box, the
// source's size), an aspect ratio the user gave ("16:9", "1.85"; empty:
// the source's own), and whether the display matrix goes on into the output
// (the picture is then scaled as it is coded, and the output shown turned)
// rather than the engine turning the picture.
struct PictureRequest {
    int width = 0;
    int height = 0;
    const char *aspect_ratio = "";
    BoxRule rule = BoxRule::fit;
    bool keeps_display_matrix = false;
    bool even_size = false;  // the encoder takes even sizes only (4:2:0 video)
};

struct PictureShape {
    int width = 0;  // the coded output frame
    int height = 0;
    std::string filter;  // the -vf chain; empty: none
    std::string aspect;  // the -aspect value; empty: none
};

// The output frame for a source picture. A source without a known size
// gives the box itself, or 0 x 0 without a box.
PictureShape shape_picture(const SourceStream &source, const PictureRequest &request);
