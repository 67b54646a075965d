// The leak checker over a thread-local block that starts 16 bytes into a
// page, as the GL driver's shader compiler's block sometimes does: the check
// runs through (no fault in its tracer), and what only the block points to
// is no leak.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>

static void *g_held[8192];  // kept reachable: they only steer the heap

TEST(LeakCheck, ThreadLocalBlockSixteenBytesIntoAPage)
{
    void *module = dlopen(RV_TLS_BLOCK_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    auto touch = reinterpret_cast<void *(*)()>(dlsym(module, "tls_block_touch"));
    ASSERT_NE(touch, nullptr);

    // Blocks of the block's size come one after another: take them until
    // the next one starts 16 bytes into a page, then let the C library ask
    // for the thread's block.
    const size_t size = 24;
    g_held[0] = malloc(size);
    g_held[1] = malloc(size);
    const uintptr_t step = uintptr_t(g_held[1]) - uintptr_t(g_held[0]);
    size_t n = 2;
    while (n < std::size(g_held) && (uintptr_t(g_held[n - 1]) + step) % 4096 != 16)
        g_held[n++] = malloc(size);
    const uintptr_t block = uintptr_t(touch());
    ASSERT_EQ(block % 4096, 16u) << "the heap fell otherwise: the case is not shown";

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    for (size_t i = 0; i < n; i++)
        free(g_held[i]);
}
