// quorvane-convert from a shell: folders converted several files at once,
// output names, the printed engine command lines, the format list, bad
// input, failing files, interrupts and the progress shown on a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert_program.h"
#include "engine_program.h"

#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "test_media.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Copies clip into folder under name (creating the folders on the way).
std::string copy_clip(const TemporaryFolder &folder, const std::string &clip, const std::string &name)
{
    // overwrite_existing lets a test copy a clip onto a name that already exists without failing.
    const fs::path target = fs::path(folder.path()) / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(clip, target, fs::copy_options::overwrite_existing);
    return target.string();
}

// A last line with no newline is still taken, and a trailing newline adds no empty line: "a\nb\n"
// gives {"a", "b"}.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A 5-minute tone, long enough to be interrupted while it converts to MP3.
std::string long_flac_clip()
{
    // 300 seconds, so every conversion is still running when the interrupt comes.
    return make_clip({.file_name = "long-tone.flac",
                      .duration = 300.0,
                      .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
}

// The hidden files in folder that conversions are writing, with something in them.
int unfinished_outputs_with_content(const std::string &folder)
{
    int count = 0;
    for (const std::string &name : file_names_in(folder)) {
        std::error_code error;
        const uintmax_t size = fs::file_size(folder + "/" + name, error);
        // A name counts when it starts with "." and holds ".part-" and its size is above zero; a
        // file whose size cannot be read is left out. The bool adds 0 or 1.
        count += name.starts_with(".") && name.find(".part-") != std::string::npos && !error && size > 0;
    }
    return count;
}

// The words a POSIX shell reads from line.
std::vector<std::string> shell_words_of(const std::string &line)
{
    TemporaryFolder scratch;
    // printf '%s\n' prints each word the shell split off on its own line, so quotes and escapes in
    // line are undone as a shell would undo them.
    const ProgramRun split = run_program_in(scratch.path(), "/bin/sh", {"-c", "printf '%s\\n' " + line});
    return lines_of(split.out);
}

}  // namespace

TEST(ConvertProgram, ConvertsAFolderToMp3AndToMp4TwoFilesAtOnce)
{
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "in/tone.wav");
    copy_clip(folder, clip_flac(), "in/tone2.flac");
    copy_clip(folder, clip_mp4_h264_aac(), "in/movie.mp4");
    copy_clip(folder, clip_mkv_mpeg4_vorbis(), "in/clip.mkv");
    fs::create_directories(folder.file("mp3"));
    fs::create_directories(folder.file("mp4"));
    // Paths are relative to folder, the working directory of each run.
    const std::vector<std::string> sources = {"in/tone.wav", "in/tone2.flac", "in/movie.mp4", "in/clip.mkv"};

    std::vector<std::string> to_mp3 = {"-c", "Audio", "-f", "mp3", "--jobs", "2", "-o", "mp3"};
    to_mp3.insert(to_mp3.end(), sources.begin(), sources.end());
    const ProgramRun mp3_run = run_convert_in(folder.path(), to_mp3);
    ASSERT_EQ(mp3_run.status, 0) << mp3_run.err;
    // The summary and the per-file lines go to standard error; each file line names the source and
    // its output, relative to the working directory.
    EXPECT_THAT(mp3_run.err, HasSubstr("4 done, 0 failed\n"));
    EXPECT_THAT(mp3_run.err, HasSubstr("done     in/movie.mp4 -> mp3/movie.mp3"));
    EXPECT_THAT(file_names_in(folder.file("mp3")), ElementsAre("clip.mp3", "movie.mp3", "tone.mp3", "tone2.mp3"));
    const struct {
        const char *name;
        double seconds;
    } mp3_outputs[] = {{"tone.mp3", 1.0}, {"tone2.mp3", 1.0}, {"movie.mp3", 2.0}, {"clip.mp3", 1.0}};
    for (const auto &output : mp3_outputs) {
        const ProbedFile mp3 = probe_media(folder.file("mp3/") + output.name);
        ASSERT_EQ(mp3.streams.size(), 1u) << output.name << ": " << mp3;
        EXPECT_EQ(mp3.streams[0].codec, AV_CODEC_ID_MP3) << output.name << ": " << mp3;
        EXPECT_NEAR(mp3.streams[0].duration(), output.seconds, 0.1) << output.name << ": " << mp3;
    }

    // No -c here, so the default category holds mp4, as the empty choice in the print-command test
    // also shows; -j is the short form of --jobs.
    const ProgramRun mp4_run =
        run_convert_in(folder.path(), {"-f", "mp4", "-j", "2", "-o", "mp4", "in/movie.mp4", "in/clip.mkv"});
    ASSERT_EQ(mp4_run.status, 0) << mp4_run.err;
    EXPECT_THAT(mp4_run.err, HasSubstr("2 done, 0 failed\n"));
    const struct {
        const char *name;
        double seconds;
    } mp4_outputs[] = {{"movie.mp4", 2.0}, {"clip.mp4", 1.0}};
    for (const auto &output : mp4_outputs) {
        const ProbedFile mp4 = probe_media(folder.file("mp4/") + output.name);
        ASSERT_NE(mp4.first(AVMEDIA_TYPE_VIDEO), nullptr) << output.name << ": " << mp4;
        ASSERT_NE(mp4.first(AVMEDIA_TYPE_AUDIO), nullptr) << output.name << ": " << mp4;
        EXPECT_EQ(mp4.first(AVMEDIA_TYPE_VIDEO)->codec, AV_CODEC_ID_H264) << output.name << ": " << mp4;
        EXPECT_EQ(mp4.first(AVMEDIA_TYPE_AUDIO)->codec, AV_CODEC_ID_AAC) << output.name << ": " << mp4;
        EXPECT_NEAR(mp4.first(AVMEDIA_TYPE_VIDEO)->duration(), output.seconds, 0.081) << output.name << ": " << mp4;
        EXPECT_NEAR(mp4.first(AVMEDIA_TYPE_AUDIO)->duration(), output.seconds, 0.1) << output.name << ": " << mp4;
    }
}

