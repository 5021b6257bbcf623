// The desktop program as the engine's host: the engine leaves the program's
// signals and standard input alone.
#pragma once

// Makes the engine install no signal handlers and ask nothing on standard
// input, which no user watches. Called once at start-up, before any
// conversion.
void set_up_engine_host();
