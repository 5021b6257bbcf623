/*
 * Tells the engine, once, that this program is its host.
 */
#include "app/engine_host.h"

#include "engine/engine.h"

void set_up_engine_host()
{
    set_engine_host({.handles_signals = false, .has_terminal = false});
}
