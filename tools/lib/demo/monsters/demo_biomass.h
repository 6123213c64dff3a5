#pragma once
// The large biomass of the second demo level: "demo_biomass"
// ("BIOMASS_LARGE", id 4070) on its own model (models/
// monster_model_writer.h), fixed in the yard's south-east, with two crates
// west of it: "demo_biomass_crate" (id 4071), placed outside its attack
// window, and "demo_biomass_far_crate" (id 4072), which stays outside it.
// tools/demo_combat pushes the first crate into the window and orders the
// attack on the two crates, as the attack block does; both lie west of the
// biomass, so it picks the nearer and strikes it from the side, and the
// side attack's "hit_left" tag reports the blow on the left.
//
// Tools code: plain values in, bytes out; the step runs on the game thread
// of a running engine.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_biomass_id = 4070, demo_biomass_crate_id = 4071, demo_biomass_far_crate_id = 4072;
// Clear of the ziruver female's wall and its jump covers (x = -5 and
// about), of the aqua males' water and of the crate rows.
inline constexpr float demo_biomass_position[3] = {10, 0, -8};
inline constexpr float demo_biomass_crate_position[3] = {4, 0, -8};
inline constexpr float demo_biomass_far_crate_position[3] = {3, 0, -8};
// Where the push leaves the crate: a metre west of the biomass.
inline constexpr float demo_biomass_window_position[3] = {9, 0, -7.5f};

std::vector<entity_fields> demo_biomass_entities();
// The "BIOMASS_LARGE" record under static-data id 0: a window of 3 m
// either way along x (the order measures the offset from the target, the
// aiming of each update towards it) and a metre either way across, and the
// model's hit tags.
void add_demo_biomass_static_data(chunk_file& config);

struct demo_biomass_strike {
    // Empty when the biomass could be watched; else what was missing.
    std::string missing;
    int left = 0, right = 0, finished = 0;
};
demo_biomass_strike strike_with_demo_biomass(void (*frame)(), int frame_limit);
// "demo_combat: the biomass struck left" (and true), or a line saying what
// it did not.
bool print_demo_biomass_strike(const demo_biomass_strike& result);

} // namespace vfx
