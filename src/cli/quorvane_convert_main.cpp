// quorvane-convert: the desktop program's conversions from a shell.
#include "cli/convert_program.h"

int main(int argc, char **argv)
{
    return run_convert_program(argc, argv);
}
