/*
 * Decides, before Qt starts, whether a window could be shown. current_display_environment gathers
 * the platform choice from argv or QT_QPA_PLATFORM, along with DISPLAY and WAYLAND_DISPLAY.
 * display_available then walks the list of platforms Qt would try and asks platform_available
 * about each entry.
 */
#include "app/display_check.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

const char no_display_message[] =
    "quorvane: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "convert from a shell with quorvane-engine or quorvane-convert";

namespace {

std::string environment_variable(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to an empty value, and every check
    // below treats both alike.
    return value ? value : "";
}

// Whether the platform named name (without its ":options") can show windows.
bool platform_available(std::string_view name, const DisplayEnvironment &environment)
{
    if (name == "xcb")
        return !environment.display.empty();
    // Any name beginning with wayland counts as Wayland, so a variant such as wayland-egl also
    // needs WAYLAND_DISPLAY.
    if (name.starts_with("wayland"))
        return !environment.wayland_display.empty();
    return true;
}

}  // namespace

DisplayEnvironment current_display_environment(int argc, char **argv)
{
    DisplayEnvironment environment;
    environment.platform = environment_variable("QT_QPA_PLATFORM");
    // The bound i + 1 < argc keeps the flag's value in range, so a trailing -platform with nothing
    // after it is ignored. When the flag appears more than once, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platform = argv[i + 1];
    }
    environment.display = environment_variable("DISPLAY");
    environment.wayland_display = environment_variable("WAYLAND_DISPLAY");
    return environment;
}

bool display_available(const DisplayEnvironment &environment)
{
    if (environment.platform.empty())
        return !environment.display.empty() || !environment.wayland_display.empty();
    // A list such as "wayland;xcb": Qt tries each in turn.
    std::string_view platforms = environment.platform;
    while (!platforms.empty()) {
        const size_t end = platforms.find(';');
        std::string_view entry = platforms.substr(0, end);
        // Options after ':' are dropped before the check. Tracing "wayland;xcb" with only DISPLAY
        // set: wayland fails, remove_prefix leaves "xcb", and that passes. An empty entry, as in
        // "a;;b", is skipped.
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty() && platform_available(entry, environment))
            return true;
        if (end == std::string_view::npos)
            break;
        platforms.remove_prefix(end + 1);
    }
    return false;
}
