// The world step's workers: our own implementation of the physics library's
// threading interface, and the per-rider passes that run on the same threads.
//
// The library posts one job per worker for the step; each job walks the
// islands (taking the next free one from a shared counter) and posts the
// island's stepping stages as calls of its own. Here every call posted
// from inside a call, and every call a finished call releases, goes to the
// posting worker's own queue, which no other worker takes from: so each job
// steps its islands whole, one stage after another, exactly as one thread
// steps them. Which worker steps which island varies from run to run, but
// an island's step reads and writes only its own bodies and joints, so the
// world after the step is the same on any number of workers.
//
// Only calls posted from outside the pool (the step's jobs) go to the
// shared queue. The thread that waits (the one that called the world step)
// works as worker 0 while it waits. A worker's own queue needs no lock;
// counts are atomic; one mutex guards the shared queue and the sleeps.
//
// A pass over the riders (physics_pool_for) is one shared job: the caller
// and the workers take its indices from an atomic counter, so entering it
// costs a store and, for sleeping workers only, one wake. A worker out of
// work spins a while before it sleeps, since a tick uses the pool several
// times in a row (the ground pass, the step, the dynamics runs) and a
// sleeping worker costs a system call to wake.
#include "riders/riders_local.h"

#include "loam/loam.h"
#include "state/physics.h"

#include <ode/threading.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct PoolWait {
    std::atomic<int> done;
    int fault;
};

struct PoolCall {
    dThreadedCallFunction *fn;
    void *context;
    dcallindex_t index;
    int *summary_fault;             // the poster's, or null
    PoolCall *dependent;            // released when this call is done, or null
    PoolWait *wait;                 // signalled when this call is done, or null
    std::atomic<intptr_t> count;    // dependencies still open (+1 while running)
    std::atomic<int> started;
    std::atomic<int> fault;
    int32_t owner;                  // the worker whose free list it returns to
    PoolCall *next;                 // in a queue or a free list
};

struct PoolQueue {
    PoolCall *head, *tail;
};

// A worker's own queue and free list are touched by that worker alone;
// records freed by others come back through its returned stack.
struct PoolWorker {
    PoolQueue own;
    PoolCall *free_calls;
    std::atomic<PoolCall *> returned;
    uint32_t joined;  // the last pass this worker took part in
};

struct Pool {
    std::mutex lock;                 // the shared queue, the blocks, the sleeps
    std::condition_variable wake;    // signal moved on while someone sleeps
    PoolQueue shared;
    std::atomic<int32_t> shared_count;  // calls in the shared queue
    // Moved on after every change a spinning or sleeping thread waits for
    // (a shared call queued, a pass opened, a wait done, the pool stopping).
    std::atomic<uint32_t> signal;
    std::atomic<int32_t> sleepers;   // threads asleep on wake, or about to be
    std::atomic<int> stopping;
    // The open pass: written while closed and no worker is inside it.
    void (*for_fn)(void *context, int32_t index);
    void *for_context;
    int32_t for_count;
    std::atomic<int> for_open;
    std::atomic<uint32_t> for_pass;  // moved on at every pass opened
    std::atomic<int32_t> for_next;   // the next index to take
    std::atomic<int32_t> for_busy;   // workers inside the pass
    PoolWorker worker[PHYSICS_THREADS_MAX];
    std::vector<PoolCall *> blocks;  // every call record made, freed at stop
    std::thread threads[PHYSICS_THREADS_MAX];
    int32_t workers;                 // worker 0 is the thread that steps the world
};

// How long a thread out of work spins before it sleeps.
static constexpr int64_t SPIN_NS = 150000;

static inline void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// After a change the waiting threads look for: the spinning ones see the
// signal move, the sleeping ones are woken. (A sleeper counts itself and
// reads the signal under the lock before it waits; with both sides
// sequentially consistent, one of them sees the other.)
static void pool_signal(Pool *p)
{
    p->signal.fetch_add(1);
    if (p->sleepers.load() > 0) {
        std::lock_guard<std::mutex> held(p->lock);
        p->wake.notify_all();
    }
}

