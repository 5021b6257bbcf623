/*
 * Lists every regular file below an added folder, depth first and in file-manager name order,
 * handing each to a callback with its sub-folder path. scan_folder strips trailing slashes and
 * takes the folder's own name as the first sub-folder step, then FolderWalk recurses. While it
 * walks, FolderWalk keeps a set of device and inode pairs and a count of unreadable folders.
 * media_in_folder probes each found file and sorts it into media or skipped.
 */
#include "jobs/folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "jobs/source_files.h"

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// Closes the directory when read_names returns, on every path out of it.
struct DirectoryCloser {
    void operator()(DIR *directory) const { closedir(directory); }
};
using DirectoryOwner = std::unique_ptr<DIR, DirectoryCloser>;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at a[i] and b[j] by their value and
// moves past them. Returns <0, 0 or >0.
int compare_numbers(const std::string &a, size_t &i, const std::string &b, size_t &j)
{
    // Leading zeros are passed over, so "007" and "7" compare as the same value.
    while (i < a.size() && a[i] == '0')
        ++i;
    while (j < b.size() && b[j] == '0')
        ++j;
    const size_t a_start = i, b_start = j;
    while (i < a.size() && is_digit(a[i]))
        ++i;
    while (j < b.size() && is_digit(b[j]))
        ++j;
    const size_t a_length = i - a_start, b_length = j - b_start;
    // Once the zeros are gone, the longer run is the larger number: "10" (2 digits) comes after
    // "9" (1 digit). Runs of equal length compare digit by digit as text, which is their value
    // order.
    if (a_length != b_length)
        return a_length < b_length ? -1 : 1;
    return a.compare(a_start, a_length, b, b_start, b_length);
}

int natural_compare(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const int order = compare_numbers(a, i, b, j);
            if (order != 0)
                return order;
            // The numbers are equal and i and j already stand past both runs, so comparing goes on
            // from there.
            continue;
        }
        // The cast keeps bytes above 127 non-negative, as tolower requires.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name ran out first: it is a prefix in this order and comes first, "track" before
    // "track2".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

// The walk of one added folder.
class FolderWalk {
public:
    explicit FolderWalk(const std::function<bool(const FoundFile &file)> &found) : found_(found) {}

    // Returns false once found has asked to end the walk.
    bool walk(const std::string &folder, const std::string &sub_folder)
    {
        struct stat status;
        // Visiting a folder only once ends link loops; a folder seen before, or a path that is no
        // folder, is passed over and the walk goes on.
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !first_visit(status))
            return true;
        std::vector<std::string> names;
        if (!read_names(folder, names)) {
            ++unreadable_folders_;
            return true;
        }
        // Files are therefore reported in the same order as the list the user sees.
        std::sort(names.begin(), names.end(), comes_before_by_name);
        for (const std::string &name : names) {
            // At the root this avoids a double slash, giving "/name".
            const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
            // stat follows links, so a link to a folder is walked into and a link to a file is
            // found under the link's path.
            if (stat(path.c_str(), &status) != 0)
                continue;  // a dangling link, or gone meanwhile
            if (S_ISDIR(status.st_mode)) {
                // sub_folder grows by one step per level: "Album", then "Album/CD1".
                if (!walk(path, sub_folder.empty() ? name : sub_folder + "/" + name))
                    return false;
            } else if (S_ISREG(status.st_mode) && first_visit(status)) {
                if (!found_({path, sub_folder}))
                    return false;
            }
        }
        return true;
    }

    int unreadable_folders() const { return unreadable_folders_; }

private:
    bool first_visit(const struct stat &status)
    {
        // insert's second is false when this device and inode pair was already in the set.
        return visited_.insert({status.st_dev, status.st_ino}).second;
    }

    // The names in folder but the hidden ones and "." and "..".
    static bool read_names(const std::string &folder, std::vector<std::string> &names)
    {
        const DirectoryOwner directory(opendir(folder.c_str()));
        if (!directory)
            return false;
        while (const dirent *entry = readdir(directory.get())) {
            // One test passes over ".", ".." and every hidden name.
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        return true;
    }

    // Held by reference, so the callback must outlive the walk; scan_folder keeps it for the whole
    // call.
    const std::function<bool(const FoundFile &file)> &found_;
    std::set<FileIdentity> visited_;
    int unreadable_folders_ = 0;
};

// The folder as given without the slashes that end it ("/" stays "/").
std::string without_trailing_slashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The added folder's own name, the first step of its files' sub-folders:
// "Album" for "Album/", "music/Album" or "." inside Album. Empty for the
// root of the file system.
std::string own_name(const std::string &folder)
{
    std::error_code error;
    // For "music/Album/", the normalized path ends in a slash and has no filename; its parent then
    // gives "Album". The root keeps an empty filename.
    std::filesystem::path path = std::filesystem::absolute(folder, error).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path.filename().string();
}

}  // namespace

bool comes_before_by_name(const std::string &a, const std::string &b)
{
    const int order = natural_compare(a, b);
    // Names that tie ("File" and "file", "07" and "7") fall back to byte order, so no two
    // different names compare equal.
    return order != 0 ? order < 0 : a < b;
}

int scan_folder(const std::string &folder, const std::function<bool(const FoundFile &file)> &found)
{
    FolderWalk walk(found);
    // An early end is not reported; the result is only the count of unreadable folders.
    walk.walk(without_trailing_slashes(folder), own_name(folder));
    return walk.unreadable_folders();
}

FolderSources media_in_folder(const std::string &folder)
{
    FolderSources sources;
    sources.unreadable_folders = scan_folder(folder, [&sources](const FoundFile &file) {
        if (is_supported_media(probe_source(file.path)))
            sources.media.push_back(file);
        else
            ++sources.skipped;
        // Never ends the walk early: every file of the folder gets probed.
        return true;
    });
    return sources;
}

std::string added_files_notice(int added, int skipped)
{
    if (added == 0 && skipped == 0)
        return "no files found";
    std::string notice = std::to_string(added) + (added == 1 ? " file added" : " files added");
    if (skipped > 0)
        notice += ", " + std::to_string(skipped) + " skipped (not audio or video)";
    return notice;
}
