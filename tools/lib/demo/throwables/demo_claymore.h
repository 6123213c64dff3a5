#pragma once
// The demo's trip mine ("WEAPON_CLAYMORE"): its world model "demo_claymore"
// (a weapon skeleton, so a "fire" locator along the mine's forward axis;
// a box on its root bone, and a body of 20 kg on that box), its kind's record (16 pellets, the click 300 ms
// before the blast, deletion 1.5 s after it), the mine the demo player
// carries, and the demo's set-down and shot:
//
// demo_claymore_blast: the player sets the mine down (the end of the view
// model's motion, as the hands report it) where the step before left it,
// or at a spot where the shots' way is free of the fights' dead when it is
// not free there; its landing arms it with its
// trigger, then the player shoots it (fire_at_claymore every few frames)
// until it blows; a line (tools/demo_combat prints it and scripts/run.sh checks
// it):  "demo_combat: the mine blew N pellets" (N the cartridge's
// "buck_shot").
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

class claymore;
class uobject;

namespace vfx {

class chunk_file;

inline constexpr const char* demo_claymore_model = "demo_claymore";
inline constexpr u32 demo_claymore_static_id = 0;
inline constexpr s32 demo_claymore_pellets = 16;
// Its blast's view shake ("track_explosion_dist", "track_explosion_target"):
// full at the mine, falling off linearly to this floor at this reach (m).
inline constexpr float demo_claymore_shake_reach = 20, demo_claymore_least_shake = 0.1f;
// The half sizes of its box (centred on the root bone) and its body's mass.
inline constexpr float demo_claymore_half[3] = {0.12f, 0.08f, 0.04f};
inline constexpr float demo_claymore_mass = 20;
// The inventory slot of trip mines (eslot::claymore).
inline constexpr u32 demo_claymore_slot = 14;
// The mine the demo player carries.
inline constexpr u16 demo_carried_claymore_id = 860;
inline constexpr const char* demo_carried_claymore_name = "demo_claymore_0";

claymore_record demo_claymore_record();
void add_demo_claymore_static_data(chunk_file& config);
// The model, its skeleton and mesh, and its physics model.
bool write_demo_claymore(const std::filesystem::path& tree);
// A mine at `position`, its box 2 m wide, 1 m high and 4 m deep in front of
// it; `parent_id` carries it (0xFFFF: it lies in the level).
entity_fields demo_claymore_entity(u16 id, const std::string& name, const float (&position)[3],
                                   u16 parent_id = 0xFFFF, bool active_on_level = false);

// One bullet of the mine's own cartridge (power 50) from `shooter`,
// through the level's bullet server, from 3 m west of the middle of the
// mine's body (its bounds' centre) and 0.5 m above it, aimed there.
void fire_at_claymore(claymore& mine, uobject& shooter);

struct demo_claymore_result {
    // Empty when the mine could be set down; else what was missing.
    std::string missing;
    bool set_down = false;
    bool armed = false;
    // Where it lay when it was looked at for its trigger: its missile
    // state (-1: it was gone by then) and height; its health the last frame
    // it was seen before.
    int missile_state = -1;
    float height = 0;
    float health = 0;
    bool blew = false;
    u32 pellets = 0;
};
demo_claymore_result demo_claymore_blast(void (*frame)(), int frame_limit);
bool print_demo_claymore(const demo_claymore_result& result);

} // namespace vfx
