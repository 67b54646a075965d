// The remote riders' snapshot rings: the last 128 states received per slot
// with their ticks, and the packed-form blend between two of them.
#include "net/net.h"
#include "loam/rv_assert.h"
#include "state/race.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Stores each slot's received states in a ring and answers what the state was at a given tick.
// snapshot_store moves the head forward and writes there; snapshot_at_tick walks back from the
// head to the two entries around the tick, then copies one or hands both to snapshot_blend, which
// unpacks each field to float, interpolates and packs it again. The walk relies on ticks
// increasing towards the head. snapshot_clear_all has to run first: the zeroed globals would
// otherwise read as entries stored at tick 0, since emptiness is a negative tick.
uint8_t g_snapshot_states[MAX_RIDERS][MAX_SNAPSHOTS][PACKED_STATE_SIZE];
int32_t g_snapshot_ticks[MAX_RIDERS][MAX_SNAPSHOTS];
int32_t g_snapshot_head[MAX_RIDERS];
uint32_t g_snapshot_last_tick[MAX_RIDERS];
int32_t g_snapshot_ping[MAX_RIDERS];

// Little-endian, so it reads from the last byte down: 34 12 gives 0x1234.
static uint32_t get_field(const uint8_t *p, int32_t n)
{
    uint32_t q = 0;
    for (int32_t i = n - 1; i >= 0; i--)
        q = q << 8 | p[i];
    return q;
}

static void put_field(uint8_t *p, int32_t n, uint32_t q)
{
    for (int32_t i = 0; i < n; i++)
        p[i] = uint8_t(q >> (8 * i));
}

static float field_max(int32_t n) { return float((uint64_t(1) << (8 * n)) - 1); }

static void blend_fraction(uint8_t *out, const uint8_t *a, const uint8_t *b, int32_t n, float t)
{
    const float m = field_max(n);
    const float fa = float(get_field(a, n)) / m, fb = float(get_field(b, n)) / m;
    // The clamp keeps rounding from pushing the value outside what n bytes can hold; the floor
    // below then rounds down.
    const float f = std::clamp(fa + (fb - fa) * t, 0.0f, 1.0f);
    put_field(out, n, uint32_t(std::floor(f * m)));
}

static void blend_quaternion(uint8_t *out, const uint8_t *a, const uint8_t *b, float t)
{
    float qa[4], qb[4], dot = 0;
    for (int i = 0; i < 4; i++) {
        qa[i] = 2 * (float(get_field(a + 2 * i, 2)) / 65535.0f) - 1;
        qb[i] = 2 * (float(get_field(b + 2 * i, 2)) / 65535.0f) - 1;
        dot += qa[i] * qb[i];
    }
    // q and -q are the same rotation, so a negative dot flips one side and the blend takes the
    // shorter way round.
    if (dot < 0)
        for (float &c : qa)
            c = -c;
    float c[4], sum = 0;
    for (int i = 0; i < 4; i++) {
        c[i] = qa[i] + (qb[i] - qa[i]) * t;
        sum += c[i] * c[i];
    }
    // The straight blend shortens the quaternion, so it is scaled back to unit length; a zero sum
    // gives scale 0 instead of a division by zero.
    const float scale = sum > 0 ? 1.0f / std::sqrt(sum) : 0.0f;
    for (int i = 0; i < 4; i++) {
        const float v = std::clamp(c[i] * scale, -1.0f, 1.0f);
        put_field(out + 2 * i, 2, uint32_t(std::floor((v + 1) * 0.5f * 65535)));
    }
}

// A wheel turns at most 1/8 of a turn backward, otherwise forward across
// the wrap.
static uint8_t blend_wheel(uint8_t a, uint8_t b, float t)
{
    float fa = float(a) / 255.0f, fb = float(b) / 255.0f;
    // 230 to 26 at 0.25: fa becomes -25/255, the blend -12.25/255, and adding a turn below gives
    // 242.
    if (fb < fa - 0.125f)
        fa -= 1;
    else if (fb > fa + 0.875f)
        fb -= 1;
    float f = fa + (fb - fa) * t;
    if (f < 0)
        f += 1;
    f = std::clamp(f, 0.0f, 1.0f);
    return uint8_t(std::floor(f * 255));
}

static void fallback(uint8_t out[PACKED_STATE_SIZE], const uint8_t *current)
{
    if (current)
        memcpy(out, current, PACKED_STATE_SIZE);
    else
        memset(out, 0, PACKED_STATE_SIZE);
    out[18] &= 0xfe;
}