// An output takes its source's modification time, unless --no-keep-date.
TEST(ConvertProgram, KeepsTheSourcesDateUnlessToldNotTo)
{
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "old.wav");
    // Five years back (24 × 365 × 5 hours), so a fresh output's time cannot pass for the source's.
    const fs::file_time_type old_time = fs::last_write_time(folder.file("old.wav")) - std::chrono::hours(24 * 365 * 5);
    fs::last_write_time(folder.file("old.wav"), old_time);
    ASSERT_EQ(run_convert_in(folder.path(), {"-c", "Audio", "old.wav"}).status, 0);
    // old.mp3 is taken by the first run, so this run writes old_0.mp3.
    ASSERT_EQ(run_convert_in(folder.path(), {"-c", "Audio", "--no-keep-date", "old.wav"}).status, 0);
    EXPECT_EQ(fs::last_write_time(folder.file("old.mp3")), old_time);
    // The four-year margin shows old_0.mp3 got a time near now rather than old_time.
    EXPECT_GT(fs::last_write_time(folder.file("old_0.mp3")), old_time + std::chrono::hours(24 * 365 * 4));
}

// Outputs never replace a file: a second run numbers its outputs, and two
// sources of one base name converted at the same time get two names, in one
// program or in two.
TEST(ConvertProgram, NumbersOutputsWhoseNameIsTaken)
{
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "one/song.wav");
    copy_clip(folder, clip_flac(), "two/song.flac");
    const std::vector<std::string> arguments = {"-c", "Audio", "-f", "mp3"};

    // The same single source converted twice gives song.mp3, then song_0.mp3.
    auto first = arguments;
    first.push_back("one/song.wav");
    ASSERT_EQ(run_convert_in(folder.path(), first).status, 0);
    ASSERT_EQ(run_convert_in(folder.path(), first).status, 0);
    EXPECT_TRUE(fs::exists(folder.file("song.mp3")));
    EXPECT_TRUE(fs::exists(folder.file("song_0.mp3")));

    auto both = arguments;
    // Two sources with the base name song at once, which must get song_1.mp3 and song_2.mp3.
    both.insert(both.end(), {"-j", "2", "one/song.wav", "two/song.flac"});
    const ProgramRun run = run_convert_in(folder.path(), both);
    ASSERT_EQ(run.status, 0) << run.err;

    // Two programs at once, as GNU parallel starts them, into the same folder.
    const pid_t first_program = start_program(folder.path(), convert_program(),
                                              {"-c", "Audio", "one/song.wav"}, "/dev/null", folder.file("err1"));
    // Two separate programs racing for names in one folder take the last two, song_3.mp3 and
    // song_4.mp3.
    const pid_t second_program = start_program(folder.path(), convert_program(),
                                               {"-c", "Audio", "two/song.flac"}, "/dev/null", folder.file("err2"));
    EXPECT_EQ(wait_for_exit(first_program), 0) << file_text(folder.file("err1"));
    EXPECT_EQ(wait_for_exit(second_program), 0) << file_text(folder.file("err2"));

    // Six names, each a 1-second MP3, so no run replaced another's output.
    for (const char *name : {"song.mp3", "song_0.mp3", "song_1.mp3", "song_2.mp3", "song_3.mp3", "song_4.mp3"}) {
        const ProbedFile mp3 = probe_media(folder.file(name));
        ASSERT_EQ(mp3.streams.size(), 1u) << name << ": " << mp3;
        EXPECT_NEAR(mp3.streams[0].duration(), 1.0, 0.1) << name << ": " << mp3;
    }
}

