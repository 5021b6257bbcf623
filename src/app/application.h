// The desktop program's start-up and end: the display check, Qt, the engine's
// host connection, the program log and the main window's run.
#pragma once

#include <functional>

#include <QStringList>

#include "ui/remembered_choices.h"

class MainWindow;

// Called once the main window is shown, before events are handled; lets a
// test program play the user.
using MainWindowHook = std::function<void(MainWindow &window)>;

// Runs the program and returns its exit status: 0 after the main window has
// closed, 0 after the text of --help or --version (printed before anything
// else is looked at), 1 when there is no display to show it on (after one
// line on standard error naming the command-line front ends). The arguments
// that Qt does not take are files to list, as the desktop's "Open with"
// hands them over. on_shown, when given, is called once the window is shown.
int run_application(int argc, char **argv, const MainWindowHook &on_shown = {});

// The logged part of a run: opens "pm.log" in the working directory, writes
// the start line, calls run_window, which returns once the main window
// has closed, writes the end line and closes the log. A log that cannot be
// opened leaves the program running without one.
void run_with_program_log(const std::function<void()> &run_window);

// The choices kept at path for the window's start, or the defaults, with a
// line in the program log saying why, when the file was damaged,
// unreadable or not the program's.
RememberedChoices load_choices_for_start(const QString &path = remembered_choices_path());

// Shows the main window with files in its list, as Add File lists them, and
// handles events until it closes. Closing it, or an interrupt or termination
// signal, ends the program even while other windows are open or a batch
// runs; the batch is stopped first. The window starts with the remembered
// choices and keeps them as they change and when it closes. Needs the
// QApplication.
void run_main_window(const QStringList &files = {}, const MainWindowHook &on_shown = {});
