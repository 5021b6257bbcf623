// Outputs that appear only when complete. A file's output name is claimed
// atomically, with an empty file, when its conversion starts; the conversion
// writes a hidden part file beside it and renames that over the claim only
// once it has succeeded. A file that fails or is stopped leaves neither
// behind. Every front end converts through these.
#pragma once

#include <sys/types.h>

#include <string>

#include "jobs/output_choices.h"

inline constexpr const char *replaces_source_reason = "the output would replace its source file";

struct OutputClaim {
    std::string path;
    bool claimed = false;  // an empty file of ours holds the name
    std::string error;     // why the name could not be claimed
    bool skipped = false;  // the name was taken and taken names are skipped; path names it
};

// The output path of source in folder by the batch's naming rules
// (make_output_path), claimed by creating an empty file at it that no other
// process can have created at the same moment (O_EXCL), so that neither a
// later source with the same base name nor another program choosing names
// there, as a second quorvane-convert, takes it. When the folder refuses the
// file, the claim is returned unclaimed with the reason.
//
// Whatever taken says, an output whose first name (folder/base.container)
// is the source file itself is refused with replaces_source_reason. With
// TakenName::skip a first name that is taken, now or by another program at
// the moment of the claim, is not numbered: the claim comes back skipped.
OutputClaim claim_output_path(const std::string &folder, const std::string &source, const std::string &container,
                              TakenName taken = TakenName::add_number);

// Whether output names the file source: the same device and inode when both
// exist, else the same absolute path once "." and ".." are resolved.
bool is_same_file(const std::string &output, const std::string &source);

// The hidden file the process writer writes until its conversion is
// complete: ".<name>.part-<writer>.<extension>" beside output, with output's
// extension, which chooses the container.
std::string unfinished_output_path(const std::string &output, pid_t writer);

// Whether path holds nothing but a claim: an empty regular file, or nothing
// at all.
bool holds_only_claim(const std::string &path);

// Puts the finished file unfinished in the place of the claim at output.
// Returns an empty text when it did, else why not: the claim has been filled
// by another program meanwhile, or the rename failed.
std::string finish_output(const std::string &unfinished, const std::string &output);

// Removes the empty file that holds claim, unless it was never ours or has
// been filled since.
void release_output_claim(const OutputClaim &claim);
