// Camera formulas: bases from angles and quaternions, the trackside
// cameras' aim, the averaged ground height, the keyframe flight and the
// chase camera's pose.
#include "present/scene_local.h"

#include "terrain/track_cameras.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

// Computes where cameras stand, how they are turned and how wide they see. Matrices are stored row
// by row, with the camera's right, up and backward axes as columns. The trackside aim advances the
// camera record by one tick per call, so its yaw, pitch and rates carry over to the next one. The
// chase pose remembers its last usable direction between calls and uses the averaged ground height
// to keep the eye above the terrain. The other functions work from their arguments alone.
static constexpr float PI_F = 3.14159265f;
// One tick in seconds; rates per second are multiplied by it.
static constexpr float DT = float(1.0 / 128);

// Brings an angle into -pi..pi by whole turns, so 3.5 becomes about -2.783.
static float wrap_pi(float a)
{
    while (a > PI_F)
        a -= 6.2831855f;
    while (a < -PI_F)
        a += 6.2831855f;
    return a;
}

// Zero counts as positive here.
static int opposite(float a, float b) { return (a < 0) != (b < 0); }

// A rate that follows its target with at most pi rad/s2.
static float follow(float rate, float target)
{
    float e = rate - target;
    // The gap to the target shrinks by pi / 128, about 0.0245 rad/s, per tick, and the limit at 0
    // keeps it from overshooting. A rate of 1 with target 0 becomes about 0.9755.
    e = e < 0 ? std::min(e + PI_F * DT, 0.0f) : std::max(e - PI_F * DT, 0.0f);
    return target + e;
}

void camera_basis_from_angles(float m[9], float pitch, float yaw)
{
    // With both angles 0 the backward column is (0, 0, -1), so the camera looks along +z.
    const float cy = cosf(yaw), sy = sinf(yaw), cp = cosf(pitch), sp = sinf(pitch);
    // columns: right, up, backward
    m[0] = -cy, m[1] = -sp * sy, m[2] = -sy * cp;
    m[3] = 0, m[4] = cp, m[5] = -sp;
    m[6] = sy, m[7] = -sp * cy, m[8] = -cy * cp;
}

void camera_quat_to_matrix(float m[9], float w, float x, float y, float z)
{
    // Expects a unit quaternion; any other length gives a matrix that is not a pure rotation.
    m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y - z * w), m[2] = 2 * (x * z + y * w);
    m[3] = 2 * (x * y + z * w), m[4] = 1 - 2 * (x * x + z * z), m[5] = 2 * (y * z - x * w);
    m[6] = 2 * (x * z - y * w), m[7] = 2 * (y * z + x * w), m[8] = 1 - 2 * (x * x + y * y);
}

void camera_track_rider(TrackCamera *c, const float *controls, const float rider_pos[3], const float rider_vel[3],
                        int just_switched)
{
    // These are references into the camera record, so assigning to them is what saves the new
    // state.
    float &yaw = c->view_state[0], &pitch = c->view_state[1];
    float &yaw_rate = c->view_state[2], &pitch_rate = c->view_state[3];
    float target_yaw, target_pitch;
    if (!g_auto_camera) {
        // Steered by hand, a channel at 1 asks for 67.5 degrees per second of yaw or 45 of pitch.
        target_yaw = controls[0] * 1.1780972f;
        target_pitch = controls[4] * 0.7853982f;
    } else {
        const float d[3] = {rider_pos[0] - c->x, rider_pos[1] - c->y, rider_pos[2] - c->z};
        // The rider's offset one tick ahead. The change in bearing between the two offsets gives
        // the turning rate needed to keep up with the rider.
        const float n[3] = {d[0] + rider_vel[0] * DT, d[1] + rider_vel[1] * DT, d[2] + rider_vel[2] * DT};
        const float y_now = atan2f(d[0], d[2]), y_next = atan2f(n[0], n[2]);
        // Without the wrap, a rider crossing from 3.14 to -3.14 would look like nearly a full turn
        // backward. The limit tames the rate when the rider passes very close.
        float w = std::clamp(wrap_pi(y_next - y_now) / DT, -2 * PI_F, 2 * PI_F);
        const float y0 = just_switched ? y_now : yaw;
        const float err = wrap_pi(y_now - y0);
        // When the rider's bearing is already moving back toward the camera's aim, following that
        // motion would work against the correction, so only the correction remains.
        if (opposite(w, err))
            w = 0;
        // The error adds 1 rad/s per radian, up to pi / 2: a rate of 0.5 with an error of 0.2 asks
        // for 0.7 rad/s.
        target_yaw = w + std::clamp(err, -PI_F / 2, PI_F / 2);
        const float p_now = atan2f(d[1], sqrtf(d[0] * d[0] + d[2] * d[2]));
        const float p_next = atan2f(n[1], sqrtf(n[0] * n[0] + n[2] * n[2]));
        // Pitch needs no wrap, since the horizontal distance is never negative and both angles
        // stay within a quarter turn of level.
        float wp = std::clamp((p_next - p_now) / DT, -2 * PI_F, 2 * PI_F);
        const float p0 = just_switched ? p_now : pitch;
        const float err_p = p_now - p0;
        if (opposite(wp, err_p))
            wp = 0;
        target_pitch = wp + 0.7853981633974483f * err_p;
        if (just_switched) {
            // A camera just taken over looks at the rider at once and
            // eases on from there.
            yaw = y_now;
            pitch = std::clamp(p_now, -PI_F / 2, PI_F / 2);
            // With the rates set to their targets, the follow calls below leave them unchanged.
            yaw_rate = target_yaw;
            pitch_rate = target_pitch;
        }
        if (c->autofovsize > 0) {
            const float dist = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // The factor doubles the half angle and converts it to degrees. An autofovsize of 10
            // at distance 100 gives about 11.4 degrees, so the view narrows as the rider gets
            // farther away.
            const float f = atan2f(c->autofovsize, dist) * 114.59155902616465f;
            if (just_switched) {
                c->fov = f;
            } else {
                // The field of view closes in at 2 degrees per second for each degree of error
                // plus 1, and stops at its target. An error of 10 moves it 21 / 128, about 0.16
                // degrees, this tick.
                const float e = c->fov - f, step = (2 * fabsf(e) + 1) * DT;
                c->fov = e >= 0 ? f + std::max(e - step, 0.0f) : f + std::min(e + step, 0.0f);
            }
        }
    }
    yaw_rate = follow(yaw_rate, target_yaw);
    pitch_rate = follow(pitch_rate, target_pitch);
    yaw += yaw_rate * DT;
    // One correction is enough for a yaw that came in within -pi..pi, as a tick turns it far less
    // than a full turn.
    if (yaw > PI_F)
        yaw -= 6.2831855f;
    else if (yaw < -PI_F)
        yaw += 6.2831855f;
    pitch = std::clamp(pitch + pitch_rate * DT, -PI_F / 2, PI_F / 2);
}