static Pool *g_pool;
static thread_local int32_t t_worker = -1;  // this thread's worker number, -1 outside the pool

// The thread that steps the world posts as worker 0 also outside its waits
// (it is the only thread outside the pool that posts).
static int32_t current_worker() { return t_worker < 0 ? 0 : t_worker; }

static void queue_push(PoolQueue *q, PoolCall *c)
{
    c->next = nullptr;
    if (q->tail)
        q->tail->next = c;
    else
        q->head = c;
    q->tail = c;
}

static PoolCall *queue_pop(PoolQueue *q)
{
    PoolCall *c = q->head;
    if (c) {
        q->head = c->next;
        if (!q->head)
            q->tail = nullptr;
    }
    return c;
}

static PoolCall *call_alloc(Pool *p)
{
    const int32_t w = current_worker();
    PoolWorker &me = p->worker[w];
    if (!me.free_calls)
        me.free_calls = me.returned.exchange(nullptr);
    if (!me.free_calls) {
        constexpr int32_t BLOCK = 256;
        PoolCall *block = new PoolCall[BLOCK];
        {
            std::lock_guard<std::mutex> held(p->lock);
            p->blocks.push_back(block);
        }
        for (int32_t k = 0; k < BLOCK; k++) {
            block[k].owner = w;
            block[k].next = me.free_calls;
            me.free_calls = &block[k];
        }
    }
    PoolCall *c = me.free_calls;
    me.free_calls = c->next;
    return c;
}

static void call_free(Pool *p, PoolCall *c)
{
    if (c->owner == current_worker()) {
        c->next = p->worker[c->owner].free_calls;
        p->worker[c->owner].free_calls = c;
        return;
    }
    std::atomic<PoolCall *> &stack = p->worker[c->owner].returned;
    PoolCall *head = stack.load();
    do
        c->next = head;
    while (!stack.compare_exchange_weak(head, c));
}

// A call ready to run goes to the queue of the worker that made it ready;
// one made ready outside the pool goes to the shared queue.
static void call_ready(Pool *p, PoolCall *c)
{
    if (t_worker >= 0) {
        queue_push(&p->worker[t_worker].own, c);
        return;
    }
    {
        std::lock_guard<std::mutex> held(p->lock);
        queue_push(&p->shared, c);
        p->shared_count.fetch_add(1);
    }
    pool_signal(p);
}

static void call_release(Pool *p, PoolCall *c, intptr_t by = 1);

// The call and all it waited for are done: report, release its dependent.
static void call_finish(Pool *p, PoolCall *c)
{
    const int fault = c->fault.load();
    if (c->summary_fault)
        *c->summary_fault = fault;
    PoolCall *dependent = c->dependent;
    if (dependent && fault)
        dependent->fault.store(1);
    if (PoolWait *wait = c->wait) {
        wait->fault = fault;
        wait->done.store(1);  // the waiter may free it from here on
        pool_signal(p);
    }
    call_free(p, c);
    if (dependent)
        call_release(p, dependent);
}

static void call_release(Pool *p, PoolCall *c, intptr_t by)
{
    if (c->count.fetch_sub(by) != by)
        return;
    if (c->started.load())
        call_finish(p, c);
    else
        call_ready(p, c);
}

static void call_run(Pool *p, PoolCall *c)
{
    c->started.store(1);
    c->count.store(1);  // the run itself; calls it makes depend on it through alter
    if (!c->fn(c->context, c->index, reinterpret_cast<dCallReleaseeID>(c)))
        c->fault.store(1);
    call_release(p, c);
}

static void for_join(Pool *p, int32_t w);

