// Shared by the configuration and setup fuzz targets: the bytes as a file
// in a private folder, read line by line, and the checks every record must pass afterwards.
#pragma once
#include "game/settings_local.h"

#include "files/files.h"
#include "testsupport/fuzz_folder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

inline const char *settings_fuzz_path()
{
    static const std::string path = fuzz_private_folder("settings") + "input";
    return path.c_str();
}

// The bytes read as key=value lines (setup keys alone when setup_only).
inline int settings_fuzz_read(const uint8_t *data, size_t size, int setup_only)
{
    if (size > (1 << 20))
        return 0;
    if (!fuzz_write_file(settings_fuzz_path(), data, size))
        return 0;
    Stream *s = stream_open(settings_fuzz_path(), "rb");
    if (!s)
        return 0;
    config_read_stream(s, setup_only);
    stream_close(s);
    return 1;
}

// Every record within its range, every text terminated within its room,
// and each written back without a fault.
inline void settings_fuzz_check(const SettingKey *keys, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        const SettingKey &k = keys[i];
        if (k.kind == SETTING_NUMBER) {
            const NumberControl *n = static_cast<NumberControl *>(k.control);
            if (!std::isfinite(n->value) || float(n->value) < float(n->min) || float(n->value) > float(n->max))
                abort();
        } else if (k.kind == SETTING_CHOICE) {
            const ChoiceControl *c = static_cast<ChoiceControl *>(k.control);
            if (c->current < 0 || c->current >= c->count)
                abort();
        } else if (k.kind == SETTING_TEXT) {
            const TextControl *t = static_cast<TextControl *>(k.control);
            if (strnlen(t->buffer, size_t(t->max_len) + 1) > size_t(t->max_len))
                abort();
        }
    }
    Stream *s = stream_open(settings_fuzz_path(), "wb");
    if (!s)
        return;
    for (int32_t i = 0; i < count; i++)
        setting_write(s, &keys[i]);
    stream_close(s);
}
