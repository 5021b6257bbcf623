// How many files of a batch convert at once when the user leaves it to the
// program ("Automatic").
#pragma once

#include "jobs/conversion_settings.h"

// The number of conversions at once for a batch with settings on a machine
// with cores processors (at least 1 either way). See the README for the rule
// and the figures it rests on.
int automatic_conversions_at_once(const ConversionSettings &settings, int cores);

// The processors this process may run on.
int available_cores();
