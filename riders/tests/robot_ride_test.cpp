// Robots riding the oval test track from lines the teacher recorded.
#include "riders/tests/robot_fixture.h"

#include <cstdio>

TEST_F(RobotTrackTest, Explore)
{
    teach(40, 0.5f);
    for (int s = 0; s < g_line_sections; s++) {
        int n = 0;
        for (int i = 0; i < LINE_CANDIDATES; i++)
            n += lines_section(s)[i].count > 0;
        printf("section %d: %d lines\n", s, n);
    }
    Rider *r = add_robot(0);
    int recoveries = 0, last_rec = 0;
    for (int t = 0; t < 30000 && !r->finished; t++) {
        race_harness_tick(nullptr);
        if (r->recovery && !last_rec)
            recoveries++;
        last_rec = r->recovery;
        if (t % 512 == 0) {
            Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
            printf("t %d pos %.1f %.1f v %.1f passed %d fi %d/%d rec %d crash %d thr %.2f st %.2f\n", g_tick, p.x, p.z,
                   frame_speed(r), r->checkpoints_passed, r->follow_index, r->followed_line.count, r->recovery,
                   r->crash_timer, r->throttle, r->steer);
        }
    }
    printf("finished %d at %d, recoveries %d\n", r->finished, g_tick, recoveries);
}

TEST_F(RobotTrackTest, Explore8)
{
    teach(40, 0.5f);
    Rider *rs[8];
    int recoveries[8] = {}, last[8] = {}, crashes[8] = {}, lastc[8] = {};
    for (int i = 0; i < 8; i++)
        rs[i] = add_robot(i);
    int done = 0;
    for (int t = 0; t < 30000 && done < 8; t++) {
        race_harness_tick(nullptr);
        done = 0;
        for (int i = 0; i < 8; i++) {
            Rider *r = rs[i];
            if (r->recovery && !last[i])
                recoveries[i]++;
            last[i] = r->recovery;
            if (r->crash_timer && !lastc[i])
                crashes[i]++;
            lastc[i] = r->crash_timer;
            done += r->finished;
        }
    }
    for (int i = 0; i < 8; i++)
        printf("robot %d finished %d passed %d recoveries %d crashes %d finish tick %d\n", i, rs[i]->finished,
               rs[i]->checkpoints_passed, recoveries[i], crashes[i], rider_get_checkpoint_tick(rs[i], rs[i]->checkpoints_passed - 1));
    for (int s = 0; s < g_line_sections; s++)
        for (int i = 0; i < LINE_CANDIDATES; i++) {
            const LineEntry &e = lines_section(s)[i];
            if (e.count)
                printf("sec %d line %d: succ %d fail %d best %d\n", s, i, e.successes, e.failures, e.best_ticks);
        }
}
