// The dates of files a job writes.
#pragma once

// Gives the file at output the modification time of the file at source, to
// the nanosecond where the file system keeps it; its access time stays.
// Returns 0, or the errno of the failure (output then stays as it was).
int copy_modification_time(const char *source, const char *output);