void snapshot_clear_all()
{
    for (int32_t s = 0; s < MAX_RIDERS; s++) {
        g_snapshot_head[s] = 0;
        // The state bytes can stay as they are, because a tick of -1 already marks the entry
        // empty.
        std::fill(std::begin(g_snapshot_ticks[s]), std::end(g_snapshot_ticks[s]), -1);
        g_snapshot_last_tick[s] = 0;
        g_snapshot_ping[s] = 0;
    }
}

void snapshot_store(int32_t slot, const uint8_t state[PACKED_STATE_SIZE], int32_t tick)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    if (g_snapshot_ticks[slot][g_snapshot_head[slot]] == tick)
        return;
    const int32_t h = (g_snapshot_head[slot] + 1) % MAX_SNAPSHOTS;
    g_snapshot_head[slot] = h;
    g_snapshot_ticks[slot][h] = tick;
    memcpy(g_snapshot_states[slot][h], state, PACKED_STATE_SIZE);
}

void snapshot_at_tick(int32_t slot, uint8_t out[PACKED_STATE_SIZE], int32_t tick, const uint8_t *current)
{
    RV_ASSERT(slot >= 0 && slot < MAX_RIDERS);
    const int32_t *ticks = g_snapshot_ticks[slot];
    int32_t i = g_snapshot_head[slot], n = 0;
    // Stops at the newest entry older than tick; n counts the entries at or after it, and the
    // bound ends the walk after one full lap.
    while (ticks[i] >= tick && n <= MAX_SNAPSHOTS - 1) {
        i = (i + MAX_SNAPSHOTS - 1) % MAX_SNAPSHOTS;
        n++;
    }
    const int32_t j = (i + 1) % MAX_SNAPSHOTS;
    const int32_t t0 = ticks[i], t1 = ticks[j];
    if (n == 0) {
        if (t0 < 0)
            fallback(out, current);
        else {
            memcpy(out, g_snapshot_states[slot][i], PACKED_STATE_SIZE);
            out[18] &= 0xfe;
        }
        return;
    }
    if (n == MAX_SNAPSHOTS || (t0 < 0 && t1 < 0)) {
        fallback(out, current);
        return;
    }
    // Either the ring holds nothing older, so j is its oldest entry, or t1 is exactly the tick.
    // Both copy the entry as stored, bit 0 of byte 18 included.
    if (t0 < 0 || tick >= t1) {
        memcpy(out, g_snapshot_states[slot][j], PACKED_STATE_SIZE);
        return;
    }
    if (t1 <= t0 || tick <= t0) {
        memcpy(out, g_snapshot_states[slot][i], PACKED_STATE_SIZE);
        return;
    }
    // Needs t1 > t0. Ticks 10 and 20 looked up at 15 give t = 0.5.
    snapshot_blend(out, g_snapshot_states[slot][i], g_snapshot_states[slot][j],
                   float(double(tick - t0) / double(t1 - t0)));
}

void snapshot_blend(uint8_t out[PACKED_STATE_SIZE], const uint8_t a[PACKED_STATE_SIZE],
                    const uint8_t b[PACKED_STATE_SIZE], float t)
{
    // An exact copy avoids the loss of unpacking and flooring, and keeps bit 0 of byte 18.
    if (t == 0) {
        memcpy(out, a, PACKED_STATE_SIZE);
        return;
    }
    for (int32_t k = 0; k < 9; k += 3)
        blend_fraction(out + k, a + k, b + k, 3, t);
    blend_quaternion(out + 9, a + 9, b + 9, t);
    for (int32_t k = 17; k <= 19; k++)
        blend_fraction(out + k, a + k, b + k, 1, t);
    // Has to follow the loop, which blends byte 18 as a whole number and may set bit 0.
    out[18] &= 0xfe;
    for (int32_t k = 20; k < 26; k += 2)
        blend_fraction(out + k, a + k, b + k, 2, t);
    blend_quaternion(out + 26, a + 26, b + 26, t);
    out[34] = blend_wheel(a[34], b[34], t);
    out[35] = blend_wheel(a[35], b[35], t);
    const int32_t la = a[36] & 15, lb = b[36] & 15;
    // The high four bits come from a unblended; the low four are interpolated and truncated: 0x52
    // and 0x93 at 0.5 give 0x52.
    out[36] = uint8_t((a[36] & 0xf0) | (int32_t(float(la) + float(lb - la) * t) & 15));
    blend_fraction(out + 37, a + 37, b + 37, 2, t);
}
