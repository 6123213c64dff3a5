#pragma once
// Writers of the level's own records, in the form the level reads them:
//
//   write_level_startup   the "startup" record of a level's spawn file,
//                         inside the section "startup" (the environment's
//                         own record comes first, environment_writers.h)
//   write_level_items     "weapon_items_link" and "bought_filters_count"
//   write_particle_info   one saved long-lived effect
//   write_input_state     "state" and "bindings"
//
// Options of the archive decide the form; archive_def::debug_info adds the
// field tags (each name of the startup record tagged "choose").

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "content_writers.h"
#include "environment_writers.h"

namespace vfx {

struct level_startup_record {
    std::string track = {};
    std::string envmap = {};
    std::array<float, 4> envmap_factor = {1, 1, 1, 1};
    std::string color_cube = {};
    float dao_base = 0;
    float view_distance = 100;
    std::string next_level = {};
    std::string back_music = {};
    // Entity ids of the level's weapon items (0xFFFF for none).
    std::vector<u16> items = {};
    u8 bought_filters = 0;
    // Written first, at the head of the record.
    environment_state_record environment = {};
};

struct particle_info_record {
    // Rows of the transposed 4x3 pose.
    float pose[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::array<float, 3> v = {0, 0, 0};
    std::string name = {};
    u16 parent = 0xFFFF;
    std::string locator = {};
    u32 life_time = 0xFFFFFFFF;
    u32 color = 0;
};

void write_level_startup(u_archive& out, const level_startup_record& record);
// The same as a writer to hand on (level_writer.h's level_bin_data): every
// "level.bin" begins with its "startup" record.
std::function<void(u_archive&)> level_startup(const level_startup_record& record = {});
void write_level_items(u_archive& out, const std::vector<u16>& items, u8 bought_filters);
void write_particle_info(u_archive& out, const particle_info_record& record);
// `count` is written as the bindings' count (their number when ~0u).
void write_input_state(u_archive& out, s32 state, const std::vector<s32>& bindings, u32 count = ~0u);

} // namespace vfx
