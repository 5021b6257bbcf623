// An installation made with cmake --install: the programs find their profile
// files in the share folder, the desktop entry and the metainfo validate,
// the icon comes in every size, and the manual pages and the copyright file
// are where Debian keeps them. Also the README's example of spreading a
// folder over several cores with GNU parallel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert_program.h"
#include "engine_program.h"

#include <filesystem>
#include <string>
#include <vector>

#include "media_probe.h"
#include "test_media.h"

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The reverse-domain name after which the desktop entry, the metainfo file and every icon are
// named, and which the entry's Icon key must give.
const char app_id[] = "org.quorvane.Quorvane";

// Runs command through /bin/sh -c with folder as the working folder, so the command may use
// quoting, variables and assignments placed before the program.
ProgramRun run_shell_in(const std::string &folder, const std::string &command)
{
    return run_program_in(folder, "/bin/sh", {"-c", command});
}

// The width and height a PNG file's header gives, or 0 and 0.
std::pair<unsigned, unsigned> png_size(const std::string &path)
{
    // A PNG begins with one byte and then the letters PNG. The first chunk's width and height
    // follow as 4-byte big-endian numbers at offsets 16 and 20, so fewer than 24 bytes cannot hold
    // them.
    const std::string bytes = file_text(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    // Builds a number from four bytes, most significant first: the bytes 00 00 01 00 give 256.
    auto big_endian = [&](size_t at) {
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {big_endian(16), big_endian(20)};
}

// Installs the build once for the whole suite into a temporary prefix. Every test then reads files
// under that prefix through installed().
class Installation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new TemporaryFolder;
        // The result is kept rather than asserted here, so that each test can fail on its own with
        // cmake's output.
        install_ = run_shell_in(prefix_->path(), "cmake --install '" + std::string(QUORVANE_BUILD_DIR) +
                                                      "' --prefix '" + prefix_->path() + "'");
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }
    // Stops each test before its checks when the shared install failed, printing both of its
    // streams.
    void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

    static std::string installed(const std::string &relative_path) { return prefix_->path() + "/" + relative_path; }

    static TemporaryFolder *prefix_;
    static ProgramRun install_;
};

TemporaryFolder *Installation::prefix_;
ProgramRun Installation::install_;

}  // namespace

