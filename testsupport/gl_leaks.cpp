// Leak checking in test programs that open a window: the system libraries under the window
// keep a few allocations until the process ends (the session-bus
// connection, the GL driver's once-only tables). Only those are excused.
// The driver is unloaded before the check, so its frames are found only by
// the slow unwinder, through the GLX library that called it.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n";
}
