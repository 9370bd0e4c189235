// tumbolunex-levels: checks a level pack and plays every level with the level bot, with perfect
// hands, with human ones and without a tap, each run in a worker process.
//
//     tumbolunex-levels PACKFILE [--seeds N] [--levels A-B] [--jobs N] [--plot OUT.png] [--json OUT.json]
//                       [--chaser-waits SHARE]
//     tumbolunex-levels PACKFILE --shot LEVEL:SEED:SECONDS:FILE
//
// Exit codes: 0 every level passed, 1 some level broke a rule (the perfect bot lost a seed, the
// human hands lost too many, a tap was needed in the first 1.5 s, it was won without a tap) or
// the pack has a fault of content, 2 the pack is malformed or the command line is wrong.
#include <cstdio>

#include "levelcheck/LevelCheck.h"

int main(int argc, char** argv) {
    levelcheck::Options o;
    std::string error;
    if (!levelcheck::ParseArgs(argc, argv, o, error)) {
        std::fprintf(stderr,
                     "tumbolunex-levels: %s\nusage: tumbolunex-levels PACKFILE [--seeds N] [--levels A-B] [--jobs N] "
                     "[--plot OUT.png] [--json OUT.json] [--chaser-waits SHARE]\n"
                     "       tumbolunex-levels PACKFILE --shot LEVEL:SEED:SECONDS:FILE\n",
                     error.c_str());
        return 2;
    }
    return levelcheck::RunCheck(o);
}
