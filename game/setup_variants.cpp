// The data name of the graphics variant a bike setup choice has selected.
// The choices offer variants by their display names (the file name between
// the family's prefix and ".png"); the built-in default comes first and has
// no file of its own.
#include "game/game.h"

#include "files/files.h"

#include <cstdio>
#include <cstring>

const char *setup_variant_path(const ChoiceControl *choice, const char *default_texture)
{
    if (!choice || !choice->options || choice->current <= 0 || choice->current >= choice->count || !default_texture)
        return nullptr;
    const char *shown = choice->options[choice->current];
    // The family: the default's file name without its extension, then '-'.
    const char *base = strrchr(default_texture, '/');
    base = base ? base + 1 : default_texture[0] == '@' ? default_texture + 1 : default_texture;
    const char *dot = strrchr(base, '.');
    char want[300];
    const int n = snprintf(want, sizeof want, "%.*s-%s.png", int(dot ? dot - base : int(strlen(base))), base,
                           shown ? shown : "");
    if (n <= 0 || size_t(n) >= sizeof want)
        return nullptr;
    for (const char *const *f = file_list_names(); f && *f; f++) {
        const char *slash = strrchr(*f, '/');
        const char *own = slash ? slash + 1 : *f;
        if (strncmp(own, want, size_t(n)) != 0 || (own[n] && strcmp(own + n, ".scram") != 0))
            continue;
        char path[1100];
        const int len = snprintf(path, sizeof path, "@%.*s", int(own - *f) + n, *f);
        if (len > 0 && size_t(len) < sizeof path)
            return str_pool_intern(path);
    }
    return nullptr;
}
