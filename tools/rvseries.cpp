// rvseries: the starter points series, written into a folder as
// "starter.series": a field of numbered roster robots and, on every track
// named, an opening round of one race and a round of two motos (so the
// series screens show both kinds of cell).
// Usage: rvseries FOLDER TRACK-FOLDER=NAME...
#include <cstdio>
#include <string>
#include <vector>

// Roster plate numbers (the roster numbers its robots "20" to "99").
static const int ROBOTS[] = {22, 31, 47, 58, 64, 73, 81, 88, 95};
// Points by place 1..40 (the rest 0), for the events and the rounds alike.
static const int POINTS[] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

struct Event {
    std::string name, track;
    int laps, closes;
};

static void points(FILE *f, int on)
{
    for (int i = 0; i < 40; i++)
        fprintf(f, "%d%s", on && i < int(sizeof POINTS / sizeof *POINTS) ? POINTS[i] : 0, i % 20 == 19 ? "\n" : " ");
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: rvseries FOLDER TRACK-FOLDER=NAME...\n");
        return 1;
    }
    std::vector<Event> events;
    for (int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size() || arg.find('"') != std::string::npos) {
            fprintf(stderr, "rvseries: bad track '%s' (want FOLDER=NAME)\n", argv[i]);
            return 1;
        }
        const std::string folder = arg.substr(0, eq), name = arg.substr(eq + 1);
        events.push_back({name + " Opener", folder, 2, 1});
        events.push_back({name + " Moto 1", folder, 2, 0});
        events.push_back({name + " Moto 2", folder, 2, 1});
    }
    const std::string path = std::string(argv[1]) + "/starter.series";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return 1;
    }
    fprintf(f, "\"Rutvane Championship\"\n%d Amateur\n", int(sizeof ROBOTS / sizeof *ROBOTS));
    for (int n : ROBOTS)
        fprintf(f, "%d ", n);
    fprintf(f, "\n%d\n", int(events.size()));
    for (const Event &e : events) {
        fprintf(f, "\n\"%s\" \"%s\"\n0 %d\n", e.name.c_str(), e.track.c_str(), e.laps);
        points(f, 1);
        points(f, e.closes);
    }
    if (fclose(f) != 0) {
        perror(path.c_str());
        return 1;
    }
    return 0;
}
