// The growable array. Sizes are worked out in size_t with overflow checks:
// a growth that cannot be had is fatal like any other allocation failure,
// never a silently dropped element.
#include "files/files.h"
#include "loam/rv_assert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static const int32_t GROW_ARRAY_START = 16;

// Bytes for n elements of the array; fatal when that does not fit.
static size_t grow_array_bytes(const GrowArray *a, int64_t n)
{
    size_t bytes;
    if (n < 0 || n > INT32_MAX || a->elem_size <= 0 ||
        __builtin_mul_overflow((size_t)n, (size_t)a->elem_size, &bytes) || bytes > (size_t)PTRDIFF_MAX)
        mem_fatal_out_of_memory();
    return bytes;
}

void grow_array_init(GrowArray *a, int32_t elem_size)
{
    RV_ASSERT(elem_size > 0);
    a->elem_size = elem_size;
    a->capacity = GROW_ARRAY_START;
    a->count = 0;
    a->data = mem_alloc_or_die(grow_array_bytes(a, GROW_ARRAY_START));
}

void *grow_array_at(const GrowArray *a, int32_t i)
{
    if (i < 0 || i >= a->count)
        return nullptr;
    return (char *)a->data + (size_t)i * (size_t)a->elem_size;
}

int grow_array_append(GrowArray *a, const void *element)
{
    RV_ASSERT(a->elem_size > 0);
    if (a->count == a->capacity) {  // a zeroed array starts at GROW_ARRAY_START
        int64_t capacity = a->capacity ? (int64_t)a->capacity * 2 : GROW_ARRAY_START;
        a->data = mem_realloc_or_die(a->data, grow_array_bytes(a, capacity));
        a->capacity = (int32_t)capacity;
    }
    memcpy((char *)a->data + (size_t)a->count * (size_t)a->elem_size, element, (size_t)a->elem_size);
    a->count++;
    return 1;
}

int grow_array_insert(GrowArray *a, int32_t i, const void *element)
{
    if (i < 0 || i > a->count)
        return 0;
    grow_array_append(a, element);
    const size_t size = (size_t)a->elem_size;
    char *at = (char *)a->data + (size_t)i * size;
    memmove(at + size, at, (size_t)(a->count - 1 - i) * size);
    memcpy(at, element, size);
    return 1;
}

void grow_array_remove(GrowArray *a, int32_t i)
{
    if (i < 0 || i >= a->count)
        return;
    size_t size = (size_t)a->elem_size;
    char *at = (char *)a->data + (size_t)i * size;
    memmove(at, at + size, (size_t)(a->count - 1 - i) * size);
    a->count--;
}

void grow_array_free(GrowArray *a)
{
    free(a->data);
    memset(a, 0, sizeof *a);
}
