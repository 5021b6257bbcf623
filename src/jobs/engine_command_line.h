// One source file and the job's settings become one engine run.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "jobs/conversion_settings.h"

// The number of packets of every stream in the file, or -1 when it cannot be
// opened or its streams cannot be analysed, or when *stop turns true before
// the count is over (reading a long file takes a while). Safe on any thread.
int count_packets(const char *path, const std::atomic<bool> *stop = nullptr);

// The engine's argument vector for one job, element 0 being the program name.
// An output the engine will write as DV also gets an audio filter that
// keeps the sound in step with the picture.
std::vector<std::string> engine_arguments(const ConversionSettings &settings, const char *source,
                                          const char *output);

// Converts source into output and returns the engine's result (0 success), or
// -1 without running the engine when the source holds no packet or the
// hooks' stop token has turned true while they were counted. The hooks go to
// the engine's run: its rising percents, and the token that ends it early. A
// run the engine counts as a success fails (-1) when its output does not open
// again with at least one packet.
int convert_file(const ConversionSettings &settings, const char *source, const char *output,
                 const EngineRunHooks &hooks = {});
