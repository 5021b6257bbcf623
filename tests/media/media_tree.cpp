/*
 * Copies ready-made clips into the album tree: names ending in .flac get the FLAC clip and all
 * others the WAV clip, each parent folder made before its copy.
 */
#include "media_tree.h"

#include <filesystem>
#include <fstream>

#include "test_media.h"

namespace fs = std::filesystem;

std::string make_album_tree(const std::string &folder)
{
    const fs::path top = fs::path(folder) / "Album";
    const auto copy = [&folder](const std::string &clip, const std::string &name) {
        const fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(clip, path);
    };
    for (const std::string &name : album_media_files)
        copy(name.ends_with(".flac") ? clip_flac() : clip_wav_pcm(), name);
    copy(clip_wav_pcm(), "Album/.hidden/secret.wav");
    copy(clip_wav_pcm(), "Album/.cover.wav");
    for (const std::string &name : album_other_files)
        std::ofstream(fs::path(folder) / name) << "Track list\n";
    // The target ".." is taken from CD2, so CD2/loop leads back to Album.
    fs::create_directory_symlink("..", top / "CD2" / "loop");
    return top.string();
}
