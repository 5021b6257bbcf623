/*
 * Recognises the help and version requests and supplies their text, so the program can answer them
 * without starting Qt. information_request looks at the arguments after the program's name and
 * stops at the first flag it recognises. information_text returns the text to print for that
 * request.
 */
#include "app/command_line_info.h"

#include <cstring>

#include "jobs/program_version.h"

InformationRequest information_request(int argc, char **argv)
{
    // The first recognised flag decides: "--version -h" gives version. Other arguments, such as
    // file names, are skipped.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return InformationRequest::help;
        if (std::strcmp(argv[i], "--version") == 0)
            return InformationRequest::version;
    }
    return InformationRequest::none;
}

std::string information_text(InformationRequest request)
{
    if (request == InformationRequest::version)
        return version_text("quorvane");
    // Any request other than version, none included, gets this usage text.
    return "usage: quorvane [options] [FILE]...\n"
           "Quorvane converts audio and video files. Its window lists the FILEs to\n"
           "convert, as the desktop's \"Open With\" hands them over; more can be added\n"
           "or dropped on it.\n"
           "\n"
           "  -h, --help             show this text and exit\n"
           "      --version          show the version and exit\n"
           "\n"
           "Qt's own options are taken too, among them -platform NAME (the window\n"
           "system: xcb, wayland, offscreen), -style NAME and -reverse.\n"
           "\n"
           "The program needs a display (DISPLAY or WAYLAND_DISPLAY); without one it\n"
           "says so and exits with status 1. It writes its log, pm.log, into the folder\n"
           "it was started from. quorvane-convert converts from a shell without a window.\n";
}