float camera_ground_height_avg(const Terrain *t, float x, float z, float r)
{
    const float s = t->spacing;
    const int32_t n = t->n;
    // Without a usable grid the ground counts as height 0; the negated test also catches a spacing
    // that is not a number.
    if (n <= 0 || !t->heights || !(s > 0))
        return 0;
    const int32_t i0 = int32_t(floorf((x - r) / s)), i1 = int32_t(ceilf((x + r) / s));
    const int32_t j0 = int32_t(floorf((z - r) / s)), j1 = int32_t(ceilf((z + r) / s));
    auto height = [&](int32_t i, int32_t j) {
        // Heights are stored in rows along x, one row per z step. Samples outside the grid repeat
        // its edge, while their weights still use the unclamped position.
        return t->heights[size_t(n) * size_t(std::clamp(j, 0, n - 1)) + size_t(std::clamp(i, 0, n - 1))];
    };
    double sum = 0, weights = 0;
    for (int32_t j = j0; j <= j1; j++)
        for (int32_t i = i0; i <= i1; i++) {
            const float dx = float(i) * s - x, dz = float(j) * s - z;
            const float d = sqrtf(dx * dx + dz * dz);
            // Full weight within r, then a linear fall to 0 over one more spacing, so the mean
            // does not jump as samples enter or leave. With s 2, r 10 and d 11 the weight is 0.5.
            const float w = d < r ? 1 : d < s + r ? (s + r - d) / s : 0;
            if (w > 0)
                sum += double(height(i, j)) * w, weights += w;
        }
    return weights > 0 ? float(sum / weights) : height(i0, j0);
}

void camera_first_person_eye(float h, float out[3])
{
    // h slides the eye in a straight line from a at 0 to b at 1 and is not clamped.
    const float a[3] = {0, 0.5f, -0.4f}, b[3] = {0, 1.058383f, -1.1933695f};
    for (int k = 0; k < 3; k++)
        out[k] = a[k] + h * (b[k] - a[k]);
}

void camera_pitch_down(float m[9], float angle)
{
    const float c = cosf(angle), s = sinf(angle);
    for (int r = 0; r < 3; r++) {
        // Both old values are needed for both new ones, so they are read before either is
        // overwritten. The right column stays as it is, which makes this a turn about the camera's
        // own right axis.
        const float r1 = m[3 * r + 1], r2 = m[3 * r + 2];
        m[3 * r + 1] = c * r1 - s * r2;
        m[3 * r + 2] = s * r1 + c * r2;
    }
}

