// The clock and sleep. One 64-bit monotonic count in microseconds serves the
// log stamps, input event times and frame timing; it does not wrap and does
// not jump when the wall clock is set.
#include "loam/loam.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

int64_t loam_time_usec()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int loam_time_now(int64_t *seconds, int32_t *microseconds)
{
    int64_t t = loam_time_usec();
    *seconds = t / 1000000;
    *microseconds = (int32_t)(t % 1000000);
    return 1;
}

// Blocks until the monotonic clock reads at least usec.
static void sleep_until_usec(int64_t usec)
{
    timespec target;
    target.tv_sec = usec / 1000000;
    target.tv_nsec = (long)(usec % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

// Sleeps all but the last millisecond, then yields until the deadline, so a
// wait ends on time without oversleeping by a scheduler quantum.
void loam_sleep(int64_t seconds, int32_t microseconds)
{
    int64_t start = loam_time_usec();
    int64_t duration = seconds * 1000000 + microseconds;
    if (duration < 0)
        return;
    int64_t deadline = start + duration;
    int64_t ms = seconds * 1000 + microseconds / 1000;
    if (ms > 0)
        sleep_until_usec(start + (ms >= 2 ? ms - 1 : ms) * 1000);
    while (loam_time_usec() < deadline)
        sched_yield();
}
