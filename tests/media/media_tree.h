// A folder of media as users add it whole: nested folders, two files of the
// same name in two sub-folders, a hidden folder and a hidden file, a text
// file among the media, and a link that loops back to the top.
#pragma once

#include <string>
#include <vector>

// The media files of the tree below its top folder "Album", in the order a
// scan finds them; each is a one-second clip.
inline const std::vector<std::string> album_media_files = {
    "Album/2.wav", "Album/10.wav", "Album/CD1/01.wav", "Album/CD2/01.wav", "Album/CD2/Bonus/02.flac",
};

// The files a scan finds that are no media.
inline const std::vector<std::string> album_other_files = {"Album/CD1/notes.txt"};

// Makes the tree as folder/Album (its media, album_other_files, and
// Album/.hidden/secret.wav, Album/.cover.wav, and the link
// Album/CD2/loop pointing to Album) and returns the path of Album.
std::string make_album_tree(const std::string &folder);
