#include "app/engine_host.h"

#include "engine/engine.h"
#include "platform/window_messages.h"

namespace {

// Posted, not sent: the engine must never wait for the window.
void post_engine_message(HostWindow window, unsigned message, intptr_t first, intptr_t second)
{
    post_message(static_cast<HWND>(window), message, static_cast<WPARAM>(first), second);
}

}  // namespace

void set_up_engine_host()
{
    set_message_poster(post_engine_message);
    set_engine_host({.handles_signals = false, .has_terminal = false});
}
