// quorvane-engine: the transcoding engine from a shell. The arguments are the
// engine's own; no progress is reported and no channel layout is imposed.
#include "cli/engine_information.h"
#include "engine/engine.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const EngineInformation information = engine_information_request(argc, argv);
    if (information != EngineInformation::none) {
        fputs(engine_information_text(information).c_str(), stdout);
        return 0;
    }
    if (argc < 2) {
        fprintf(stderr,
                "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n"
                "Use -h to get full help.\n",
                argv[0]);
        return 1;
    }
    int result = run_engine(argc, argv, 1, 0);
    return result == 0 ? 0 : 1;
}
