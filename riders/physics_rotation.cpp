// Rotation helpers of the rider state code.
#include "riders/riders_local.h"

#include <cmath>

void physics_quat_to_matrix(float out[9], float w, float x, float y, float z)
{
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y - w * z);
    out[2] = 2 * (x * z + w * y);
    out[3] = 2 * (x * y + w * z);
    out[4] = 1 - 2 * (x * x + z * z);
    out[5] = 2 * (y * z - w * x);
    out[6] = 2 * (x * z - w * y);
    out[7] = 2 * (y * z + w * x);
    out[8] = 1 - 2 * (x * x + y * y);
}

// The rotation vector of new x old^-1 (the shorter way round, angle 0..pi),
// taken from the quaternion product: w = cos(angle / 2), v = axis
// sin(angle / 2). atan2 keeps small angles exact where an acos of a
// cosine near 1 would not.
void physics_angular_velocity(float out[3], const double old_q[4], const double new_q[4])
{
    out[0] = out[1] = out[2] = 0;
    double aw = new_q[0], ax = new_q[1], ay = new_q[2], az = new_q[3];
    double bw = old_q[0], bx = -old_q[1], by = -old_q[2], bz = -old_q[3];  // the conjugate
    double nb = bw * bw + bx * bx + by * by + bz * bz, na = aw * aw + ax * ax + ay * ay + az * az;
    if (!(na > 1e-12) || !(nb > 1e-12) || !std::isfinite(na) || !std::isfinite(nb))
        return;
    double w = aw * bw - ax * bx - ay * by - az * bz;
    double x = aw * bx + ax * bw + ay * bz - az * by;
    double y = aw * by - ax * bz + ay * bw + az * bx;
    double z = aw * bz + ax * by - ay * bx + az * bw;
    if (w < 0)
        w = -w, x = -x, y = -y, z = -z;
    double s = std::sqrt(x * x + y * y + z * z);
    if (!(s > 0))
        return;
    double angle = 2 * std::atan2(s, w);
    double k = angle / (s * TICK_DT);
    out[0] = float(x * k);
    out[1] = float(y * k);
    out[2] = float(z * k);
}