TEST(ConvertProgram, PrintsTheCommandLineThatConvertFileRuns)
{
    TemporaryFolder folder;
    // The apostrophe and the spaces force the printed line to quote the name for a shell.
    const std::string source = copy_clip(folder, clip_mp4_h264_aac(), "it's a clip.mp4");
    fs::create_directories(folder.file("out"));
    // A file already named as the MP3 output, so the expected MP3 name takes _0.
    folder.write("out/it's a clip.mp3", "taken");
    const struct {
        std::vector<std::string> choice;
        const char *category;
        const char *format_key;
        // Index into the catalogue's presets, counted from 0, while the -p number counts from 1:
        // "-p 2" gives index 1.
        size_t preset;
    } cases[] = {
        {{"-c", "Audio", "-f", "mp3"}, "Audio", "mp3", 0},
        {{"-c", "audio", "-f", "MP3 Files (*.mp3)", "-p", "2"}, "Audio", "mp3", 1},
        {{"-c", "Audio", "-p", "mp3 - best quality (44.1 khz, 320 kbps)"}, "Audio", "mp3", 2},
        {{}, "Video", "mp4", 0},
        {{"-c", "Device", "-f", "iPhone"}, "Device", "iphone", 0},
        {{"-c", "HTML5 Embed Video", "-f", "webm"}, "HTML5 Embed Video", "html5webm", 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.choice;
        arguments.insert(arguments.end(), {"--print-command", "-o", "out", "it's a clip.mp4"});
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ProgramRun run = run_convert_in(folder.path(), arguments);
        ASSERT_EQ(run.status, 0) << run.err;

        const FormatEntry *format = nullptr;
        // Finds the FormatEntry with the case's key in any category; a later match replaces an
        // earlier one.
        for (int position = 0; position < category_count; ++position) {
            for (const FormatEntry &entry : formats_of_category(position)) {
                if (std::string(entry.format_key) == c.format_key)
                    format = &entry;
            }
        }
        ASSERT_NE(format, nullptr);
        ProfileCatalogue catalogue;
        catalogue.load(c.category, format->format_key, format->container_name);
        ASSERT_GT(catalogue.presets.size(), c.preset);
        // Rebuilds the command the way a conversion plans it: the preset applied to empty
        // settings, the format key set, the source probed, then plan_job.
        ConversionSettings settings{};
        apply_preset(catalogue.presets[c.preset], settings);
        set_text(settings.format_key, format->format_key);
        const std::string extension = format->container_name;
        // Only the mp3 output meets the planted file, so only it gets the _0 name.
        const std::string output = "out/it's a clip" + std::string(extension == "mp3" ? "_0." : ".") + extension;
        const SourceMedia clip = probe_source_media(folder.file("it's a clip.mp4").c_str());
        ASSERT_GT(clip.packets, 0);
        std::vector<std::string> expected = plan_job(settings, clip, "it's a clip.mp4", output.c_str()).arguments;
        // The printed line starts with "quorvane-engine", so the planned first word is replaced to
        // match.
        expected.front() = "quorvane-engine";

        const std::vector<std::string> printed = lines_of(run.out);
        ASSERT_EQ(printed.size(), 1u) << run.out;
        // Splitting the printed line with a real shell must give exactly the planned words, so its
        // quoting holds for any name.
        EXPECT_EQ(shell_words_of(printed[0]), expected) << printed[0];
    }
    // With --print-command nothing is converted; out still holds only the planted file.
    EXPECT_THAT(file_names_in(folder.file("out")), ElementsAre("it's a clip.mp3")) << "nothing is converted";
}

TEST(ConvertProgram, ListsEveryFormat)
{
    const ProgramRun run = run_convert_in(".", {"--list-formats"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 51u) << run.out;
    size_t line = 1;
    for (int position = 0; position < category_count; ++position) {
        for (const FormatEntry &format : formats_of_category(position)) {
            ASSERT_LT(line, lines.size());
            EXPECT_THAT(lines[line], testing::StartsWith(category_names[position]));
            // The key with a space on each side, so a key inside a longer word does not match.
            EXPECT_THAT(lines[line], HasSubstr(std::string(" ") + format.format_key + " "));
            EXPECT_THAT(lines[line], testing::EndsWith(format.display_name));
            line++;
        }
    }
}

TEST(ConvertProgram, ListsThePresetsOfAFormat)
{
    const ProgramRun run = run_convert_in(".", {"-c", "Audio", "--list-presets", "mp3"});
    ASSERT_EQ(run.status, 0) << run.err;
    ProfileCatalogue catalogue;
    catalogue.load("Audio", "mp3", "mp3");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), catalogue.presets.size()) << run.out;
    // Presets are numbered from 1 after two spaces, the first marked as the default.
    EXPECT_EQ(lines[0], "  1  " + std::string(catalogue.presets[0].name) + "  (default)");
    EXPECT_EQ(lines[1], "  2  " + std::string(catalogue.presets[1].name));

    // Without -c the category is Video, which has no mp3, so the run fails with status 2 and names
    // the category that has it.
    const ProgramRun wrong_category = run_convert_in(".", {"--list-presets", "mp3"});
    EXPECT_EQ(wrong_category.status, 2);
    EXPECT_THAT(wrong_category.err, HasSubstr("it is in category \"Audio\""));
}

