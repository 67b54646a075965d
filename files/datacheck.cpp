// Alone in its file: only programs that check the game data link the
// digest that the data build generates (rv_game_data_digest).
#include "files/files.h"
#include "files/files_local.h"

int file_find_game_data()
{
    return file_find_game_data_with(g_game_data_digest);
}
