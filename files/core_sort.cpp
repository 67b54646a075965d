// In-place heap sort with a compare callback. The order of compare calls is
// fixed, so equal keys always come out in the same (unstable) order.
#include "files/files.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

typedef int (*SortCompare)(const void *a, const void *b);

// Eight bytes at a time, then the rest: the race sorts its riders every tick.
static void sort_swap(unsigned char *a, unsigned char *b, int32_t size)
{
    int32_t k = 0;
    for (; k + 8 <= size; k += 8) {
        uint64_t x, y;
        memcpy(&x, a + k, 8);
        memcpy(&y, b + k, 8);
        memcpy(a + k, &y, 8);
        memcpy(b + k, &x, 8);
    }
    for (; k < size; k++) {
        unsigned char t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}

// Sifts node i down within the first n elements.
static void sort_sift_down(unsigned char *base, int32_t i, int32_t n, int32_t size, SortCompare compare)
{
    auto at = [&](int32_t k) { return base + (size_t)k * (size_t)size; };
    int32_t child = 2 * i + 1;
    while (child < n) {
        if (child + 1 < n && compare(at(child + 1), at(child)) > 0)
            child++;
        if (compare(at(child), at(i)) <= 0)
            return;
        sort_swap(at(child), at(i), size);
        i = child;
        child = 2 * i + 1;
    }
}

void sort_heap(void *base, int32_t count, int32_t elem_size, SortCompare compare)
{
    unsigned char *bytes = (unsigned char *)base;
    for (int32_t i = count / 2 - 1; i >= 0; i--)
        sort_sift_down(bytes, i, count, elem_size, compare);
    for (int32_t m = count - 1; m >= 1; m--) {
        sort_swap(bytes, bytes + (size_t)m * (size_t)elem_size, elem_size);
        if (m > 1)
            sort_sift_down(bytes, 0, m, elem_size, compare);
    }
}
