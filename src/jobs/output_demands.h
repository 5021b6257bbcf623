// What an output format asks of its video beyond its preset, by the device
// or site behind it.
#pragma once

struct OutputDemands {
    // A device or a site plays the output: 8-bit 4:2:0 video, and H.264 of
    // a profile it takes at the level the picture needs.
    bool playable_by_device = false;
    const char *h264_profile = nullptr;  // libx264's name; null: the encoder's choice
};

// The demands of the format of that key (as the format tables give it);
// none for a generic format, an unknown key or an empty one.
OutputDemands output_demands(const char *format_key);

// The H.264 level (as libx264's level number, 31 for 3.1) that a picture of
// width x height at frames_per_second needs: the smallest whose frame size
// and macroblock rate hold it.
int h264_level(int width, int height, double frames_per_second);
