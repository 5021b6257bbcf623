// The program-wide choices of a batch, which the window's Options dialog
// edits and a batch receives with its request.
#pragma once

#include "jobs/output_choices.h"

// Conversions at once left to the program (automatic_conversions_at_once).
inline constexpr int automatic_conversions = 0;

struct BatchOptions {
    // Files converted at once: automatic_conversions, or a number from 1 to
    // the machine's cores.
    int conversions_at_once = automatic_conversions;
    // Whether each output takes its source's modification time.
    bool keep_date = true;
    // What a file whose output name is taken does; the window hands it to
    // the batch with the output choices.
    TakenName taken_name = TakenName::add_number;
};
