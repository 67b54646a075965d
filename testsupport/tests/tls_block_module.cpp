// A library with a 24-byte thread-local block, loaded at run time as the GL
// driver loads its shader compiler: the C library gives each thread the
// block from malloc on its first use.
#include <cstdlib>

struct TlsBlock {
    char bytes[16];
    void *held;  // a heap block nothing else points to
};
static thread_local TlsBlock g_block;

extern "C" void *tls_block_touch()
{
    g_block.held = malloc(100);
    return &g_block;
}
