// quorvane-worker: converts the jobs that quorvane or quorvane-convert sends
// on its standard input, one at a time, in a process of its own.
#include "jobs/conversion_server.h"

int main()
{
    return run_worker_program();
}
