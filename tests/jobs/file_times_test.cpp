/*
 * Tests copy_modification_time: the output takes the source's modification time to the nanosecond,
 * and a missing source or output gives ENOENT and leaves the other file's time as it was.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "jobs/file_times.h"
#include "test_media.h"

namespace {

timespec modified(const std::string &path)
{
    // Zero-initialised, so a path that stat cannot read yields a time of zero.
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mtim;
}

}  // namespace

TEST(CopyModificationTime, TheOutputTakesTheSourcesTime)
{
    const std::string source = media_dir() + "/dated-source.txt";
    const std::string output = media_dir() + "/dated-output.txt";
    std::ofstream(source) << "recorded";
    std::ofstream(output) << "converted";
    // 5 June 2021, 14:03:02.25 UTC.
    const timespec recorded[2] = {{0, UTIME_OMIT}, {1622901782, 250000000}};
    // UTIME_OMIT in the first slot leaves the access time alone, so only the modification time is
    // set.
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), recorded, 0), 0);

    ASSERT_EQ(copy_modification_time(source.c_str(), output.c_str()), 0);
    EXPECT_EQ(modified(output).tv_sec, 1622901782);
    EXPECT_EQ(modified(output).tv_nsec, 250000000);
}

TEST(CopyModificationTime, AMissingFileChangesNothing)
{
    const std::string output = media_dir() + "/undated-output.txt";
    std::ofstream(output) << "converted";
    const timespec before = modified(output);
    // Both argument positions are tried with a missing path.
    EXPECT_EQ(copy_modification_time("/nonexistent/source.mp4", output.c_str()), ENOENT);
    EXPECT_EQ(modified(output).tv_sec, before.tv_sec);
    EXPECT_EQ(modified(output).tv_nsec, before.tv_nsec);
    EXPECT_EQ(copy_modification_time(output.c_str(), "/nonexistent/output.mp4"), ENOENT);
}
