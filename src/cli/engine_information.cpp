/*
 * Recognizes a GNU-style --help or --version given as the only argument to the engine and produces
 * the text printed for it: the version line, or a fixed usage summary of the engine's FFmpeg-style
 * syntax.
 */
#include "cli/engine_information.h"

#include <cstring>

#include "jobs/program_version.h"

// Exactly one argument after the program name is required; any other count, or any other word,
// returns none so that the engine parses the arguments itself.
EngineInformation engine_information_request(int argc, char **argv)
{
    // With more words, "--help TOPIC" is the engine's help by topic.
    if (argc != 2)
        return EngineInformation::none;
    if (std::strcmp(argv[1], "--help") == 0)
        return EngineInformation::help;
    if (std::strcmp(argv[1], "--version") == 0)
        return EngineInformation::version;
    return EngineInformation::none;
}

std::string engine_information_text(EngineInformation request)
{
    // Every request other than version, none included, gets the usage text.
    if (request == EngineInformation::version)
        return version_text("quorvane-engine");
    // The exit statuses listed here describe what the engine's front end does with run_engine's
    // result.
    return "usage: quorvane-engine [options] [[infile options] -i infile]... {[outfile options] outfile}...\n"
           "Quorvane's transcoding engine: converts the inputs into the outputs as the\n"
           "options say, in the FFmpeg command-line syntax.\n"
           "\n"
           "  -i FILE           an input file; the options before it apply to it\n"
           "  -y                replace existing outputs without asking\n"
           "  -n                never replace an existing output\n"
           "  -h [TOPIC]        the engine's options: the common ones, or with TOPIC long,\n"
           "                    full, decoder=NAME, encoder=NAME, demuxer=NAME, muxer=NAME\n"
           "                    or bsf=NAME\n"
           "  -formats, -muxers, -demuxers, -codecs, -encoders, -decoders, -filters,\n"
           "  -bsfs, -protocols, -pix_fmts, -layouts, -sample_fmts, -colors, -hwaccels\n"
           "                    list what the FFmpeg libraries offer\n"
           "      --help        show this text and exit\n"
           "      --version     show the version and exit\n"
           "\n"
           "Exit status: 0 when the run succeeded or a listing was printed, 1 after any\n"
           "error, 123 after more than three interrupt signals.\n";
}
