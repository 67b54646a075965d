// Mutexes and LOAM's own growable arrays.
#include "loam/loam.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Recursive, as the kernel mutex it stands for: the thread that holds the
// render mutex through a frame may take it again from the event pump.
struct LoamMutex {
    std::recursive_mutex m;
};

LoamMutex *loam_mutex_create()
{
    return new (std::nothrow) LoamMutex;
}

void loam_mutex_destroy(LoamMutex *m)
{
    delete m;
}

int loam_mutex_lock(LoamMutex *m)
{
    m->m.lock();
    return 1;
}

void loam_mutex_unlock(LoamMutex *m)
{
    m->m.unlock();
}

int loam_array_append(LoamArray *a, const void *element)
{
    if (a->count >= a->capacity) {
        int32_t cap = a->capacity > 0 ? a->capacity * 2 : 16;
        if (cap <= a->capacity)
            return 0;
        void *data = realloc(a->data, (size_t)cap * (size_t)a->elem_size);
        if (!data)
            return 0;
        a->data = data;
        a->capacity = cap;
    }
    char *slot = (char *)a->data + (size_t)a->count * (size_t)a->elem_size;
    if (element)
        memcpy(slot, element, (size_t)a->elem_size);
    else
        memset(slot, 0, (size_t)a->elem_size);
    a->count++;
    return 1;
}
