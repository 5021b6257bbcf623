// Test media made by our own hand: short clips of a moving colour-bar
// pattern and sine tones, encoded and muxed with the FFmpeg libraries into
// QUORVANE_TEST_MEDIA_DIR when a test first asks for them. Nothing here is
// shipped; the tests use it instead of sample files kept in the repository.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// One video stream: the pattern is vertical colour bars scrolling to the left
// with a grey square moving across them, so every frame differs.
struct VideoRecipe {
    std::string encoder{};  // libavcodec encoder name, e.g. "libx264"
    int width = 320;
    int height = 240;
    int frame_rate_num = 25;
    int frame_rate_den = 1;
    std::string pixel_format{};  // FFmpeg's name; empty: the encoder's first
    int keyframe_interval = 12;  // in frames, so that cuts find keyframes
    int64_t bit_rate = 0;        // 0: the encoder's default
    std::map<std::string, std::string> options{};  // encoder options; one it does not take is an error
};

// One audio stream: channel c carries a sine of (c + 1) x frequency at half
// of full scale, so that a swapped or dropped channel shows.
struct AudioRecipe {
    std::string encoder{};  // libavcodec encoder name, e.g. "aac"
    int sample_rate = 44100;
    int channels = 2;           // laid out as FFmpeg's default layout for the count
    std::string sample_format{};  // FFmpeg's name; empty: the encoder's first
    double frequency = 440.0;
    int64_t bit_rate = 0;  // 0: the encoder's default
    std::map<std::string, std::string> options{};  // encoder options; one it does not take is an error
};

using StreamRecipe = std::variant<VideoRecipe, AudioRecipe>;

// A clip to make. Two recipes that differ in any field make two files, so a
// name may be reused freely; a clip already on disk is never made again.
// Every member of these records has an initializer, so that designated
// initializers may leave any of them out under -Wextra.
struct ClipRecipe {
    // Name in the media folder, without directories. Its extension picks the
    // container unless format is set. The file made is named
    // "<stem>-<fingerprint of the recipe><extension>".
    std::string file_name{};
    std::string format{};  // muxer short name, e.g. "mpegts"; empty: by extension
    double duration = 1.0;  // seconds, which each stream rounds to whole frames
    std::vector<StreamRecipe> streams{};  // in the file's stream order
    std::map<std::string, std::string> metadata{};        // container tags
    std::map<std::string, std::string> format_options{};  // muxer options; one it does not take is an error
};

// The folder the clips go to, created when missing.
std::string media_dir();

// Returns the path of the clip that recipe describes, making it first when it
// is not on disk yet. The file appears under its name only once complete, so
// concurrent tests, in threads or processes, may ask for the same clip.
// Throws std::runtime_error, with FFmpeg's text where it has one, when the
// recipe is invalid or an FFmpeg call fails; no partial file is left behind.
std::string make_clip(const ClipRecipe &recipe);

// Ready-made clips. Each reads back as long as said to within one frame of
// its stream with the longest frames (MP3: two, for its container counts the
// encoder's delay too).
// 2 s: H.264 320x240 25 fps yuv420p, then AAC 44.1 kHz stereo, in MP4.
std::string clip_mp4_h264_aac();
// 1 s: MPEG-4 video (mpeg4) 320x240 25 fps, then Vorbis 44.1 kHz stereo, in Matroska.
std::string clip_mkv_mpeg4_vorbis();
// 1 s: MPEG-2 video 352x288 25 fps, then MP2 48 kHz stereo, in an MPEG program stream.
std::string clip_mpg_mpeg2_mp2();
// 1 s: MPEG-4 video (mpeg4) 320x240 25 fps alone, in AVI.
std::string clip_avi_mpeg4();
// 1 s: PCM signed 16-bit little-endian 44.1 kHz stereo, in WAV.
std::string clip_wav_pcm();
// 1 s: FLAC 44.1 kHz stereo, 16-bit.
std::string clip_flac();
// 1 s: MP3 (libmp3lame) 44.1 kHz stereo.
std::string clip_mp3();
// 1 s: AC-3 48 kHz 5.1, raw.
std::string clip_ac3_surround();

// Writes a few kilobytes of plain text, which no demuxer takes for media,
// under file_name in the media folder and returns its path.
std::string write_garbage_file(const std::string &file_name = "garbage.mp4");
