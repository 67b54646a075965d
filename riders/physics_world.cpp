// Setting up and closing the physics library, and the one world of the run.
#include "riders/riders_local.h"
#include "riders/physics.h"

#include "loam/loam.h"
#include "state/physics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static int g_ode_ready;

static void ode_log(const char *kind, int number, const char *format, va_list ap)
{
    char text[512];
    vsnprintf(text, sizeof text, format, ap);
    loam_log("ODE %s %d: %s\n", kind, number, text);
}

static void ode_message(int number, const char *format, va_list ap) { ode_log("message", number, format, ap); }

// The library calls these for its internal errors and expects no return.
[[noreturn]] static void ode_fatal(int number, const char *format, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    ode_log("error", number, format, ap);
    fprintf(stderr, "ODE error %d: ", number);
    vfprintf(stderr, format, copy);
    fputc('\n', stderr);
    va_end(copy);
    abort();
}

void riders_init()
{
    if (g_ode_ready)
        return;
    dInitODE2(0);
    dSetMessageHandler(ode_message);
    dSetErrorHandler(ode_fatal);
    dSetDebugHandler(ode_fatal);
    g_ode_ready = 1;
}

void riders_shutdown()
{
    shape_cache_clear();
    if (!g_ode_ready)
        return;
    dCloseODE();
    g_ode_ready = 0;
}

void physics_world_open()
{
    if (!g_ode_ready)  // riders_init comes first; a caller that forgot gets it here
        riders_init();
    g_physics_world = dWorldCreate();
    dWorldSetGravity(g_physics_world, 0, -32, 0);
    g_contact_group = dJointGroupCreate(0);
}

void physics_world_threads_apply()
{
    const int32_t want = g_physics_threads < 1 ? 1 : (g_physics_threads > PHYSICS_THREADS_MAX ? PHYSICS_THREADS_MAX : g_physics_threads);
    if (!g_physics_world || want == physics_pool_workers())
        return;
    // The world lets go of the old pool before it ends.
    dWorldSetStepThreadingImplementation(g_physics_world, nullptr, nullptr);
    physics_pool_stop();
    if (want > 1 && !physics_pool_start(want))
        loam_log("Physics threads: the pool of %d could not be made; one thread steps the world\n", int(want));
    physics_pool_attach(g_physics_world);
}

void physics_world_close()
{
    if (g_physics_world)
        dWorldSetStepThreadingImplementation(g_physics_world, nullptr, nullptr);
    physics_pool_stop();
    race_harness_free_lists();
    if (g_contact_group)
        dJointGroupDestroy(g_contact_group);
    if (g_physics_world)
        dWorldDestroy(g_physics_world);
    g_contact_group = nullptr;
    g_physics_world = nullptr;
}
