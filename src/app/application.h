// The desktop program's start-up and end: the display check, Qt, the engine's
// host connection, the program log and the main window's run.
#pragma once

#include <functional>

// Runs the program and returns its exit status: 0 after the main window has
// closed, 1 when there is no display to show it on (after one line on
// standard error naming the command-line front ends).
int run_application(int argc, char **argv);

// The logged part of a run: opens "pm.log" in the working directory, writes
// the start line, calls run_window, which returns once the main window
// has closed, writes the end line and closes the log. A log that cannot be
// opened leaves the program running without one.
void run_with_program_log(const std::function<void()> &run_window);

// Shows the main window and handles events until it closes. Closing it ends
// the program even while other windows are open. Needs the QApplication.
void run_main_window();
