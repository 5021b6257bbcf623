// What quorvane-convert tells on standard error while a batch runs: on a
// terminal, one line per running file redrawn in place; elsewhere, as in a
// log or a pipe, one line per file as it ends. Then the summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/batch_run.h"

class ProgressDisplay {
public:
    // on_terminal: whether standard error is a terminal, which may redraw lines.
    explicit ProgressDisplay(bool on_terminal);

    // Redraws the running files' lines: percent, speed against the source's
    // playing time, elapsed and remaining time. Nothing off a terminal.
    void show_running(const std::vector<BatchFile> &files, int64_t now);

    // The line of a file that has ended, kept above the running lines.
    void show_ended(const BatchFile &file);

    // Takes the running lines away, so that what follows starts on a clean line.
    void clear_running();

    // "N done, M failed" (and the files stopped, if any), then each failed
    // file with the reason of its job state.
    void show_summary(const std::vector<BatchFile> &files);

private:
    void write_out(const std::string &text);
    std::string erase_running_lines();
    size_t line_width() const;

    const bool on_terminal_;
    int running_lines_ = 0;  // lines drawn below the ended ones
};

// "m:ss", or "h:mm:ss" from an hour on, of microseconds.
std::string clock_text(int64_t microseconds);
