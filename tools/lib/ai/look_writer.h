#pragma once
// Writer of the look manager's saved records, as ai_look_manager's and
// ai_interests' load_active read them: an interest list ("items" and the
// entries in their field order) and the whole manager. Fixtures of the
// tests and the seeds of the look fuzz target.

#include <vector>

#include "core/types.h"

class u_archive;

namespace look_state {

// An interest as saved: times are the stored values (ages, 0xFFFFFFFF
// unset, 0xFFFFFFFE the time 0); no end callback (type 0).
struct interest_fields {
    float pos[4] = {1, 1.5f, 4, 1};
    u16 target = 0xFFFF;
    u32 start_age = 100, end_age = 0xFFFFFFFF;
    float interest = 0.5f, ramp = 0.2f, speed_coef = 1, eyes_speed_coef = -1;
    bool look_at_target = false, enabled = true;
    u32 enable_time = 0;
    float look_probability = 1, max_angle = 0;
};

// "items" = `count` (the list's size when 0xFFFFFFFF), then the entries.
void write_interests(u_archive& out, const std::vector<interest_fields>& items, u32 count = 0xFFFFFFFF);

struct manager_fields {
    std::vector<interest_fields> tactical, random, synthetic;
    u32 synthetic_count = 0xFFFFFFFF;
    u16 look_target = 0xFFFF;
    float goal_head[2] = {0.1f, -0.2f};
    u8 aim_mode = 2;
    u32 look_target_index = 0xFFFFFFFF;
    u8 tactical_mode = 0;
    u8 flags = 0;
    u32 ignore_angle_timeout = 0, ignore_angle_timer = 0;
};
void write_look_manager(u_archive& out, const manager_fields& m);

} // namespace look_state
