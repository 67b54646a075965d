// Rutvane, the program. Start-up so far is its first step: find the game
// data. The window, the races and the rest join as they are built.
#include "files/files.h"
#include "loam/loam.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (!file_find_game_data()) {
        loam_error_box("Problem starting Rutvane", "Can't find game data\n");
        return 1;
    }
    loam_log("Game data found\n");
    printf("Rutvane found its game data, but nothing is playable yet.\n"
           "So far the program checks its data at start-up; the platform log, the file layer\n"
           "(data folders, \".saf\" archives, gzip and scrambled files, the text scanner),\n"
           "digests and random numbers are built and tested. Run the tests with scripts/test.sh.\n");
    return 0;
}
