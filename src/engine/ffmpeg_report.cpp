// The periodic status report, the final statistics and the -vstats lines.
#include "engine/ffmpeg.h"

void write_status_report(int, int64_t, int64_t)
{
}
