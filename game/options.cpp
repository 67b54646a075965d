// The start-up command line: options beginning with "--" (a value in the
// next argument or after '='), "--" to end the options, and at most one
// plain argument, the demo to play. Only the options the game acts on so
// far are here.
#include "game/game.h"

#include <cstdio>
#include <cstring>

namespace {

struct OptionCursor {
    int left;        // arguments left
    char **next;
    int ended;       // a lone "--" was seen
};

// 1 when the current argument is option name (consumed with its value);
// with value null the option is a switch and must match exactly.
int match_option(OptionCursor *c, const char *name, const char **value)
{
    const char *arg = c->next[0];
    if (c->ended || arg[0] != '-' || arg[1] != '-' || strncmp(arg + 2, name, strlen(name)) != 0)
        return 0;
    const char *rest = arg + 2 + strlen(name);
    if (!value) {
        if (*rest)
            return 0;
        c->next++, c->left--;
        return 1;
    }
    if (*rest == '=') {
        *value = rest + 1;
        c->next++, c->left--;
        return 1;
    }
    if (*rest)
        return 0;
    c->next++, c->left--;
    *value = nullptr;
    if (c->left > 0) {
        *value = c->next[0];
        c->next++, c->left--;
    }
    return 1;
}

int bad_arg(const char *option)
{
    fprintf(stderr, "Bad arg for --%s\n", option);
    return 0;
}

}  // namespace

int options_parse(int argc, char **argv, StartOptions *o)
{
    *o = StartOptions{};
    OptionCursor c = {argc - 1, argv + 1, 0};
    while (c.left > 0) {
        const char *v = nullptr;
        if (!c.ended && strcmp(c.next[0], "--") == 0) {
            c.ended = 1;
            c.next++, c.left--;
        } else if (match_option(&c, "nosound", nullptr)) {
            o->nosound = 1;
        } else if (match_option(&c, "learn", nullptr)) {
            g_learn_lines = 1;
        } else if (match_option(&c, "nolearn", nullptr)) {
            g_learn_lines = 0;
        } else if (match_option(&c, "debug", nullptr)) {
            g_debug_level = 1;
        } else if (match_option(&c, "super-debug", nullptr)) {
            g_debug_level = 2;
        } else if (match_option(&c, "practice", nullptr)) {
            g_practice = 1;
        } else if (match_option(&c, "warp", nullptr)) {
            o->warp = 1;
        } else if (match_option(&c, "lock-fps", &v)) {
            if (!v || sscanf(v, "%f", &o->lock_fps) != 1)
                return bad_arg("lock-fps");
        } else if (match_option(&c, "record-audio", &v)) {
            o->record_audio = v;
        } else if (match_option(&c, "record-video", nullptr)) {
            o->record_video = 1;
        } else if (match_option(&c, "hidden-pause", nullptr)) {
            o->hidden_pause = 1;
        } else if (match_option(&c, "hidden-hud", nullptr)) {
            o->hidden_hud = 1;
        } else if (match_option(&c, "width", &v)) {
            if (v)
                sscanf(v, "%d", &o->width);
        } else if (match_option(&c, "height", &v)) {
            if (v)
                sscanf(v, "%d", &o->height);
        } else if (match_option(&c, "track", &v)) {
            o->track = v;
        } else if (match_option(&c, "open-home", nullptr)) {
            o->open_home = 1;
            return 1;
        } else if (match_option(&c, "glfinish", nullptr)) {
            o->glfinish = 1;
        } else if (match_option(&c, "connect", &v)) {
            o->connect = v;
        } else if (match_option(&c, "password", &v)) {
            o->password = v;
        } else if (match_option(&c, "fake-lag", &v)) {
            float ms;
            if (!v || sscanf(v, "%f", &ms) != 1)
                return bad_arg("fake-lag");
            g_fake_lag = ms > 0 ? ms / 1000.0 : 0.0;
        } else if (match_option(&c, "fake-loss", &v)) {
            if (!v || sscanf(v, "%f", &g_fake_loss) != 1)
                return bad_arg("fake-loss");
            g_fake_loss = g_fake_loss < 0 ? 0 : g_fake_loss > 100 ? 100 : g_fake_loss;
        } else if (match_option(&c, "accurate-skip", nullptr)) {
            g_accurate_skip = 1;
        } else if (c.next[0][0] == '-' && !c.ended) {
            fprintf(stderr, "bad option '%s'\n", c.next[0]);
            return 0;
        } else if (o->demo) {
            fprintf(stderr, "Too many files!\n");
            return 0;
        } else {
            o->demo = c.next[0];
            c.next++, c.left--;
        }
    }
    return 1;
}