TEST(ConvertProgram, BadInputGetsOneLineAndItsStatus)
{
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "a.wav");
    fs::create_directories(folder.file("sub"));
    const struct {
        std::vector<std::string> arguments;
        int status;
        // Status 2 cases are usage errors told in exactly one line; 1 is a file that failed; 0 is
        // a folder with nothing to convert.
        const char *message;
    } cases[] = {
        {{"-f", "mp5", "a.wav"}, 2,
         "quorvane-convert: unknown format \"mp5\" in category \"Video\"; closest: \"mp4\", \"mpg\""},
        {{"-f", "mp3", "a.wav"}, 2, "unknown format \"mp3\" in category \"Video\"; it is in category \"Audio\""},
        {{"-c", "Device", "-f", "mp4", "a.wav"}, 2, "several formats of category \"Device\" write \"mp4\" files"},
        {{"-c", "Sound", "a.wav"}, 2, "unknown category \"Sound\"; the categories are \"Video\", \"Audio\""},
        {{"-c", "Audio", "-p", "High Qualty", "a.wav"}, 2,
         "unknown preset \"High Qualty\"; closest: \"MP3 - High Quality (44.1 kHz, 192 kbps)\""},
        {{"-c", "Audio", "-p", "9", "a.wav"}, 2, "unknown preset \"9\""},
        {{"-c", "Audio", "-o", "nowhere", "a.wav"}, 2,
         "output folder \"nowhere\": No such file or directory"},
        {{"-c", "Audio", "-o", "a.wav", "a.wav"}, 2, "output folder \"a.wav\" is not a folder"},
        {{"-j", "0", "a.wav"}, 2, "--jobs takes auto or a whole number from 1 to 64, not \"0\""},
        {{"--jobs=many", "a.wav"}, 2, "--jobs takes auto or a whole number"},
        {{"--frobnicate", "a.wav"}, 2, "unknown option --frobnicate"},
        {{"a.wav", "-f"}, 2, "option -f needs a value"},
        {{"-c", "Audio"}, 2, "no files to convert"},
        {{"-c", "Audio", "missing.wav"}, 1, "failed   missing.wav: No such file or directory"},
        {{"-c", "Audio", "sub"}, 0, "quorvane-convert: sub: no files found"},
        {{"-c", "Audio", "/dev/null"}, 1, "failed   /dev/null: is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramRun run = run_convert_in(folder.path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        if (c.status == 2) {
            EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
        }
    }
    // No case leaves an output behind, not even those with status 0 or 1.
    EXPECT_THAT(file_names_in(folder.path()), ElementsAre("a.wav", "sub"));
}