// The next call for worker w: its own queue first, then the shared one
// (a worker joins an open pass on the way), spinning and then sleeping
// until done (when not null) is set or the pool stops.
static PoolCall *call_take(Pool *p, int32_t w, const PoolWait *done)
{
    if (PoolCall *c = queue_pop(&p->worker[w].own))
        return c;
    int64_t spin_end = 0;
    for (uint32_t spins = 1;; spins++) {
        const uint32_t seen = p->signal.load();
        if (p->stopping.load() || (done && done->done.load()))
            return nullptr;
        if (w > 0 && p->for_open.load() && p->for_pass.load() != p->worker[w].joined) {
            for_join(p, w);
            spin_end = 0;
            continue;
        }
        if (p->shared_count.load() > 0) {
            std::lock_guard<std::mutex> held(p->lock);
            if (PoolCall *c = queue_pop(&p->shared)) {
                p->shared_count.fetch_sub(1);
                return c;
            }
            continue;
        }
        if (spin_end == 0) {
            spin_end = riders_clock_ns() + SPIN_NS;
        } else if (spins % 64 == 0 && riders_clock_ns() > spin_end) {
            std::unique_lock<std::mutex> held(p->lock);
            p->sleepers.fetch_add(1);
            while (p->signal.load() == seen)
                p->wake.wait(held);
            p->sleepers.fetch_sub(1);
            spin_end = 0;
            continue;
        }
        cpu_pause();
    }
}

static void worker_main(Pool *p, int32_t w)
{
    t_worker = w;
    while (PoolCall *c = call_take(p, w, nullptr))
        call_run(p, c);
}

// ---------------------------------------------------------------- the library's interface

static Pool *pool_of(dThreadingImplementationID impl) { return reinterpret_cast<Pool *>(impl); }

struct PoolMutexes {
    dmutexindex_t count;
    std::mutex *mutexes;
};

static dMutexGroupID mutex_group_alloc(dThreadingImplementationID, dmutexindex_t count, const char *const *)
{
    PoolMutexes *g = new PoolMutexes{count, new std::mutex[count ? count : 1]};
    return reinterpret_cast<dMutexGroupID>(g);
}

static void mutex_group_free(dThreadingImplementationID, dMutexGroupID group)
{
    PoolMutexes *g = reinterpret_cast<PoolMutexes *>(group);
    delete[] g->mutexes;
    delete g;
}

static void mutex_lock(dThreadingImplementationID, dMutexGroupID group, dmutexindex_t k)
{
    reinterpret_cast<PoolMutexes *>(group)->mutexes[k].lock();
}

static void mutex_unlock(dThreadingImplementationID, dMutexGroupID group, dmutexindex_t k)
{
    reinterpret_cast<PoolMutexes *>(group)->mutexes[k].unlock();
}

static dCallWaitID wait_alloc(dThreadingImplementationID) { return reinterpret_cast<dCallWaitID>(new PoolWait()); }

static void wait_clear(PoolWait *wait)
{
    wait->done.store(0);
    wait->fault = 0;
}

static void wait_reset(dThreadingImplementationID, dCallWaitID wait) { wait_clear(reinterpret_cast<PoolWait *>(wait)); }

static void wait_free(dThreadingImplementationID, dCallWaitID wait) { delete reinterpret_cast<PoolWait *>(wait); }

static void call_post(dThreadingImplementationID impl, int *summary_fault, dCallReleaseeID *out_releasee,
                      ddependencycount_t dependencies, dCallReleaseeID dependent, dCallWaitID wait,
                      dThreadedCallFunction *fn, void *context, dcallindex_t index, const char *)
{
    Pool *p = pool_of(impl);
    PoolCall *c = call_alloc(p);
    c->fn = fn, c->context = context, c->index = index, c->summary_fault = summary_fault;
    c->dependent = reinterpret_cast<PoolCall *>(dependent);
    c->wait = reinterpret_cast<PoolWait *>(wait);
    c->count.store(intptr_t(dependencies));
    c->started.store(0);
    c->fault.store(0);
    if (c->wait)
        wait_clear(c->wait);
    if (out_releasee)
        *out_releasee = reinterpret_cast<dCallReleaseeID>(c);
    if (dependencies == 0)
        call_ready(p, c);
}

static void call_alter(dThreadingImplementationID impl, dCallReleaseeID releasee, ddependencychange_t change)
{
    call_release(pool_of(impl), reinterpret_cast<PoolCall *>(releasee), -intptr_t(change));
}

