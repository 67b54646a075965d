// Leak checking in test programs that open a window: the system libraries under the window
// keep a few allocations until the process ends (the session-bus
// connection, the GL driver's once-only tables). Only those are excused.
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

extern "C" const char *__lsan_default_suppressions()
{
    // llvmpipe can keep a texture deleted while a sampler still used it
    // (a rider's number plate freed after its last draw) and lose it: the
    // driver's own allocation, not one of ours.
    return "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n";
}
