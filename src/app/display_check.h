// Whether the desktop program has a display to show its windows on. Checked
// before Qt starts, which would otherwise abort the process without one.
#pragma once

#include <string>

// What decides where Qt shows windows.
struct DisplayEnvironment {
    std::string platform;         // the -platform argument, else QT_QPA_PLATFORM; empty: Qt's default
    std::string display;          // DISPLAY, for X11
    std::string wayland_display;  // WAYLAND_DISPLAY
};

// The environment of this process, with the -platform (or --platform)
// argument of argv taking precedence over QT_QPA_PLATFORM, as Qt's does.
DisplayEnvironment current_display_environment(int argc, char **argv);

// Whether one of the platforms Qt would try can show windows: X11 needs
// DISPLAY, Wayland needs WAYLAND_DISPLAY, Qt's default either of them; any
// other platform (offscreen, a frame buffer) needs neither.
bool display_available(const DisplayEnvironment &environment);

// The one line the program prints when there is no display.
extern const char no_display_message[];
