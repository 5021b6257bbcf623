// The tags a listener reads, by FFmpeg's generic names, which every muxer
// maps to its container's own (ID3 frames, iTunes atoms, Vorbis comments,
// Matroska tags, ASF attributes, RIFF INFO chunks).
#pragma once

extern "C" {
#include <libavutil/dict.h>
}

inline constexpr const char *listener_tags[] = {"title", "artist", "album", "album_artist", "track",
                                                "disc",  "date",   "genre", "comment"};

// Whether tags holds any of them, in any letter case.
inline bool holds_listener_tags(const AVDictionary *tags)
{
    for (const char *key : listener_tags)
        if (av_dict_get(tags, key, nullptr, 0))
            return true;
    return false;
}
