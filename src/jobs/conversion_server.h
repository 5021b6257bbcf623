// The conversion worker, quorvane-worker: a process that converts the jobs a
// front end sends it, one at a time, with convert_file, and reports on them
// (worker_protocol.h). The engine keeps one run per process, so files
// converted at once need a process each, and a crash in a decoder or a muxer
// then ends one file's conversion and never the front end. A worker lives
// for many files: a batch of short files pays for one program start, not one
// per file.
#pragma once

#include <string>

// Called with each job's source just before it converts. For tests that
// need a worker to misbehave on a chosen file; null in the program.
using JobHook = void (*)(const std::string &source);

// Serves jobs read from the file descriptor input and reports on output, as
// the protocol says, until input ends or holds a line the protocol does not
// know. A job writes the hidden part file beside its claimed output, which
// takes the claim's place only when the conversion has succeeded; a job that
// fails or is stopped removes its part file. A stop line, read while the job
// converts, makes it end within a second, and the worker stays for the next.
// When the front end is gone (input ends or a report cannot be written)
// during a job, the job is stopped and its claim removed too, for no one
// else will. Returns 0 when input ended, 2 after a garbled line.
int serve_conversions(int input, int output, JobHook before_each = nullptr);

// The worker program's whole main: keeps the protocol off the standard
// streams (nothing the libraries print can garble it), sets the engine up
// for a host without a terminal that owns its signals, keeps the engine's
// log for the failure reasons instead of the terminal, leaves interrupts to
// the front end, and serves. Refuses to run with a terminal on its input.
int run_worker_program(JobHook before_each = nullptr);
