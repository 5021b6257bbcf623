// The desktop program as the engine's host: the engine's progress messages
// reach the windows through the window message queue, and the engine leaves
// the program's signals and standard input alone.
#pragma once

// Makes the engine post its messages with post_message (its HostWindow is
// then an HWND converted to void *), install no signal handlers and ask
// nothing on standard input, which no user watches. Called once at start-up,
// before any conversion.
void set_up_engine_host();
