// rvcourse: writes one of the raceable starter tracks ("cedarcreek",
// "sandhollow"), the one the track folder's last name names.
//
//   rvcourse <track folder> <root folder>
//
// The track's own files go into the track folder; the pictures, models and
// shapes named from the data root (tile pictures, sky, start gate, roost)
// go into the root folder. Both folders must exist. The same bytes on every run.
#include "tools/common/course.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3 || argv[1][0] == '-') {
        fprintf(stderr, "usage: rvcourse <track folder> <root folder>\n");
        return 2;
    }
    std::string track = argv[1];
    while (track.size() > 1 && track.back() == '/')
        track.pop_back();
    const size_t slash = track.rfind('/');
    const std::string dir = slash == std::string::npos ? track : track.substr(slash + 1);
    if (!course_select(dir.c_str())) {
        fprintf(stderr, "rvcourse: no track is called '%s'\n", dir.c_str());
        return 2;
    }
    if (!course_write_ground(track.c_str(), argv[2]) || !course_write_sky(track.c_str(), argv[2], dir.c_str()) ||
        !course_write_objects(track.c_str(), argv[2], dir.c_str()) || !course_write_track(track.c_str())) {
        fprintf(stderr, "rvcourse: could not write the track into '%s'\n", track.c_str());
        return 1;
    }
    return 0;
}
