// Richer test media for opening inputs and outputs: a clip made by
// make_clip, copied packet for packet into a new file that also gets what
// make_clip cannot give: dispositions, stream tags, display matrices, a text
// subtitle stream, attachments (cover art among them), chapters and programs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "test_media.h"

// What one stream of the source clip gets in the copy.
struct StreamExtras {
    int disposition = 0;  // AV_DISPOSITION_* flags, replacing the source's
    std::map<std::string, std::string> metadata{};
    double rotation = 0;  // degrees counter-clockwise; 0: no display matrix
    double delay = 0;     // seconds added to the time stamps of every packet
    // After every n-th packet, empty_packets more of no bytes with the same
    // time stamps, as some Ogg writers leave between real ones. 0: none.
    int empty_packet_every = 0;
    int empty_packets = 1;
};

// A file carried in the container (Matroska only). An image attachment is
// read back by FFmpeg as a video stream holding an attached picture.
struct AttachmentRecipe {
    std::string file_name{};  // its "filename" tag
    std::string mime_type{};
    std::string data{};
};

struct ChapterRecipe {
    double start = 0;  // seconds
    double end = 0;
    std::string title{};
};

struct RichClipRecipe {
    // As ClipRecipe::file_name: the extension picks the container unless
    // format is set, and the file made carries a fingerprint of the recipe.
    std::string file_name{};
    std::string format{};
    ClipRecipe source{};                 // the audio and video streams, in this order
    std::vector<StreamExtras> extras{};  // by source stream index; missing ones get none
    // A PNG, JPEG or BMP picture carried as cover art: a video stream marked as an
    // attached picture, right after the source's streams (MP3 and MP4 take
    // one). Empty: none.
    std::string cover{};
    // Cues of a SubRip subtitle stream added after the source's streams,
    // one every 200 ms from 0, each shown for 150 ms. Empty: no subtitles.
    std::vector<std::string> subtitles{};
    std::vector<AttachmentRecipe> attachments{};
    std::vector<ChapterRecipe> chapters{};
    // Stream indexes of each program, whose ids count from 1 and whose
    // "service_name" is "Program <id>". Empty: none.
    std::vector<std::vector<int>> programs{};
    std::map<std::string, std::string> metadata{};
    std::map<std::string, std::string> format_options{};  // muxer options
};

// Returns the path of the clip recipe describes, making it first when it is not
// on disk yet; throws std::runtime_error as make_clip does.
std::string make_rich_clip(const RichClipRecipe &recipe);

// A 16x16 PNG picture.
std::string tiny_png();
// A 16x16 JPEG picture.
std::string tiny_jpeg();
// A 16x16 BMP picture.
std::string tiny_bmp();

// Ready-made rich clips.
// Matroska, 0.4 s, no stream marked default unless default_stream names one:
// #0 MPEG-4 video 1280x720, #1 MPEG-4 video 640x360, #2 AAC stereo,
// #3 AAC 5.1.
std::string clip_for_stream_scores(int default_stream = -1);
// Matroska, 1 s: #0 MPEG-4 video 320x240, #1 AAC stereo (tags language
// "eng" and encoder "Test encoder"),
// #2 SubRip subtitles, #3 cover art (a PNG attached picture, "cover.png"),
// #4 an attachment "notes.ttf" (font, 32 bytes); chapters 0-0.3 "Opening",
// 0.3-0.7 "Middle", 0.7-1.0 "End"; tags title "Rich clip" and creation_time.
// #0 and #1 are marked default.
std::string clip_with_extras();
// MP4, 1 s: H.264 video 320x240 whose display matrix turns it by 90 degrees
// clockwise (as a "rotate" tag of 90 would).
std::string clip_rotated();
// MPEG-TS, 1 s: #0 MPEG-2 video, #1 MP2 stereo, #2 MP2 mono; program 1
// carries #0 and #1, program 2 carries #2.
std::string clip_with_programs();
// Ogg, 2 s: #0 Theora 320x240, #1 Vorbis stereo with 15 packets of no bytes
// after every real one. Read back, the audio's packets start about 5 s
// before the stream and fall back at every page, as in real files of the kind.
std::string clip_with_empty_audio_packets();
// MP3, 1 s, stereo, with a 16x16 PNG cover as #1, an attached picture.
std::string clip_mp3_with_cover();
// MP4, 2 s: #0 H.264 320x240 from 0, #1 AAC stereo whose first packet
// reads back 40 to 100 ms later, as in many phone recordings.
std::string clip_with_late_audio();
// MP3, 1 s, stereo, with album_track_tags() as ID3 tags, the picture
// cover (PNG, JPEG or BMP) as #1, and chapters 0-0.5 "Verse" and 0.5-1.0
// "Chorus". The source of it, without tags, cover or chapters, is
// make_clip's "album-track-source.mp3" with one stream of libmp3lame.
std::string clip_tagged_album_track(const std::string &cover = tiny_jpeg());
const std::map<std::string, std::string> &album_track_tags();
// QuickTime, 0.4 s: #0 H.264 320x240 whose display matrix turns it upright
// to 240x320, #1 AAC stereo, #2 a 16x16 JPEG cover; album_track_tags() with
// a creation time and a location as a phone writes them; chapters 0-0.2
// "Arrival" and 0.2-0.4 "Departure".
std::string clip_tagged_phone_video();
