/*
 * Each shared clip is a ClipRecipe handed to make_clip, naming its file, its streams' encoders and
 * only the sizes, rates or channel counts that differ from the recipe's defaults.
 */
#include "test_media.h"

std::string clip_mp4_h264_aac()
{
    // The one clip here set to last 2.0 seconds.
    return make_clip(ClipRecipe{
        .file_name = "h264_aac.mp4",
        .duration = 2.0,
        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}},
    });
}

std::string clip_mkv_mpeg4_vorbis()
{
    return make_clip(ClipRecipe{
        .file_name = "mpeg4_vorbis.mkv",
        .streams = {VideoRecipe{.encoder = "mpeg4"}, AudioRecipe{.encoder = "libvorbis"}},
    });
}

std::string clip_mpg_mpeg2_mp2()
{
    // The only recipe here that sets a picture size, 352 by 288.
    return make_clip(ClipRecipe{
        .file_name = "mpeg2_mp2.mpg",
        .streams = {VideoRecipe{.encoder = "mpeg2video", .width = 352, .height = 288},
                    AudioRecipe{.encoder = "mp2", .sample_rate = 48000}},
    });
}

std::string clip_avi_mpeg4()
{
    return make_clip(ClipRecipe{
        .file_name = "mpeg4.avi",
        .streams = {VideoRecipe{.encoder = "mpeg4"}},
    });
}

std::string clip_wav_pcm()
{
    return make_clip(ClipRecipe{
        .file_name = "pcm_s16le.wav",
        .streams = {AudioRecipe{.encoder = "pcm_s16le"}},
    });
}

std::string clip_flac()
{
    // The only recipe here that names a sample format, s16.
    return make_clip(ClipRecipe{
        .file_name = "tone.flac",
        .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}},
    });
}

std::string clip_mp3()
{
    return make_clip(ClipRecipe{
        .file_name = "tone.mp3",
        .streams = {AudioRecipe{.encoder = "libmp3lame"}},
    });
}

std::string clip_ac3_surround()
{
    // Six channels at 48000 Hz, the only surround clip here.
    return make_clip(ClipRecipe{
        .file_name = "surround.ac3",
        .streams = {AudioRecipe{.encoder = "ac3", .sample_rate = 48000, .channels = 6}},
    });
}
