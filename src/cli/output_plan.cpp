#include "cli/output_plan.h"

#include "jobs/output_path.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Names taken by others between our look and our claim before we give up
// claiming and leave the name to the conversion.
constexpr int claim_attempts = 100;

// Whether path was free and is now ours. errno tells why not.
bool claim_name(const std::string &path)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    close(file);
    return true;
}

}  // namespace

std::vector<OutputClaim> claim_output_paths(const std::string &folder, const std::vector<std::string> &sources,
                                            const std::string &container)
{
    std::vector<OutputClaim> claims;
    for (const std::string &source : sources) {
        OutputClaim claim{make_output_path(folder, source, container)};
        for (int attempt = 1; attempt < claim_attempts; ++attempt) {
            claim.claimed = claim_name(claim.path);
            if (claim.claimed || errno != EEXIST)
                break;
            claim.path = make_output_path(folder, source, container);
        }
        claims.push_back(claim);
    }
    return claims;
}

bool holds_only_claim(const std::string &path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}

void release_output_claim(const OutputClaim &claim)
{
    if (claim.claimed && holds_only_claim(claim.path))
        unlink(claim.path.c_str());
}