// The waiting thread works as worker 0 until the call is done (a worker
// never waits: the library forbids it inside a call).
static void call_wait(dThreadingImplementationID impl, int *out_status, dCallWaitID wait_id, const dThreadedWaitTime *timeout,
                      const char *)
{
    Pool *p = pool_of(impl);
    PoolWait *wait = reinterpret_cast<PoolWait *>(wait_id);
    const bool poll = timeout && timeout->wait_sec == 0 && timeout->wait_nsec == 0;
    const int32_t was = t_worker;
    if (t_worker < 0)
        t_worker = 0;
    while (!poll && !wait->done.load())
        if (PoolCall *c = call_take(p, t_worker, wait))
            call_run(p, c);
    if (out_status)
        *out_status = wait->done.load();
    t_worker = was;
}

static unsigned thread_count(dThreadingImplementationID impl) { return unsigned(pool_of(impl)->workers); }

static int preallocate(dThreadingImplementationID, dsizeint) { return 1; }

static const dThreadingFunctionsInfo POOL_FUNCTIONS = {
    sizeof(dThreadingFunctionsInfo),
    mutex_group_alloc,
    mutex_group_free,
    mutex_lock,
    mutex_unlock,
    wait_alloc,
    wait_reset,
    wait_free,
    call_post,
    call_alter,
    call_wait,
    thread_count,
    preallocate,
};

int physics_pool_start(int32_t workers)
{
    physics_pool_stop();
    if (workers < 2 || workers > PHYSICS_THREADS_MAX)
        return 0;
    Pool *p = new Pool();
    p->workers = workers;
    for (int32_t w = 1; w < workers; w++)
        p->threads[w] = std::thread(worker_main, p, w);
    g_pool = p;
    return 1;
}

void physics_pool_stop()
{
    Pool *p = g_pool;
    if (!p)
        return;
    p->stopping.store(1);
    pool_signal(p);
    for (int32_t w = 1; w < p->workers; w++)
        p->threads[w].join();
    for (PoolCall *block : p->blocks)
        delete[] block;
    delete p;
    g_pool = nullptr;
}

int32_t physics_pool_workers() { return g_pool ? g_pool->workers : 1; }

void physics_pool_attach(dWorldID world)
{
    if (!g_pool) {
        dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
        dWorldSetStepIslandsProcessingMaxThreadCount(world, 1);
        return;
    }
    dWorldSetStepThreadingImplementation(world, &POOL_FUNCTIONS, reinterpret_cast<dThreadingImplementationID>(g_pool));
    dWorldSetStepIslandsProcessingMaxThreadCount(world, unsigned(g_pool->workers));
}

// Worker w inside the open pass, once: it counts itself in before it
// looks, so the caller, which closes the pass and then waits for the count
// to fall to 0, never writes the next pass's fields while a worker reads
// them.
static void for_join(Pool *p, int32_t w)
{
    p->for_busy.fetch_add(1);
    if (p->for_open.load()) {
        p->worker[w].joined = p->for_pass.load();
        void (*fn)(void *, int32_t) = p->for_fn;
        void *context = p->for_context;
        const int32_t count = p->for_count;
        for (int32_t k; (k = p->for_next.fetch_add(1)) < count;)
            fn(context, k);
    }
    p->for_busy.fetch_sub(1);
}

void physics_pool_for(int32_t count, void (*fn)(void *context, int32_t index), void *context)
{
    Pool *p = g_pool;
    if (!p || count < 2 || t_worker >= 0) {
        for (int32_t k = 0; k < count; k++)
            fn(context, k);
        return;
    }
    p->for_fn = fn, p->for_context = context, p->for_count = count;
    p->for_next.store(0);
    p->for_pass.fetch_add(1);
    p->for_open.store(1);
    pool_signal(p);
    // The caller takes indices too, as worker 0 (a pass it opens from
    // inside one runs on this thread alone).
    t_worker = 0;
    for (int32_t k; (k = p->for_next.fetch_add(1)) < count;)
        fn(context, k);
    p->for_open.store(0);
    while (p->for_busy.load() != 0)
        cpu_pause();
    t_worker = -1;
}