TEST_F(Installation, ConvertsWithTheProfilesOfTheShareFolder)
{
    for (const char *program : {"bin/quorvane", "bin/quorvane-convert", "bin/quorvane-engine",
                                "libexec/quorvane/quorvane-worker"})
        EXPECT_TRUE(fs::exists(installed(program))) << program;
    EXPECT_TRUE(fs::exists(installed("share/quorvane/Audio/mp3.ini")));
    EXPECT_TRUE(fs::exists(installed("share/quorvane/Video/mp4.ini")));
    EXPECT_TRUE(fs::exists(installed("share/quorvane/iphone-preset.ini")));
    // bin may hold only regular files and no .ini profile, since profiles belong under
    // share/quorvane.
    for (const auto &entry : fs::directory_iterator(installed("bin")))
        EXPECT_TRUE(fs::is_regular_file(entry.path()) && entry.path().extension() != ".ini")
            << entry.path() << ": only programs go into bin";

    TemporaryFolder work;
    fs::copy_file(clip_wav_pcm(), work.file("tone.wav"));
    // The installed converter must find the Audio mp3 profile in the share folder and write
    // tone.mp3 beside tone.wav.
    const ProgramRun run =
        run_program_in(work.path(), installed("bin/quorvane-convert"), {"-c", "Audio", "-f", "mp3", "tone.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProbedFile mp3 = probe_media(work.file("tone.mp3"));
    ASSERT_EQ(mp3.streams.size(), 1u) << mp3;
    EXPECT_EQ(mp3.streams[0].codec, AV_CODEC_ID_MP3) << mp3;
    EXPECT_NEAR(mp3.streams[0].duration(), 1.0, 0.1) << mp3;

    // Listing the iphone presets of the Device category must mark one preset as (default).
    const ProgramRun presets =
        run_program_in(work.path(), installed("bin/quorvane-convert"), {"-c", "Device", "--list-presets", "iphone"});
    EXPECT_EQ(presets.status, 0) << presets.err;
    EXPECT_THAT(presets.out, HasSubstr("(default)"));
}

TEST_F(Installation, DesktopEntryAndMetainfoValidate)
{
    const std::string desktop_file = installed("share/applications/" + std::string(app_id) + ".desktop");
    const std::string metainfo = installed("share/metainfo/" + std::string(app_id) + ".metainfo.xml");
    ASSERT_TRUE(fs::exists(desktop_file));
    ASSERT_TRUE(fs::exists(metainfo));

    const ProgramRun desktop = run_shell_in(prefix_->path(), "desktop-file-validate '" + desktop_file + "'");
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err << "(scripts/setup installs desktop-file-utils)";
    // A status of 0 alone would let hints through, so the validator must print nothing at all.
    EXPECT_EQ(desktop.out + desktop.err, "") << "no warnings or hints either";

    const ProgramRun appstream = run_shell_in(prefix_->path(), "appstreamcli validate --no-net '" + metainfo + "'");
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err << "(scripts/setup installs appstream)";

    const std::string entry = file_text(desktop_file);
    // The newlines around the match require the whole line, so an Exec line without the %F field
    // fails.
    EXPECT_THAT(entry, HasSubstr("\nExec=quorvane %F\n")) << "Open With hands the files to the program";
    EXPECT_THAT(entry, HasSubstr("\nIcon=" + std::string(app_id) + "\n"));
    EXPECT_THAT(entry, HasSubstr("video/mp4;"));
    EXPECT_THAT(entry, HasSubstr("audio/mpeg;"));
}

TEST_F(Installation, IconComesAsSvgAndInEveryPngSize)
{
    EXPECT_TRUE(fs::exists(installed("share/icons/hicolor/scalable/apps/" + std::string(app_id) + ".svg")));
    // Each size needs a PNG in hicolor/NxN/apps whose header gives exactly N by N. A file without
    // a PNG header yields 0 by 0 and fails.
    for (unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = installed("share/icons/hicolor/" + folder + "/apps/" + app_id + ".png");
        EXPECT_EQ(png_size(png), std::make_pair(size, size)) << png;
    }
}

TEST_F(Installation, ManualPagesAndCopyrightGoWhereDebianWantsThem)
{
    for (const char *program : {"quorvane", "quorvane-convert", "quorvane-engine"}) {
        const std::string page = installed("share/man/man1/" + std::string(program) + ".1.gz");
        // The first two bytes must be the gzip magic number, 1f 8b.
        EXPECT_EQ(file_text(page).substr(0, 2), "\x1f\x8b") << page << " is gzipped";
    }
    EXPECT_EQ(file_text(installed("share/doc/quorvane/copyright")),
              file_text(std::string(QUORVANE_BUILD_DIR) + "/data/copyright"));
}

// The README's "Many machines" example, on this machine's cores; the same
// lines must stand in the README.
TEST(ManyMachinesExample, GnuParallelConvertsAFolderOneProgramPerFile)
{
    // Both lines must appear verbatim in README.md, so a change on either side fails here until
    // the two agree again.
    const std::string local_line = "parallel -j2 quorvane-convert -c Audio -f mp3 -o converted ::: music/*.flac";
    const std::string remote_line = "parallel --sshlogin 2/:,4/alpha,4/beta --workdir . "
                                    "quorvane-convert -c Audio -f mp3 -o converted ::: music/*.flac";
    const std::string readme = file_text(QUORVANE_SOURCE_DIR "/README.md");
    ASSERT_THAT(readme, HasSubstr(local_line));
    ASSERT_THAT(readme, HasSubstr(remote_line));
    // ":" is GNU parallel's name for this machine, which needs no ssh.
    std::string this_machine_line = remote_line;
    // The 18 characters replaced are exactly 2/:,4/alpha,4/beta. That leaves --sshlogin 2/:, so
    // the remote form runs two jobs on this machine alone.
    this_machine_line.replace(this_machine_line.find("2/:,4/alpha,4/beta"), 18, "2/:");

    for (const std::string &line : {local_line, this_machine_line}) {
        SCOPED_TRACE(line);
        TemporaryFolder folder;
        fs::create_directories(folder.file("music"));
        fs::create_directories(folder.file("converted"));
        for (const char *name : {"one", "two", "three", "four"})
            fs::copy_file(clip_flac(), folder.file("music/") + name + ".flac");
        const ProgramRun run =
            run_shell_in(folder.path(), "PATH='" + std::string(QUORVANE_BIN_DIR) + "':\"$PATH\" " + line);
        ASSERT_EQ(run.status, 0) << run.out << run.err << "(scripts/setup installs parallel)";
        // Each of the four FLAC copies must become its own mp3 in the converted folder.
        for (const char *name : {"one", "two", "three", "four"}) {
            const ProbedFile mp3 = probe_media(folder.file("converted/") + name + ".mp3");
            ASSERT_EQ(mp3.streams.size(), 1u) << name << ": " << mp3;
            EXPECT_EQ(mp3.streams[0].codec, AV_CODEC_ID_MP3) << name << ": " << mp3;
        }
    }
}
