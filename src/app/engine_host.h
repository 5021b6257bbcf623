// The desktop program as the engine's host: the engine's progress messages
// reach the windows through the window message queue.
#pragma once

// Makes the engine post its messages with post_message; the engine's
// HostWindow is then an HWND converted to void *. Called once at start-up,
// before any conversion.
void connect_engine_to_windows();
