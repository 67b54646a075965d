// rvtrack: writes the procedural starter track into a folder.
//
//   rvtrack <folder> [<track name> [<display name>]]
//
// The track name is the folder's name among the data folders (the files
// name each other through it); it defaults to the folder's last part.
#include "terrain/track_gen.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4 || argv[1][0] == '-') {
        fprintf(stderr, "usage: rvtrack <folder> [<track name> [<display name>]]\n");
        return 2;
    }
    std::string folder = argv[1];
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    const std::string track = argc > 2 ? argv[2] : (slash == std::string::npos ? folder : folder.substr(slash + 1));
    const char *title = argc > 3 ? argv[3] : "Starter Valley";
    if (!terrain_generate_track(folder.c_str(), track.c_str(), title)) {
        fprintf(stderr, "rvtrack: could not write the track into '%s'\n", folder.c_str());
        return 1;
    }
    return 0;
}
