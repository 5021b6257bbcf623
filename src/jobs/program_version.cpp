/*
 * Builds the --version text from the build's version string and from the version numbers that the
 * FFmpeg libraries report when called.
 */
#include "jobs/program_version.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

// QUORVANE_VERSION is defined by the build, not in this file.
const char quorvane_program_version[] = QUORVANE_VERSION;

namespace {

// "NAME MAJOR.MINOR.MICRO" of a library version as FFmpeg packs it.
std::string library_version(const char *name, unsigned version)
{
    // The AV_VERSION_* macros unpack the packed number's major, minor and micro fields. For
    // example, 3871332 gives 59.18.100.
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string version_text(const char *program_name)
{
    return std::string(program_name) + " " + quorvane_program_version + "\n" + "FFmpeg libraries: " +
           library_version("libavcodec", avcodec_version()) + ", " +
           library_version("libavformat", avformat_version()) + ", " +
           library_version("libavfilter", avfilter_version()) + ", " +
           library_version("libavutil", avutil_version()) + "\n";
}
