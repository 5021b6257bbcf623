// How many files of a batch convert at once when the user leaves it to the
// program ("Automatic").
#pragma once

#include "jobs/conversion_settings.h"

// The number of conversions at once for a batch with settings on a machine
// with cores processors (taken as at least 1): one per core, but two at most
// when the output's video encoder spreads one conversion over every core by
// itself (libx264), and one when that encoder is libvpx, which two at once
// slow down. The figures behind the rule are in the README.
int automatic_conversions_at_once(const ConversionSettings &settings, int cores);

// The processors this process may run on.
int available_cores();
