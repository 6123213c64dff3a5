#pragma once
// The arahinds of the second demo level: "demo_arahind_a" and
// "demo_arahind_b" ("ARAHIND", ids 4074 and 4075) on the demo monster's
// model, standing in the yard's east by the bank, clear of the other
// steps, and nobody's enemies. Both name the squad "demo_arahinds" in
// their brains' level data, so their brains form one arahind squad.
// tools/demo_combat lights them as a level script's fake light does
// (arahind_scripted_task::set_fake_lighting): A at the record's timeouts
// until the light kills it (blinded, cover, crit, dying: its die part
// hits it dead), B at half of them, its light put out once it takes
// cover, so that it stands at ease again.
//
// Tools code: the game thread of a running engine on the yard (the step;
// the brains update with their bodies, so between frames nothing writes
// the light state); plain values in, bytes out (the content).

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_arahind_a_id = 4074, demo_arahind_b_id = 4075;
inline constexpr float demo_arahind_a_position[3] = {9, 0, -4};
inline constexpr float demo_arahind_b_position[3] = {9.5f, 0, -2.5f};
// Each light state's timeout (ms), and the second arahind's coefficient.
inline constexpr u32 demo_arahind_timeout_ms = 400;
inline constexpr float demo_arahind_b_light_coef = 0.5f;

std::vector<entity_fields> demo_arahind_entities();
// The "ARAHIND" record under static-data id 0.
void add_demo_arahind_static_data(chunk_file& config);

struct demo_arahind_run {
    // Empty when both arahinds stood in the yard; else what was missing.
    std::string missing;
    // Their brains share one squad, an arahind squad's.
    bool one_squad = false;
    bool arahind_squad = false;
    // The light states each went through, in order (state changes only).
    std::vector<int> states_a, states_b;
    bool a_died = false;
    // B's state once its light went out and it settled.
    int b_settled = -1;
    // B's state 2 came before A's (printed, not checked: the brains'
    // heavy updates are spread over frames).
    bool b_faster = false;
};
demo_arahind_run light_the_demo_arahinds(void (*frame)(), int frame_limit);
// "demo_combat: the arahinds stand in one arahind squad", "demo_combat:
// the lit arahind went through light states 1 2 3 4 and died of the
// light", "demo_combat: the other arahind took cover at half the timeouts
// and stood at ease when its light went out" (and true), or lines saying
// what they did not.
bool print_demo_arahind_run(const demo_arahind_run& run);

} // namespace vfx
