// The files inside a folder that the user adds as a whole: every file below
// it, in name order, for the source list or quorvane-convert. Plain C++
// without Qt; a scan may run on any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One file found in an added folder.
struct FoundFile {
    std::string path;  // the folder as given, then the names down to the file; links kept as links
    // Where its output goes under the output folder: the added folder's own
    // name and the folders between it and the file ("Album/CD1" for
    // Album/CD1/01.flac).
    std::string sub_folder;
};

// Whether name a comes before name b in the order a file manager lists
// them: runs of digits by their value ("2" before "10"), letters without
// regard to case, and byte order where that leaves a tie.
bool comes_before_by_name(const std::string &a, const std::string &b);

// Walks folder and everything below it depth first, the entries of each
// folder in name order, and calls found with every regular file; found
// returns false to end the walk early. Names starting with "." (hidden files
// and folders) are passed over. Links are followed, but every folder and
// every file is visited once, by its device and inode, so that a link that
// loops ends and a file linked twice is found once. A folder that cannot be
// read is passed over. Returns the number of folders that could not be read.
int scan_folder(const std::string &folder, const std::function<bool(const FoundFile &file)> &found);

// The files of an added folder that FFmpeg reads, and how many others it held.
struct FolderSources {
    std::vector<FoundFile> media;
    int skipped = 0;  // files FFmpeg cannot open or analyse
    int unreadable_folders = 0;
};

// The one notice after folders have been added: "12 files added", with
// ", 3 skipped (not audio or video)" when files were left out; "no files
// found" when the folders held none.
std::string added_files_notice(int added, int skipped);

// scan_folder with every file probed (probe_source) on the calling thread.
FolderSources media_in_folder(const std::string &folder);
