// The output names of a batch, claimed before any file converts, and given
// back only while they hold nothing but the claim.
#include "cli/output_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temporary_folder.h"

namespace fs = std::filesystem;

namespace {

// symlink_status does not follow links, so a link to an empty file does not count. The error_code
// overloads turn a missing path into false instead of an exception.
bool is_empty_file(const std::string &path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && fs::file_size(path, error) == 0;
}

TEST(OutputPlan, ClaimsADifferentFreeNameForEverySourceAndTouchesNothingElse)
{
    const TemporaryFolder folder;
    // A file already in the folder must be neither claimed nor changed.
    folder.write("clip.mp3", "someone's file");
    const std::vector<OutputClaim> claims = claim_output_paths(
        folder.path(), {"/music/clip.wav", "/other/clip.flac", "/music/talk.wav"}, "mp3");

    ASSERT_EQ(claims.size(), 3u);
    // clip.mp3 already exists, so the two sources named clip take clip_0 and clip_1, while talk
    // keeps its plain name.
    const std::string expected[] = {folder.file("clip_0.mp3"), folder.file("clip_1.mp3"), folder.file("talk.mp3")};
    for (size_t i = 0; i < claims.size(); ++i) {
        EXPECT_EQ(claims[i].path, expected[i]);
        EXPECT_TRUE(claims[i].claimed) << claims[i].path;
        // Each claim is an empty regular file created at the chosen path.
        EXPECT_TRUE(is_empty_file(claims[i].path)) << claims[i].path;
    }
    EXPECT_EQ(folder.read("clip.mp3"), "someone's file");
}

TEST(OutputPlan, LeavesANameTheFolderRefusesUnclaimedForItsConversionToReport)
{
    const TemporaryFolder folder;
    const std::string missing = folder.file("missing");
    // Claiming in a folder that does not exist still yields the path, marked unclaimed, and the
    // folder is not created.
    const std::vector<OutputClaim> claims = claim_output_paths(missing, {"clip.wav"}, "mp3");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].path, missing + "/clip.mp3");
    EXPECT_FALSE(claims[0].claimed);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(OutputPlan, HoldsOnlyAClaimWhenEmptyOrAbsent)
{
    const TemporaryFolder folder;
    const std::string empty = folder.write("empty.mp3", "");
    const std::string filled = folder.write("filled.mp3", "ID3");
    fs::create_directory(folder.file("folder.mp3"));
    fs::create_symlink(empty, folder.file("link.mp3"));
    // An absent path or an empty regular file holds only a claim. A file with content, a folder or
    // a link does not.
    const struct {
        std::string path;
        bool only_claim;
    } cases[] = {
        {folder.file("absent.mp3"), true}, {empty, true},
        {filled, false},
        {folder.file("folder.mp3"), false},
        {folder.file("link.mp3"), false},  // a link to an empty file is no claim of ours
    };
    for (const auto &c : cases)
        EXPECT_EQ(holds_only_claim(c.path), c.only_claim) << c.path;
}

TEST(OutputPlan, ReleasesOnlyItsOwnClaimsThatStillHoldNothing)
{
    const TemporaryFolder folder;
    const std::vector<OutputClaim> claims = claim_output_paths(folder.path(), {"a.wav", "b.wav"}, "mp3");
    ASSERT_EQ(claims.size(), 2u);
    // b.mp3 now has content, as if its conversion had finished, so releasing its claim must keep
    // it.
    folder.write("b.mp3", "finished");
    const std::string theirs = folder.write("theirs.mp3", "");

    for (const OutputClaim &claim : claims)
        release_output_claim(claim);
    // An empty file that was never marked claimed must stay, even though it holds nothing.
    release_output_claim({theirs, false});

    EXPECT_FALSE(fs::exists(claims[0].path)) << "the empty claim stayed";
    EXPECT_EQ(folder.read("b.mp3"), "finished");
    EXPECT_TRUE(fs::exists(theirs)) << "a file that was never claimed went";
}

}  // namespace
