// Output names claimed as each file starts, the hidden part file beside the
// output, and the rename that makes the output appear only when complete.
#include "jobs/output_claim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "temporary_folder.h"

namespace fs = std::filesystem;

namespace {

bool is_empty_file(const std::string &path)
{
    std::error_code error;
    // symlink_status makes a link to an empty file count as not empty, and the error_code
    // overloads give false for a missing path instead of throwing.
    return fs::is_regular_file(fs::symlink_status(path, error)) && fs::file_size(path, error) == 0;
}

TEST(OutputClaim, ClaimsADifferentFreeNameForEverySourceAndTouchesNothingElse)
{
    const TemporaryFolder folder;
    folder.write("clip.mp3", "someone's file");
    std::vector<OutputClaim> claims;
    for (const char *source : {"/music/clip.wav", "/other/clip.flac", "/music/talk.wav"})
        claims.push_back(claim_output_path(folder.path(), source, "mp3"));

    const std::string expected[] = {folder.file("clip_0.mp3"), folder.file("clip_1.mp3"), folder.file("talk.mp3")};
    for (size_t i = 0; i < claims.size(); ++i) {
        EXPECT_EQ(claims[i].path, expected[i]);
        EXPECT_TRUE(claims[i].claimed) << claims[i].path;
        EXPECT_EQ(claims[i].error, "") << claims[i].path;
        // Each claim is an empty file created at its path.
        EXPECT_TRUE(is_empty_file(claims[i].path)) << claims[i].path;
    }
    // The file that held the plain name is left untouched.
    EXPECT_EQ(folder.read("clip.mp3"), "someone's file");
}

TEST(OutputClaim, SaysWhyTheFolderRefusesTheName)
{
    const TemporaryFolder folder;
    const std::string missing = folder.file("missing");
    // The path is still worked out when its folder does not exist.
    const OutputClaim claim = claim_output_path(missing, "clip.wav", "mp3");
    EXPECT_EQ(claim.path, missing + "/clip.mp3");
    EXPECT_FALSE(claim.claimed);
    // The error names the path and adds the system's reason.
    EXPECT_EQ(claim.error, "cannot create " + missing + "/clip.mp3: No such file or directory");
    // Claiming creates no folder.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(OutputClaim, SkipsATakenNameInsteadOfNumberingIt)
{
    const TemporaryFolder folder;
    folder.write("clip.mp3", "converted before");
    // With TakenName::skip a taken name gives skipped and no claim; no numbered name is tried.
    const OutputClaim taken = claim_output_path(folder.path(), "/music/clip.wav", "mp3", TakenName::skip);
    EXPECT_TRUE(taken.skipped);
    EXPECT_FALSE(taken.claimed);
    EXPECT_EQ(taken.path, folder.file("clip.mp3"));
    EXPECT_EQ(folder.read("clip.mp3"), "converted before");
    EXPECT_FALSE(fs::exists(folder.file("clip_0.mp3")));

    const OutputClaim free = claim_output_path(folder.path(), "/music/talk.wav", "mp3", TakenName::skip);
    EXPECT_FALSE(free.skipped);
    EXPECT_TRUE(free.claimed);
    EXPECT_TRUE(is_empty_file(folder.file("talk.mp3")));
}

// No output replaces its source: not beside it in the same format, not
// through a link to its folder, whatever a taken name does.
TEST(OutputClaim, RefusesTheSourceItselfAsOutput)
{
    const TemporaryFolder folder;
    const std::string source = folder.write("music/song.mp3", "the only copy");
    fs::create_directory_symlink("music", folder.file("link"));
    const struct {
        std::string folder;
        std::string source;
    } cases[] = {
        {folder.file("music"), source},
        {folder.file("music/"), folder.file("music/../music/song.mp3")},
        {folder.file("link"), source},
        {folder.file("music"), folder.file("link/song.mp3")},
    };
    for (const auto &c : cases) {
        // Neither way of treating a taken name changes the refusal.
        for (const TakenName taken : {TakenName::add_number, TakenName::skip}) {
            const OutputClaim claim = claim_output_path(c.folder, c.source, "mp3", taken);
            EXPECT_FALSE(claim.claimed) << c.folder << " " << c.source;
            EXPECT_FALSE(claim.skipped) << c.folder << " " << c.source;
            // A refused claim is neither claimed nor skipped and carries replaces_source_reason.
            EXPECT_EQ(claim.error, replaces_source_reason) << c.folder << " " << c.source;
        }
    }
    EXPECT_EQ(folder.read("music/song.mp3"), "the only copy");
    // No claim file or numbered name was left beside the source.
    EXPECT_THAT(files_below(folder.file("music")), testing::ElementsAre("song.mp3"));
    // Another format beside it is no replacement.
    EXPECT_TRUE(claim_output_path(folder.file("music"), source, "ogg").claimed);
}

TEST(OutputClaim, HoldsOnlyAClaimWhenEmptyOrAbsent)
{
    const TemporaryFolder folder;
    const std::string empty = folder.write("empty.mp3", "");
    const std::string filled = folder.write("filled.mp3", "ID3");
    fs::create_directory(folder.file("folder.mp3"));
    fs::create_symlink(empty, folder.file("link.mp3"));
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

TEST(OutputClaim, ReleasesOnlyItsOwnClaimsThatStillHoldNothing)
{
    const TemporaryFolder folder;
    const OutputClaim a = claim_output_path(folder.path(), "a.wav", "mp3");
    const OutputClaim b = claim_output_path(folder.path(), "b.wav", "mp3");
    folder.write("b.mp3", "finished");
    const std::string theirs = folder.write("theirs.mp3", "");

    release_output_claim(a);
    release_output_claim(b);
    // Built by hand rather than returned by claim_output_path, so its path stays even though it is
    // empty.
    release_output_claim({theirs, false, {}, false});

    // a still held nothing, so its claim is removed; b now holds content and stays.
    EXPECT_FALSE(fs::exists(a.path)) << "the empty claim stayed";
    EXPECT_EQ(folder.read("b.mp3"), "finished");
    EXPECT_TRUE(fs::exists(theirs)) << "a file that was never claimed went";
}

TEST(UnfinishedOutput, IsAHiddenFileBesideTheOutputWithItsExtension)
{
    const struct {
        const char *output;
        pid_t writer;
        const char *expected;
    } cases[] = {
        {"/out/clip.mp3", 123, "/out/.clip.part-123.mp3"},
        {"/out/movie.part1.mkv", 7, "/out/.movie.part1.part-7.mkv"},
        {"/out/with space.mp4", 42, "/out/.with space.part-42.mp4"},
        {"relative.ogg", 9, ".relative.part-9.ogg"},
    };
    // A relative name gets no folder part.
    for (const auto &c : cases)
        EXPECT_EQ(unfinished_output_path(c.output, c.writer), c.expected);
}

TEST(UnfinishedOutput, TakesTheClaimsPlaceOnlyWhileTheClaimHoldsNothing)
{
    const TemporaryFolder folder;
    const OutputClaim claim = claim_output_path(folder.path(), "clip.wav", "mp3");
    const std::string part = folder.write(".clip.part-1.mp3", "converted");
    // While the claim is still empty, finish_output moves the part file onto it, returns "", and
    // the part file is gone.
    EXPECT_EQ(finish_output(part, claim.path), "");
    EXPECT_EQ(folder.read("clip.mp3"), "converted");
    EXPECT_FALSE(fs::exists(part));

    // Another program wrote into the name meanwhile: its file stays, and so
    // does ours, for the caller to remove.
    const OutputClaim second = claim_output_path(folder.path(), "talk.wav", "mp3");
    folder.write("talk.mp3", "theirs");
    const std::string second_part = folder.write(".talk.part-1.mp3", "ours");
    // The message names the claimed path; neither file is moved or removed.
    EXPECT_EQ(finish_output(second_part, second.path), second.path + " was filled by another program meanwhile; not replaced");
    EXPECT_EQ(folder.read("talk.mp3"), "theirs");
    EXPECT_TRUE(fs::exists(second_part));
}

}  // namespace
