/*
 * Runs quorvane-engine through a shell with bad global options, listing options and no output
 * file, and checks each exit status together with what the program prints on its standard output
 * and error, which are merged.
 */
#include <gtest/gtest.h>

#include "engine_program.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(EngineProgram, GlobalOptionErrorsEndWithStatusOne)
{
    // Each message is looked for anywhere in the output, since other lines may come before it.
    struct Case {
        const char *arguments;
        const char *message;
    } cases[] = {
        {"-loglevel 99x", "Invalid loglevel \"99x\". Possible levels are numbers or:\n\"quiet\"\n"},
        {"-max_alloc 12ab out.mp4", "Invalid max_alloc \"12ab\".\n"},
        {"-vsync 5 out.mp4", "The value for vsync was 5 which is not within -1.000000 - 2.000000\n"},
        {"-nofoo x out.mp4", "Unrecognized option 'nofoo'.\nError splitting the argument list: Option not found\n"},
        {"-sameq out.mp4", "Option 'sameq' was removed."},
        {"-vpre x out.mp4", "File for preset 'x' not found\n"},
        {"-i", "Missing argument for option 'i'.\nError splitting the argument list: Invalid argument\n"},
    };
    for (const Case &c : cases) {
        Outcome outcome = run_engine_program(c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.arguments;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos)
            << c.arguments << " printed:\n" << outcome.output;
    }
}

TEST(EngineProgram, ListingsPrintAndEndWithStatusZero)
{
    // Each listing must begin its output with the given text and end with status 0.
    struct Case {
        const char *arguments;
        const char *beginning;
    } cases[] = {
        {"-h", "Hyper fast Audio and Video encoder\n"},
        {"-h long", "Hyper fast Audio and Video encoder\n"},
        {"-h full", "Hyper fast Audio and Video encoder\n"},
        {"-h encoder=aac", "Encoder aac [AAC (Advanced Audio Coding)]:\n"},
        {"-formats", "File formats:\n"},
        {"-codecs", "Codecs:\n"},
        {"-encoders", "Encoders:\n"},
        {"-decoders", "Decoders:\n"},
        {"-pix_fmts", "Pixel formats:\n"},
        {"-layouts", "Individual channels:\n"},
        {"-sample_fmts", "name   depth\n"},
        {"-colors", "name"},
        {"-protocols", "Supported file protocols:\n"},
        {"-bsfs", "Bitstream filters:\n"},
        {"-filters", "Filters:\n"},
        {"-hwaccels", "Hardware acceleration methods:\n"},
        {"-init_hw_device list", "Supported hardware device types:\n"},
    };
    for (const Case &c : cases) {
        Outcome outcome = run_engine_program(c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments;
        // rfind from position 0 matches only at the start, so it tests for a prefix; only the
        // first 300 characters are printed on failure.
        EXPECT_EQ(outcome.output.rfind(c.beginning, 0), 0u) << c.arguments << " printed:\n"
                                                             << outcome.output.substr(0, 300);
    }
}

TEST(EngineProgram, NoOutputFileIsAFailure)
{
    // "-y" alone names no output file: status 1 and no text at all.
    Outcome outcome = run_engine_program("-y");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "");
}
