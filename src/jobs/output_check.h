// The check of a finished output against its job: after the engine has
// said success, the output is opened again and compared with what the job
// asked and what the source holds, so that a broken file never counts as
// done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

// One stream the output must hold, with at least one packet.
struct ExpectedStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    bool picture = false;  // a cover: an attached picture
    int width = 0;         // video: the coded frame; 0 when the job cannot tell
    int height = 0;
    int channels = 0;      // audio; 0 when the job cannot tell
    int sample_rate = 0;
};

struct OutputExpectations {
    std::vector<ExpectedStream> streams;
    // Lengths the output may have, in microseconds: the source's as its
    // container gives it and as its packets span (where one of them is
    // wrong, the other is not), or the length the job cuts it to. Empty:
    // the source's length is unknown and not checked.
    std::vector<int64_t> lengths;
};

// How far a length may be from what was asked: 2 %, at least half a second.
int64_t length_tolerance(int64_t asked);

// What is wrong with the output at path for a job that expects that, as a
// sentence for the user ("the output lasts 106.2 s, the source 8.3 s");
// empty when it matches. Reads the whole output once, packets only.
std::string check_output(const char *path, const OutputExpectations &expected);
