// The output names of a whole batch, chosen and claimed before any file
// converts.
#pragma once

#include <string>
#include <vector>

struct OutputClaim {
    std::string path;
    bool claimed = false;  // an empty file of ours holds the name
};

// The output path of each source in folder by the batch's naming rules
// (make_output_path), each name claimed by creating an empty file at it, so
// that neither a later source with the same base name nor another program
// choosing names there, as a second quorvane-convert, takes it. A conversion
// replaces its claim with the finished file; release_output_claim gives back
// the others. A name that cannot be claimed (the folder refuses the file) is
// returned unclaimed, for its conversion to report why.
std::vector<OutputClaim> claim_output_paths(const std::string &folder, const std::vector<std::string> &sources,
                                            const std::string &container);

// Whether path holds nothing but a claim: an empty regular file, or nothing
// at all.
bool holds_only_claim(const std::string &path);

// Removes the empty file that holds claim, unless it was never ours or has
// been filled since.
void release_output_claim(const OutputClaim &claim);
