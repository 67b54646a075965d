// Leak checking in test programs that open a window: the system libraries under the window
// keep a few allocations until the process ends (the session-bus
// connection, the GL driver's once-only tables). Only those are excused,
// and the driver libraries' thread-local blocks are read safely.
//
// The driver would be unloaded when the window closes, leaving its
// allocations unreachable and their stacks in an unknown module. Asking the
// unwinder on every malloc to find such frames (fast_unwind_on_malloc=0)
// deadlocks once llvmpipe has compiled code for a draw: the unwinder then
// allocates under its own lock. So the driver libraries are instead pinned
// in memory for the whole run: what they keep stays reachable.
#include <dlfcn.h>

__attribute__((constructor)) static void gl_leaks_pin_driver()
{
    static const char *const libraries[] = {
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char *name : libraries)
        dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);  // absent: nothing to pin
}

// The sanitizer runtime's __tls_get_addr hook guesses the bounds of a
// library's thread-local block from the two words before it whenever the
// block starts 16 bytes into a page, a layout of old C libraries. Ours
// allocate the block with malloc, so that happens by chance (the 24-byte
// block of the GL driver's shader compiler, when the heap falls that way),
// and the guess reads the allocator's own header as a range starting near
// address zero: the leak checker's tracer faults on it at exit ("Tracer
// caught signal 11") after every test has passed. Without the hook the
// block is still scanned, as a heap block the thread's block table holds.
extern "C" const char *__asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" const char *__lsan_default_suppressions()
{
    // llvmpipe can keep a texture deleted while a sampler still used it
    // (a rider's number plate freed after its last draw) and lose it: the
    // driver's own allocation, not one of ours.
    return "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n";
}