int camera_keyframe_pose(const CameraKeyframe *keys, int32_t count, int32_t tick, float pos[3], float m[9],
                         float *fov)
{
    // With no keyframes the outputs are left unwritten, so the caller must check the result.
    if (count <= 0)
        return 0;
    int32_t i = 0;
    // Relies on keys sorted by tick: i ends at the first key later than tick.
    while (i < count && keys[i].tick <= tick)
        i++;
    float q[4];
    // Before the first key or from the last one on, the end key's pose is held.
    if (i == 0 || i == count) {
        const CameraKeyframe &k = keys[i == 0 ? 0 : count - 1];
        for (int c = 0; c < 3; c++)
            pos[c] = k.position[c];
        for (int c = 0; c < 4; c++)
            q[c] = k.rotation[c];
        *fov = k.fov;
    } else {
        const CameraKeyframe &a = keys[i - 1], &b = keys[i];
        const float span = float(b.tick - a.tick);
        // Between keys at ticks 100 and 228, tick 132 gives t = 32 / 128 = 0.25.
        const float t = span != 0 ? std::clamp(float(tick - a.tick) / span, 0.0f, 1.0f) : 0.0f;
        for (int c = 0; c < 3; c++)
            pos[c] = a.position[c] + t * (b.position[c] - a.position[c]);
        float qa[4] = {a.rotation[0], a.rotation[1], a.rotation[2], a.rotation[3]};
        // A quaternion and its negative are the same rotation. Flipping one when their dot product
        // is negative makes the blend take the shorter way round.
        if (qa[0] * b.rotation[0] + qa[1] * b.rotation[1] + qa[2] * b.rotation[2] + qa[3] * b.rotation[3] < 0)
            for (float &v : qa)
                v = -v;
        float len = 0;
        for (int c = 0; c < 4; c++) {
            q[c] = qa[c] + t * (b.rotation[c] - qa[c]);
            len += q[c] * q[c];
        }
        // A straight blend comes out shorter than unit length, about 0.92 halfway between
        // rotations 90 degrees apart, so it is scaled back before becoming a matrix.
        len = sqrtf(len);
        if (len > 0)
            for (float &v : q)
                v /= len;
        *fov = a.fov + t * (b.fov - a.fov);
    }
    camera_quat_to_matrix(m, q[3], q[0], q[1], q[2]);
    // Negating the x and z rows is a half turn about the world's vertical axis. The identity
    // quaternion then looks along +z, matching camera_basis_from_angles at zero angles.
    for (int c = 0; c < 3; c++)
        m[c] = -m[c], m[6 + c] = -m[6 + c];
    return 1;
}

void camera_chase_direction(const float b[3], const float v[3], int rigid, float out[3])
{
    const float s2 = v[0] * v[0] + v[2] * v[2];
    if (rigid) {
        out[0] = b[0], out[2] = b[2];
    } else if (s2 < 900) {
        // Up to a horizontal speed of 10 the direction is b alone, and at 30 it reaches v, so it
        // meets the branch for faster speeds without a jump. At 20, k is 0.5.
        const float k = std::clamp((sqrtf(s2) - 10) * 0.05f, 0.0f, 1.0f);
        out[0] = b[0] + (v[0] - b[0]) * k;
        out[2] = b[2] + (v[2] - b[2]) * k;
    } else {
        out[0] = v[0], out[2] = v[2];
    }
    out[1] = 0;
    out[0] = -out[0], out[2] = -out[2];  // the camera sits against the direction
}

void camera_chase_pose(const ChaseInput *in, const Terrain *t, float eye[3], float m[9])
{
    // The last direction of length stands in for one without (a rider at
    // rest facing straight up or down, say).
    static float last_o[2] = {0, 1};
    float ox = in->o[0], oz = in->o[2];
    float len = sqrtf(ox * ox + oz * oz);
    // A direction that is too short or not finite is replaced by the remembered one, which avoids
    // dividing by zero.
    if (len > 1e-6f && std::isfinite(len)) {
        ox /= len, oz /= len;
        last_o[0] = ox, last_o[1] = oz;
    } else {
        ox = last_o[0], oz = last_o[1];
    }
    eye[0] = in->p[0] + in->distance * ox;
    eye[2] = in->p[2] + in->distance * oz;
    eye[1] = in->p[1] + in->height;
    if (t) {
        const float g = camera_ground_height_avg(t, eye[0], eye[2], 10);
        // The eye stays at least 5 ft above the mean ground around it. This comes before the axes
        // are worked out, so a raised camera still points at in->p.
        if (eye[1] < g + 5)
            eye[1] = g + 5;
    }
    float back[3] = {eye[0] - in->p[0], eye[1] - in->p[1], eye[2] - in->p[2]};
    float bl = sqrtf(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
    // An eye exactly on in->p has no direction to look in, so backward becomes +z.
    if (!(bl > 0))
        back[0] = 0, back[1] = 0, back[2] = 1, bl = 1;
    for (float &v : back)
        v /= bl;
    // A right axis with no vertical part keeps the horizon level.
    float right[3] = {back[2], 0, -back[0]};
    float rl = sqrtf(right[0] * right[0] + right[2] * right[2]);
    // Looking straight up or down leaves no horizontal part, so right falls back to the x axis.
    if (!(rl > 0))
        right[0] = 1, right[2] = 0, rl = 1;
    right[0] /= rl, right[2] /= rl;
    // The cross product of backward and right; both are perpendicular unit vectors, so up needs no
    // scaling.
    const float up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                         back[0] * right[1] - back[1] * right[0]};
    for (int r = 0; r < 3; r++) {
        m[3 * r + 0] = right[r];
        m[3 * r + 1] = up[r];
        m[3 * r + 2] = back[r];
    }
}
