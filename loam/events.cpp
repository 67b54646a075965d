// The event ring and the event calls. Events are kept in time order: window
// events carry the time stamp of their system event, device buttons their
// own, so a late-read button can still come out before a later key.
#include "loam/window_local.h"

static int ring_later(const LoamEventRing *r, int32_t i, int64_t seconds, int32_t usec)
{
    return r->seconds[i] > seconds || (r->seconds[i] == seconds && r->usec[i] > usec);
}

int loam_event_ring_push(LoamEventRing *r, int32_t code, int pressed, int64_t seconds, int32_t usec, LoamPlace place)
{
    if (r->count >= LOAM_EVENT_RING_SIZE) {
        // A dropped release can leave a control held; say so once per overflow.
        if (!r->overflow_logged)
            loam_log("Input event ring full: events dropped\n");
        r->overflow_logged = 1;
        return 0;
    }
    r->overflow_logged = 0;
    // Walk back from the newest past every event later than this one.
    int32_t pos = r->count;
    while (pos > 0 && ring_later(r, (r->head + pos - 1) % LOAM_EVENT_RING_SIZE, seconds, usec)) {
        int32_t from = (r->head + pos - 1) % LOAM_EVENT_RING_SIZE;
        int32_t to = (r->head + pos) % LOAM_EVENT_RING_SIZE;
        r->code[to] = r->code[from];
        r->seconds[to] = r->seconds[from];
        r->usec[to] = r->usec[from];
        r->place[to] = r->place[from];
        pos--;
    }
    int32_t at = (r->head + pos) % LOAM_EVENT_RING_SIZE;
    r->code[at] = ((uint32_t)code & ~LOAM_RELEASED) | (pressed ? 0u : LOAM_RELEASED);
    r->seconds[at] = seconds;
    r->usec[at] = usec;
    r->place[at] = place;
    r->count++;
    return 1;
}

int loam_event_ring_pop(LoamEventRing *r, int32_t *code, int32_t *pressed, int64_t *seconds, int32_t *usec,
                        LoamPlace *place)
{
    if (r->count == 0)
        return 0;
    uint32_t c = r->code[r->head];
    *code = (int32_t)(c & ~LOAM_RELEASED);
    *pressed = (c & LOAM_RELEASED) ? 0 : 1;
    if (seconds)
        *seconds = r->seconds[r->head];
    if (usec)
        *usec = r->usec[r->head];
    if (place)
        *place = r->place[r->head];
    r->head = (r->head + 1) % LOAM_EVENT_RING_SIZE;
    r->count--;
    return 1;
}

int loam_event_ring_pop_until(LoamEventRing *r, int32_t *code, int32_t *pressed, int64_t seconds, int32_t usec,
                              LoamPlace *place)
{
    if (r->count == 0 || ring_later(r, r->head, seconds, usec))
        return 0;
    return loam_event_ring_pop(r, code, pressed, nullptr, nullptr, place);
}

void loam_event_push(LoamWindow *w, int32_t code, int pressed, int64_t seconds, int32_t usec, LoamPlace place)
{
    loam_mutex_lock(w->input_mutex);
    loam_event_ring_push(&w->ring, code, pressed, seconds, usec, place);
    loam_mutex_unlock(w->input_mutex);
}

void loam_event_push_now(LoamWindow *w, int32_t code, int pressed)
{
    int64_t s;
    int32_t us;
    loam_time_now(&s, &us);
    loam_event_push(w, code, pressed, s, us);
}

void loam_time_of_sdl(uint32_t stamp, int64_t *last_t, int64_t *seconds, int32_t *usec)
{
    // SDL stamps in its own milliseconds; move them onto the LOAM clock by
    // their age (unsigned, so SDL's tick count may wrap).
    uint32_t age_ms = SDL_GetTicks() - stamp;
    if (age_ms > 0x7FFFFFFFu)   // stamped "in the future": take it as now
        age_ms = 0;
    int64_t t = loam_time_usec() - (int64_t)age_ms * 1000;
    // The two clocks tick apart (SDL's in whole milliseconds), so two events
    // read across a millisecond boundary could come out reversed: a release
    // before its press. SDL queues in time order; keep that order here.
    // Events are only read on the main thread; each window keeps its own
    // last time, as each has its own queue.
    if (t < *last_t)
        t = *last_t;
    *last_t = t;
    *seconds = t / 1000000;
    *usec = (int32_t)(t % 1000000);
}

// Pop under the input mutex: with a time limit (limit set) or without.
static int pop_locked(LoamWindow *w, int32_t *code, int32_t *pressed, const int64_t *limit_s, int32_t limit_us,
                      int64_t *seconds, int32_t *usec)
{
    loam_mutex_lock(w->input_mutex);
    int got = limit_s ? loam_event_ring_pop_until(&w->ring, code, pressed, *limit_s, limit_us, &w->event_place)
                      : loam_event_ring_pop(&w->ring, code, pressed, seconds, usec, &w->event_place);
    loam_mutex_unlock(w->input_mutex);
    return got;
}

static int event_next(LoamWindow *w, int32_t *code, int32_t *pressed, const int64_t *limit_s, int32_t limit_us,
                      int64_t *seconds, int32_t *usec)
{
    loam_pump_messages(w);
    if (pop_locked(w, code, pressed, limit_s, limit_us, seconds, usec))
        return 1;
    loam_devices_poll(w);
    return pop_locked(w, code, pressed, limit_s, limit_us, seconds, usec);
}

int loam_event_next_until(LoamWindow *w, int32_t *code, int32_t *pressed, int64_t seconds, int32_t microseconds)
{
    return event_next(w, code, pressed, &seconds, microseconds, nullptr, nullptr);
}

int loam_event_next_timed(LoamWindow *w, int32_t *code, int32_t *pressed, int64_t *seconds, int32_t *microseconds)
{
    return event_next(w, code, pressed, nullptr, 0, seconds, microseconds);
}

int loam_event_next(LoamWindow *w, int32_t *code, int32_t *pressed)
{
    return event_next(w, code, pressed, nullptr, 0, nullptr, nullptr);
}

int loam_event_place(LoamWindow *w, int32_t *x, int32_t *y)
{
    if (!w || !w->event_place.known)
        return 0;
    *x = w->event_place.x;
    *y = w->event_place.y;
    return 1;
}
