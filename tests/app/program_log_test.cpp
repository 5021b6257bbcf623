// The program log of a run: its lines, its replacement at every start, and a
// run where it cannot or must not be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/program_log.h"
#include "temporary_folder.h"

namespace fs = std::filesystem;

namespace {

const char whole_run[] = "Start the program...\nExit the program...\n";

std::string read_file(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void write_file(const fs::path &path, const std::string &contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

// A fresh folder made the working directory for one test, removed after it.
class InWorkingFolder : public testing::Test {
protected:
    void TearDown() override
    {
        close_program_log();
        // A test may leave the folder read-only; it goes all the same.
        fs::permissions(folder_, fs::perms::owner_all);
    }

    const TemporaryFolder scratch_;
    const fs::path folder_ = scratch_.path();
    const WorkingFolder working_{folder_};
};

using ProgramLog = InWorkingFolder;

TEST_F(ProgramLog, HoldsTheStartLineWhileTheWindowRunsAndBothLinesAfterIt)
{
    std::string during_run;
    run_with_program_log([&] { during_run = read_file(folder_ / "pm.log"); });
    EXPECT_EQ(during_run, "Start the program...\n") << "the start line waited in a buffer";
    EXPECT_EQ(read_file(folder_ / "pm.log"), whole_run);
}

TEST_F(ProgramLog, IsReplacedAtEveryStart)
{
    write_file("pm.log", "an older and longer log of a run that never ended\n");
    run_with_program_log([] {});
    run_with_program_log([] {});
    EXPECT_EQ(read_file(folder_ / "pm.log"), whole_run);
}

TEST_F(ProgramLog, TakesLinesOnlyWhileOpen)
{
    log_message("before %d\n", 1);
    ASSERT_TRUE(open_program_log());
    log_message("%s %d%%\n", "line", 45);
    close_program_log();
    log_message("after\n");
    EXPECT_EQ(read_file(folder_ / "pm.log"), "line 45%\n");
}

// A pm.log link planted in the working directory, to an existing file or to
// none, must neither empty nor create its target; the program then runs
// without a log.
TEST_F(ProgramLog, PlantedLinkLeavesItsTargetAloneAndTheRunGoesOnWithoutALog)
{
    const fs::path victim = folder_ / "precious.txt";
    write_file(victim, "precious\n");
    for (const fs::path &target : {victim, folder_ / "missing.txt"}) {
        fs::remove("pm.log");
        fs::create_symlink(target, "pm.log");
        bool ran = false;
        run_with_program_log([&] { ran = true; });
        EXPECT_TRUE(ran) << "link to " << target;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("pm.log")));
    }
    EXPECT_EQ(read_file(victim), "precious\n");
    EXPECT_FALSE(fs::exists(folder_ / "missing.txt"));
}

// Root may write into any folder, so the run happens in a child process that
// has given up root when it had it.
TEST_F(ProgramLog, ReadOnlyWorkingDirectoryLeavesTheRunWithoutALog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string folder = folder_.string();
    EXPECT_EXIT(
        {
            const uid_t nobody = 65534;
            if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
                std::_Exit(3);
            if (chdir(folder.c_str()) != 0)
                std::_Exit(4);
            bool ran = false;
            run_with_program_log([&] { ran = true; });
            struct stat status;
            const bool log_exists = lstat("pm.log", &status) == 0;
            std::fprintf(stderr, "ran=%d log=%d\n", ran, log_exists);
            std::_Exit(ran && !log_exists ? 0 : 1);
        },
        testing::ExitedWithCode(0), "ran=1 log=0");
}

}  // namespace
