// The program log "pm.log": the line of each start and each end of the
// program, in the working directory, replaced at every start.
#pragma once

inline constexpr char program_log_name[] = "pm.log";

// Opens the log at path, emptying it, unless path is a symbolic link (a link
// planted there must not make the program empty the file it points to).
// Returns whether the log is open; when it is not, the program runs without
// one.
bool open_program_log(const char *path = program_log_name);

// Writes one formatted text to the log and flushes it, so that it reaches the
// file at once; does nothing while no log is open. Callers end their lines
// with "\n" themselves.
void log_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Closes the log; log_message does nothing after it.
void close_program_log();
