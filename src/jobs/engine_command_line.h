// One source file and the job's settings become one engine run.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "jobs/conversion_settings.h"
#include "jobs/output_check.h"
#include "jobs/source_media.h"

// The number of packets of every stream in the file, or -1 when it cannot be
// opened or its streams cannot be analysed, or when *stop turns true before
// the count is over (reading a long file takes a while). Safe on any thread.
int count_packets(const char *path, const std::atomic<bool> *stop = nullptr);

// One engine run as a job plans it for its source.
struct JobPlan {
    std::vector<std::string> arguments;  // the engine's vector, element 0 the program name
    OutputExpectations expected;          // what the output must hold
    // A cover that the container takes only as an attached file (Matroska):
    // its bytes and MIME type, for attach_picture_file. Empty: none.
    std::string attached_picture;
    std::string attached_picture_type;
};

// The engine run for one job and source. Beyond the settings' own options:
// - a frame size is a box the picture fits in, keeping the shape it is shown
//   with; codecs and discs that take fixed frame sizes only get the box
//   itself, the picture padded with black;
// - a display matrix goes on into MP4 and QuickTime outputs, whose players
//   turn the picture; other outputs get the picture turned;
// - formats for a device or a site get 8-bit 4:2:0 video, and H.264 of the
//   profile the device takes at the level the picture needs;
// - an audio-only output whose container holds a cover keeps the source's
//   cover: as it is when it is a JPEG or PNG picture, which every player
//   reads, as PNG otherwise;
// - tags that only the sound stream holds (Ogg, Opus) become the file's,
//   raw AAC files get them as ID3, the source's creation time stays, and
//   Ogg files get the chapters as Vorbis comments;
// - an output the engine will write as DV also gets an audio filter that
//   keeps the sound in step with the picture.
// With source unknown (not read, or not readable) the settings' frame size
// and aspect ratio reach the engine as they are.
JobPlan plan_job(const ConversionSettings &settings, const SourceMedia &source_media, const char *source,
                 const char *output);

// Adds the options that attach the file at path as the plan's cover; it must
// hold attached_picture until the engine has opened the output.
void attach_picture_file(JobPlan &plan, const std::string &path);

// The engine's argument vector for one job, as plan_job gives it after
// reading the source. A cover the container takes only as an attached file
// is left out, for the file exists only while convert_file runs.
std::vector<std::string> engine_arguments(const ConversionSettings &settings, const char *source,
                                          const char *output);

// The engine's entry, as run_engine; a test puts a stand-in in its place.
using EngineEntry = int (*)(int argc, char **argv, int total_packets, uint64_t channel_layout,
                            const EngineRunHooks &hooks);

// Converts source into output and returns the engine's result (0 success), or
// -1 without running the engine when the source holds no packet or the
// hooks' stop token has turned true while they were counted. The hooks go to
// the engine's run: its rising percents, and the token that ends it early. A
// run the engine counts as a success fails (-1) when check_output finds its
// output does not match the job: the finding is the last error logged, and
// the output is removed.
int convert_file(const ConversionSettings &settings, const char *source, const char *output,
                 const EngineRunHooks &hooks = {}, EngineEntry engine = run_engine);
