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
           "Built and tested so far, without a game loop to drive them: the platform layer\n"
           "(window, input, audio), the file layer, images, textures, shaders and models,\n"
           "the terrain, and bikes that ride on it. Run the tests with scripts/test.sh.\n");
    return 0;
}
