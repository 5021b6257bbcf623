/*
 * Shows a batch's progress on standard error. When standard error is a terminal, show_running
 * redraws a block with one line for each running file and remembers how many lines it wrote; every
 * later output first moves the cursor up over that block and erases it, so ended lines and the
 * summary stay put above the block drawn next. Off a terminal no running lines are drawn,
 * running_lines_ stays zero, and only ended lines and the summary appear. All output goes through
 * write_out, which writes straight to the descriptor.
 */
#include "cli/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Used when the terminal width cannot be read, as when standard error is not a terminal.
constexpr size_t fallback_line_width = 80;

// Terminal controls: to the start of a line n lines up, and erase from the
// cursor to the end of the screen.
std::string cursor_up(int lines)
{
    // The carriage return returns to column one before the escape sequence moves the cursor up the
    // given number of lines.
    return "\r\x1b[" + std::to_string(lines) + "A";
}
constexpr const char *erase_below = "\x1b[J";

std::string speed_text(const BatchFile &file, int64_t elapsed)
{
    const int percent = file.state.percent;
    if (file.source_duration <= 0 || percent <= 0 || elapsed <= 0)
        return "   -  ";
    // The converted share of the source divided by the elapsed time: a duration of 600, 50 percent
    // done and 100 elapsed gives "  3.0x".
    const double converted = static_cast<double>(file.source_duration) * percent / 100.0;
    char text[32];
    snprintf(text, sizeof text, "%5.1fx", converted / static_cast<double>(elapsed));
    return text;
}

std::string remaining_text(const BatchFile &file, int64_t elapsed)
{
    const int percent = file.state.percent;
    if (percent <= 0)
        return "-:--";
    // The time still needed, assuming the same rate: 25 percent done after 60 seconds leaves 60 *
    // 75 / 25 = 180 seconds, printed as "3:00".
    return clock_text(elapsed * (100 - percent) / percent);
}

std::string running_line(const BatchFile &file, int64_t now)
{
    const int64_t elapsed = now - file.started_at;
    char percent[16];
    snprintf(percent, sizeof percent, "%3d%%", file.state.percent);
    return std::string(percent) + "  " + speed_text(file, elapsed) + "  " + clock_text(elapsed) + " elapsed  " +
           remaining_text(file, elapsed) + " left  " + file.source;
}

std::string ended_line(const BatchFile &file)
{
    switch (file.state.status) {
    case JobStatus::done:
        return "done     " + file.source + " -> " + file.output + " (" + clock_text(file.ended_at - file.started_at) +
               ")";
    case JobStatus::failed:
        return "failed   " + file.source + ": " + file.state.reason;
    case JobStatus::stopped:
        return "stopped  " + file.source;
    case JobStatus::skipped:
        return "skipped  " + file.source + ": " + file.output + " exists";
    case JobStatus::waiting:
    case JobStatus::running:
        break;
    }
    // Files that are waiting or running have no outcome yet and are shown by their source alone.
    return file.source;
}

std::string cut_to(const std::string &line, size_t width)
{
    return line.size() <= width ? line : line.substr(0, width);
}

}  // namespace

std::string clock_text(int64_t microseconds)
{
    // Seconds are truncated; 3725 seconds print as "1:02:05", and 125 seconds as "2:05".
    const int64_t seconds = microseconds / 1'000'000;
    char text[32];
    if (seconds >= 3600)
        snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                 static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                 static_cast<long long>(seconds % 60));
    return text;
}

ProgressDisplay::ProgressDisplay(bool on_terminal) : on_terminal_(on_terminal)
{
}

void ProgressDisplay::show_running(const std::vector<BatchFile> &files, int64_t now)
{
    if (!on_terminal_)
        return;
    // The previous block is erased first, which resets the line count that the loop below builds
    // up again.
    std::string text = erase_running_lines();
    // One column short of the width: a line that fills the last column makes
    // some terminals wrap, which would throw the redraw off by a line.
    const size_t width = line_width() - 1;
    for (const BatchFile &file : files) {
        if (file.state.status != JobStatus::running)
            continue;
        text += cut_to(running_line(file, now), width) + "\n";
        running_lines_++;
    }
    write_out(text);
}

void ProgressDisplay::show_ended(const BatchFile &file)
{
    // Erasing the running block first keeps this line permanent; the next show_running draws the
    // block again below it.
    write_out(erase_running_lines() + ended_line(file) + "\n");
}

void ProgressDisplay::clear_running()
{
    write_out(erase_running_lines());
}

void ProgressDisplay::show_summary(const std::vector<BatchFile> &files)
{
    int done = 0, failed = 0, skipped = 0, stopped = 0;
    for (const BatchFile &file : files) {
        done += file.state.status == JobStatus::done;
        failed += file.state.status == JobStatus::failed;
        skipped += file.state.status == JobStatus::skipped;
        stopped += file.state.status == JobStatus::stopped;
    }
    std::string text = std::to_string(done) + " done, " + std::to_string(failed) + " failed";
    if (skipped > 0)
        text += ", " + std::to_string(skipped) + " skipped";
    if (stopped > 0)
        text += ", " + std::to_string(stopped) + " stopped";
    text += "\n";
    for (const BatchFile &file : files) {
        if (file.state.status == JobStatus::failed)
            text += "failed: " + file.source + ": " + file.state.reason + "\n";
    }
    write_out(erase_running_lines() + text);
}

void ProgressDisplay::write_out(const std::string &text)
{
    const char *rest = text.data();
    size_t length = text.size();
    // Loops until every byte is written, resuming after partial writes and after EINTR; on any
    // other error the rest of the text is dropped.
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, rest, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        rest += written;
        length -= static_cast<size_t>(written);
    }
}

std::string ProgressDisplay::erase_running_lines()
{
    // With no block drawn nothing is emitted, which is always the case off a terminal.
    if (running_lines_ == 0)
        return {};
    const int lines = running_lines_;
    running_lines_ = 0;
    return cursor_up(lines) + erase_below;
}

size_t ProgressDisplay::line_width() const
{
    winsize size {};
    // A width of 0 or 1 is not trusted, so width - 1 in show_running never drops to zero.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col;
    return fallback_line_width;
}
