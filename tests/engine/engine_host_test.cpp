// The engine inside a host process: a stop from another thread, a host
// without a terminal, and runs that follow a stopped one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg.h"
#include "log_capture.h"
#include "media_probe.h"
#include "opened_files.h"
#include "test_media.h"

using namespace std::chrono_literals;

namespace {

// An argument vector built at run time, element 0 being "start".
class Words {
public:
    explicit Words(std::vector<std::string> words) : texts_(std::move(words))
    {
        texts_.insert(texts_.begin(), "start");
        for (std::string &text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts_.size()); }
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char *> pointers_;
};

// Sets the host settings for one test and puts the shell's back.
struct HostSettingsScope {
    explicit HostSettingsScope(EngineHostSettings settings) { set_engine_host(settings); }
    ~HostSettingsScope() { set_engine_host({}); }
};

// Set by the progress hook once the main loop has reported its first percent.
std::atomic<bool> loop_running = false;

// Runs words on a thread of its own, as a worker does, with stop as the run's
// stop token.
std::future<int> start_run(Words &words, int total_packets, const std::atomic<bool> &stop)
{
    return std::async(std::launch::async, [&words, total_packets, &stop] {
        const EngineRunHooks hooks{.progress = [](int) { loop_running = true; }, .stop = &stop};
        return run_engine(words.argc(), words.argv(), total_packets, 0, hooks);
    });
}

// Sets the stop token and returns how long the run took to end after it.
std::chrono::milliseconds stop_and_wait(std::future<int> &run, std::atomic<bool> &stop)
{
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    run.wait_for(30s);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
}

bool wait_until(const std::atomic<bool> &flag, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return flag;
}

// 2 s of MPEG-4 video and AAC.
std::string clip_mpeg4_aac()
{
    return make_clip({.file_name = "mpeg4_aac.mp4",
                      .duration = 2.0,
                      .streams = {VideoRecipe{.encoder = "mpeg4"}, AudioRecipe{.encoder = "aac"}}});
}

// A TCP port on the loopback that takes connections and never sends a byte.
class SilentServer {
public:
    SilentServer()
    {
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr *>(&address), length) < 0 ||
            listen(socket_, 4) < 0 || getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length) < 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (socket_ >= 0)
            close(socket_);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return port_; }
    // Whether a client has connected within timeout.
    bool connected(std::chrono::milliseconds timeout) const
    {
        pollfd waiting{socket_, POLLIN, 0};
        return poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

// Replaces standard input by a pipe holding text, and puts it back.
class StandardInputScope {
public:
    explicit StandardInputScope(const std::string &text) : saved_(dup(0))
    {
        int ends[2];
        if (pipe(ends) == 0) {
            ssize_t written = write(ends[1], text.data(), text.size());
            (void)written;
            close(ends[1]);
            dup2(ends[0], 0);
            close(ends[0]);
        }
        clearerr(stdin);
    }
    ~StandardInputScope()
    {
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
    }
    StandardInputScope(const StandardInputScope &) = delete;
    StandardInputScope &operator=(const StandardInputScope &) = delete;

private:
    int saved_;
};

}  // namespace

