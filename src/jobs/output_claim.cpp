/*
 * Claims an output name by creating an empty file exclusively, refuses a name that is the source
 * itself, and later puts the finished hidden part file over the claim or removes the empty claim.
 * claim_output_path comes first, and finish_output or release_output_claim ends it. Both of these
 * first check with holds_only_claim that the name still holds only an empty file.
 */
#include "jobs/output_claim.h"

#include "jobs/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Names taken by others between our look and our claim before we give up.
constexpr int claim_attempts = 100;

// Whether path was free and is now ours. errno tells why not.
bool claim_name(const std::string &path)
{
    // With O_CREAT, O_EXCL makes the create fail with EEXIST when anything is already at path, so
    // only one process can succeed on a name.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    close(file);
    return true;
}

}  // namespace

bool is_same_file(const std::string &output, const std::string &source)
{
    struct stat output_status, source_status;
    // stat follows links, so a link to the source counts as the source. When either file cannot be
    // looked up, the comparison falls back to absolute, normalised paths.
    if (stat(output.c_str(), &output_status) == 0 && stat(source.c_str(), &source_status) == 0)
        return output_status.st_dev == source_status.st_dev && output_status.st_ino == source_status.st_ino;
    std::error_code error;
    const auto normal = [&error](const std::string &path) {
        return std::filesystem::absolute(path, error).lexically_normal();
    };
    return normal(output) == normal(source);
}

OutputClaim claim_output_path(const std::string &folder, const std::string &source, const std::string &container,
                              TakenName taken)
{
    OutputClaim claim;
    claim.path = first_output_path(folder, source, container);
    if (is_same_file(claim.path, source)) {
        claim.error = replaces_source_reason;
        return claim;
    }
    if (taken == TakenName::add_number)
        claim.path = make_output_path(folder, source, container);
    for (int attempt = 1;; ++attempt) {
        claim.claimed = claim_name(claim.path);
        if (claim.claimed)
            return claim;
        // With skip, a name that was already there and a name taken by another program at the
        // moment of the claim both end as skipped.
        if (errno == EEXIST && taken == TakenName::skip) {
            claim.skipped = true;
            return claim;
        }
        // A failure other than EEXIST, or the hundredth taken name in a row, leaves the loop and
        // reports errno's reason.
        if (errno != EEXIST || attempt == claim_attempts)
            break;
        claim.path = make_output_path(folder, source, container);
    }
    claim.error = "cannot create " + claim.path + ": " + strerror(errno);
    return claim;
}

std::string unfinished_output_path(const std::string &output, pid_t writer)
{
    const std::filesystem::path path(output);
    const std::string name = "." + path.stem().string() + ".part-" + std::to_string(writer) +
                             path.extension().string();
    return (path.parent_path() / name).string();
}

bool holds_only_claim(const std::string &path)
{
    struct stat status;
    // lstat does not follow a link, so a link at path counts as filled. A missing file counts as
    // an empty claim.
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}

std::string finish_output(const std::string &unfinished, const std::string &output)
{
    if (!holds_only_claim(output))
        return output + " was filled by another program meanwhile; not replaced";
    if (rename(unfinished.c_str(), output.c_str()) != 0)
        return "cannot rename " + unfinished + " to " + output + ": " + strerror(errno);
    return {};
}

void release_output_claim(const OutputClaim &claim)
{
    if (claim.claimed && holds_only_claim(claim.path))
        unlink(claim.path.c_str());
}
