// The ".saf" table reader over arbitrary bytes: whatever it accepts must
// describe members that lie inside the file.
#include "files/files_local.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;  // fmemopen refuses an empty buffer
    FILE *f = fmemopen((void *)data, size, "rb");
    if (!f)
        return 0;
    GrowArray index;
    grow_array_init(&index, sizeof(FileIndexEntry));
    static char path[] = "fuzz.saf";
    int whole = saf_read_table(f, path, 2, &index);
    fclose(f);
    if (!whole && index.count != 0)
        abort();
    for (int32_t i = 0; i < index.count; i++) {
        FileIndexEntry *e = (FileIndexEntry *)grow_array_at(&index, i);
        if (e->offset < 0 || e->size < 0 || (size_t)e->offset + (size_t)e->size > size)
            abort();
        free(e->name);
    }
    grow_array_free(&index);
    return 0;
}