// The token is the caller's: the engine reads it and never clears it, and a
// run without one after a stopped run converts in full.
TEST(EngineInAHost, StopTokenFromAnotherThreadEndsTheRunAndTheNextRunConverts)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_ERROR);
    loop_running = false;
    std::atomic<bool> stop = false;
    // Loops the clip for a minute of output: far longer than the stop takes.
    Words endless({"-stream_loop", "-1", "-i", clip_mpeg4_aac(), "-t", "60", "-c:v", "mpeg4", "-c:a", "aac",
                   folder.file("stopped.mkv")});
    std::future<int> run = start_run(endless, 1, stop);
    ASSERT_TRUE(wait_until(loop_running, 10s)) << log.str();
    std::this_thread::sleep_for(200ms);
    const auto took = stop_and_wait(run, stop);
    ASSERT_EQ(run.wait_for(0s), std::future_status::ready);
    EXPECT_LT(took, 1000ms);
    EXPECT_NE(run.get(), 0);
    EXPECT_TRUE(stop) << "the engine cleared the caller's token";

    // A token set before the run begins ends it before its first step.
    Words early({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-c:a", "aac", folder.file("early.mkv")});
    loop_running = false;
    EXPECT_NE(start_run(early, 1, stop).get(), 0);
    EXPECT_FALSE(loop_running) << "a stopped run reported progress";

    Words next({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-c:a", "aac", folder.file("next.mkv")});
    ASSERT_EQ(run_engine(next.argc(), next.argv(), 100, 0), 0) << log.str();
    const ProbedFile converted = probe_media(folder.file("next.mkv"));
    ASSERT_EQ(converted.streams.size(), 2u) << converted;
    EXPECT_NEAR(converted.streams[0].duration(), 2.0, 0.05) << converted;
}

TEST(EngineInAHost, StopInterruptsABlockingRead)
{
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    LogCapture log(AV_LOG_ERROR);
    // The read timeout only keeps a broken stop from hanging the test.
    Words waiting({"-timeout", "20000000", "-i", "tcp://127.0.0.1:" + std::to_string(server.port()), "-f", "null",
                   "-"});
    std::atomic<bool> stop = false;
    std::future<int> run = start_run(waiting, 1, stop);
    ASSERT_TRUE(server.connected(10s));
    std::this_thread::sleep_for(200ms);
    const auto took = stop_and_wait(run, stop);
    ASSERT_EQ(run.wait_for(0s), std::future_status::ready);
    EXPECT_LT(took, 1000ms);
    EXPECT_NE(run.get(), 0);
    EXPECT_TRUE(log.contains("Immediate exit requested")) << log.str();
}

TEST(EngineInAHost, ExistingOutputFailsAtOnceWithoutATerminal)
{
    HostSettingsScope host({.handles_signals = false, .has_terminal = false});
    // The settings of a fresh process, whatever earlier runs here said: no
    // -y or -n, and -stdin on, so that only the host keeps the question away.
    const int overwrite = overwrite_outputs, never = never_overwrite, interaction = stdin_interaction;
    overwrite_outputs = never_overwrite = 0;
    stdin_interaction = 1;
    TemporaryFolder folder;
    const std::string existing = folder.file("existing.mkv");
    write_text_file(existing, "kept");
    // An answer waits on standard input: a host without a terminal never
    // reads it.
    StandardInputScope answer("y\n");
    LogCapture log(AV_LOG_INFO);
    Words words({"-i", clip_mpeg4_aac(), "-c", "copy", existing});
    EXPECT_EQ(run_engine(words.argc(), words.argv(), 100, 0), 1);
    EXPECT_TRUE(log.contains("File '" + existing + "' already exists. Exiting.\n")) << log.str();
    EXPECT_FALSE(log.contains("Press [q]")) << log.str();
    EXPECT_TRUE(read_whole_file(existing) == "kept") << "the existing file was replaced";
    overwrite_outputs = overwrite;
    never_overwrite = never;
    stdin_interaction = interaction;
}

// A signal stops the run it arrives in, and only that one.
TEST(EngineInAHost, SignalInOneRunDoesNotStopTheNext)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_INFO);
    const EngineRunHooks interrupted{.progress = [](int) { raise(SIGINT); }};
    Words first({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-c:a", "aac", folder.file("first.mkv")});
    EXPECT_NE(run_engine(first.argc(), first.argv(), 1, 0, interrupted), 0);
    EXPECT_TRUE(log.contains("Exiting normally, received signal 2.")) << log.str();

    Words second({"-i", clip_mpeg4_aac(), "-c:v", "mpeg4", "-c:a", "aac", folder.file("second.mkv")});
    ASSERT_EQ(run_engine(second.argc(), second.argv(), 100, 0), 0) << log.str();
    const ProbedFile converted = probe_media(folder.file("second.mkv"));
    ASSERT_EQ(converted.streams.size(), 2u) << converted;
    EXPECT_NEAR(converted.streams[0].duration(), 2.0, 0.05) << converted;
}

// The check that a copied stream has a source, tripped by breaking the
// record between two steps of the main loop.
TEST(EngineInAHost, BrokenConsistencyCheckEndsTheRunNotTheProcess)
{
    TemporaryFolder folder;
    LogCapture log(AV_LOG_PANIC);
    const EngineRunHooks breaking{.progress = [](int) { output_streams[0]->source_index = -1; }};
    Words broken({"-i", clip_wav_pcm(), "-c", "copy", folder.file("broken.wav")});
    EXPECT_EQ(run_engine(broken.argc(), broken.argv(), 1, 0, breaking), AVERROR_BUG);
    EXPECT_TRUE(log.contains("Assertion ost->source_index >= 0 failed at ffmpeg:")) << log.str();
    EXPECT_EQ(output_stream_count + input_file_count, 0) << "the run's records were released";

    Words next({"-i", clip_wav_pcm(), "-c", "copy", folder.file("next.wav")});
    EXPECT_EQ(run_engine(next.argc(), next.argv(), 100, 0), 0) << log.str();
    EXPECT_TRUE(probe_media(folder.file("next.wav")).opened());
}
