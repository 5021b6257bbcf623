// Where a batch's outputs go and what happens when an output's name is
// taken: the choices of the window and of quorvane-convert's command line,
// handed to every batch.
#pragma once

#include <string>

// When the output's name is taken by a file already there.
enum class TakenName {
    add_number,  // "Add a number": _0, _1, ... is added to the name
    skip,        // "Skip the file": the file is not converted and ends as skipped
};

struct OutputChoices {
    // Each output goes into its source's own folder instead of the output folder.
    bool beside_source = false;
    TakenName taken_name = TakenName::add_number;

    bool operator==(const OutputChoices &) const = default;
};

// The folder source's output goes to: the source's own folder with
// beside_source, else output_folder, followed by sub_folder (the file's
// mirrored place under an added folder, "Album/CD1"; empty for a file added
// on its own).
std::string output_folder_of(const std::string &source, const std::string &output_folder,
                             const std::string &sub_folder, const OutputChoices &choices);

// Creates folder with the parents it lacks. Returns an empty text when it
// exists as a folder afterwards, else why not.
std::string make_output_folder(const std::string &folder);