TEST(ConvertProgram, RefusesAnOutputFolderItCannotWrite)
{
    // The check cannot fail for root, as the skip message says.
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user may write into any folder";
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "a.wav");
    fs::create_directories(folder.file("read-only"));
    // Owner read and search only, with no write.
    fs::permissions(folder.file("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
    const ProgramRun run = run_convert_in(folder.path(), {"-c", "Audio", "-o", "read-only", "a.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("output folder \"read-only\" is not writable: Permission denied"));
}

TEST(ConvertProgram, FailedFileGivesStatusOneAndIsNamedWithTheEngineMessage)
{
    TemporaryFolder folder;
    copy_clip(folder, clip_wav_pcm(), "good.wav");
    // 4096 'x' bytes under a .wav name, so the engine cannot read it as audio.
    folder.write("notes.wav", std::string(4096, 'x'));
    const ProgramRun run = run_convert_in(folder.path(), {"-c", "Audio", "-j", "2", "good.wav", "notes.wav"});
    EXPECT_EQ(run.status, 1) << run.err;
    // The summary comes first, then each failed file with the reason.
    EXPECT_THAT(run.err, HasSubstr("1 done, 1 failed\nfailed: notes.wav: Invalid data found when processing input\n"));
    EXPECT_THAT(file_names_in(folder.path()), ElementsAre("good.mp3", "good.wav", "notes.wav"))
        << "a failed file leaves no output";

    // A failure inside the engine comes with the engine's own message.
    copy_clip(folder, clip_avi_mpeg4(), "silent.avi");
    const ProgramRun engine_failure = run_convert_in(folder.path(), {"-c", "Audio", "silent.avi"});
    EXPECT_EQ(engine_failure.status, 1) << engine_failure.err;
    // The expected message shows the engine refusing the AVI clip for the Audio category; no MP3
    // is left behind.
    EXPECT_THAT(engine_failure.err, testing::ContainsRegex("failed: silent.avi: .*does not contain any stream"));
    EXPECT_FALSE(fs::exists(folder.file("silent.mp3")));
}

// Ctrl+C reaches the whole job, as a terminal sends it; a plain kill of the
// program reaches it alone. Either way every file stops and no unfinished
// output is left.
TEST(ConvertProgram, InterruptStopsTheFilesAndLeavesNoUnfinishedOutput)
{
    const std::string clip = long_flac_clip();
    for (const bool whole_group : {true, false}) {
        SCOPED_TRACE(whole_group ? "to the process group" : "to the program alone");
        TemporaryFolder folder;
        copy_clip(folder, clip, "first.flac");
        copy_clip(folder, clip, "second.flac");
        copy_clip(folder, clip, "third.flac");
        const pid_t program = start_program(
            folder.path(), convert_program(), {"-c", "Audio", "-j", "2", "first.flac", "second.flac", "third.flac"},
            folder.file("out.txt"), folder.file("err.txt"), true);
        // Exactly two hidden part files with data means two files run at once under -j 2 and the
        // third has not started.
        const bool started = wait_until(
            [&] { return unfinished_outputs_with_content(folder.path()) == 2; },
            std::chrono::seconds(30));
        // first.mp3 exists but is empty while first.flac converts, so the data goes to the hidden
        // part file.
        EXPECT_EQ(fs::file_size(folder.file("first.mp3")), 0u) << "only the claim carries the output's name";
        // A negative pid sends the signal to the process group whose id is the program's pid, as a
        // terminal sends Ctrl+C.
        kill(whole_group ? -program : program, SIGINT);
        const int status = wait_for_exit(program);
        const std::string err = file_text(folder.file("err.txt"));
        ASSERT_TRUE(started) << err;
        // 130 is 128 plus 2, the number of SIGINT.
        EXPECT_EQ(status, 130) << err;
        EXPECT_THAT(err, HasSubstr("stopped  first.flac\n"));
        // The third file never started, yet is counted as stopped.
        EXPECT_THAT(err, HasSubstr("0 done, 0 failed, 3 stopped\n"));
        // Only the inputs and the two capture files remain: the empty name claims and the part
        // files are all removed.
        EXPECT_THAT(file_names_in(folder.path()),
                    ElementsAre("err.txt", "first.flac", "out.txt", "second.flac", "third.flac"));
    }
}

// On a terminal each running file has a line of its own, redrawn in place.
TEST(ConvertProgram, ShowsProgressLinesOnATerminal)
{
    TemporaryFolder folder;
    copy_clip(folder, make_clip({.file_name = "tone.flac",
                                 .duration = 20.0,
                                 .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}}),
              "tone.flac");
    int terminal = -1;
    // A terminal size of 24 rows and 100 columns for the program to read.
    winsize size{.ws_row = 24, .ws_col = 100, .ws_xpixel = 0, .ws_ypixel = 0};
    // forkpty gives the child a pseudo-terminal as its standard streams, so the program draws its
    // terminal progress.
    const pid_t program = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(program, 0);
    if (program == 0) {
        if (chdir(folder.path().c_str()) != 0)
            _exit(127);
        const std::string path = convert_program();
        execl(path.c_str(), path.c_str(), "-c", "Audio", "tone.flac", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        // The read fails or returns 0 once the child has exited and its side of the terminal has
        // closed, which ends the loop.
        const ssize_t length = read(terminal, buffer, sizeof buffer);
        if (length <= 0)
            break;
        shown.append(buffer, static_cast<size_t>(length));
    }
    close(terminal);
    EXPECT_EQ(wait_for_exit(program), 0) << shown;
    // A running line: percent, speed, elapsed and remaining minutes and seconds, then the file
    // name.
    EXPECT_THAT(shown, testing::ContainsRegex("[0-9]+%  +[0-9.]+x  0:[0-9][0-9] elapsed  0:[0-9][0-9] left  tone.flac"));
    // A carriage return, ESC[1A to move up one line and ESC[J to clear to the end of the screen.
    EXPECT_THAT(shown, HasSubstr("\r\x1b[1A\x1b[J")) << "the running line is redrawn in place";
    // No -o, so the output goes to the working directory, shown as ".".
    EXPECT_THAT(shown, HasSubstr("done     tone.flac -> ./tone.mp3"));
    EXPECT_THAT(shown, HasSubstr("1 done, 0 failed"));
}
