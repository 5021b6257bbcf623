// quorvane-convert: the desktop program's conversions from a shell. Each
// file is converted with a preset of an output format, as the window's
// Convert would do, into an output folder; several files at once, each in a
// conversion worker of its own.
#pragma once

// The whole program: parses argv, does what it asks and returns the exit
// status (exit_all_done, exit_some_failed, exit_bad_usage, or 128 plus the
// signal that stopped the batch).
int run_convert_program(int argc, char **argv);
