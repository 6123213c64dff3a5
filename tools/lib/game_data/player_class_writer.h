#pragma once
// The player's class record in "content\config.bin", as the player's class
// manager reads it:
//
//   u16 version (27; 26 and lower name the money item instead of its id),
//   the object's and the entity's fields, the body's movement record
//   (npc_physics::static_params as it saves), its bones, its six camera
//   sections, the NPC class record's own fields (write_npc_class_fields),
//   the carried items' sections "arms_params" (arms_writer.h's record),
//   "timer_params" and "timer_Oska_params" (timer_writer.h's), then the
//   player's fields in their order: numbers ("fp32", "angle,
//   fp32", "u32", "bool"), "rot_speed" (vec3f), camera tracks, sounds, the
//   section "actor_animation_params", "sdata_money", and the arrays
//   "health_sets", "balance_set" and "balance_set_xbox" ("rec_%04d").
//
//   vfx::player_class_fields player;
//   player.numbers["player_vision_fov"] = 0;       // any number by key
//   player.balance_sets.resize(6);
//   vfx::bytes record = vfx::player_class_record(player, 0);
//
// Keys not given are 0 or empty. `cut` drops that many fields from the end
// (a short file).

#include <map>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"
#include "objects/kinds/brain_static_params.h"
#include "objects/motion/npc_physics.h"
#include "formats/static_data_writer.h"
#include "models/arms_writer.h"
#include "models/timer_writer.h"

namespace vfx {

struct health_set_fields {
    float threshold = 0;
    float restore_rate = 0;
    std::string track = {};
    std::string particles[4] = {};
    std::string sound_health = {};
    std::string sound_hit = {};
};

// The eighteen factors in file order ("health_restore" ...
// "friendly_fire_damage", then "hit_apply_speed"), the two cost modifiers
// and the five flags.
struct balance_set_fields {
    float factors[18] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    bool crosshair = false;
    bool gasmask_remove_on_death = false;
    float ammo_cost_mod = 1;
    float filters_cost_mod = 1;
    bool ranger_mode = false;
    bool ammo_from_weapon = false;
    bool change_filter_on_end = false;
};

struct player_class_fields {
    u16 version = 27;
    static_params_fields object = {};
    entity_static_fields entity = {};
    npc_physics::static_params body = {};
    ai_brain_unit_static_params brain = {};
    body_bone_fields bones = {};
    body_camera_fields cameras = {};
    npc_class_fields npc = {};
    // The carried items' records: by default arms without a view model
    // (they read their own chunk) and timers without models (hidden).
    arms_record_fields arms = {.hud_model = ""};
    timer_record_fields timer = {};
    timer_record_fields timer_Oska = {.digital = false};
    // Numbers by key; u32 fields take the value as it stands.
    std::map<std::string, double> numbers = {};
    // Camera tracks and sounds by key.
    std::map<std::string, std::string> names = {};
    _vec3<float> rot_speed = {0, 0, 0};
    // Version 27 and later: the id; earlier: the name (empty writes an
    // empty string).
    u32 money_id = 0xFFFFFFFF;
    std::string money_name = {};
    std::vector<health_set_fields> health_sets = {};
    std::vector<balance_set_fields> balance_sets = {};
    std::vector<balance_set_fields> balance_sets_xbox = {};
    // The registered class's six motion names after the fields, when set
    // ("gun2pistol_motion" ... "knife_fast_stab").
    std::vector<std::string> motions = {};
    u32 cut = 0;
};

void write_player_class_fields(u_archive& out, const player_class_fields& fields);
bytes player_class_record(const player_class_fields& fields, u8 options);

// The demo player: the demo walker's body (demo_walk.h) with a jump speed
// of 4.5 m/s, six balance sets, three health sets, the vision group inside
// its clamps, the demo timers (timer_writer.h) at the arms' wrist.
player_class_fields demo_player_class();
// The demo player's record in config.bin, under the player's class
// (static-data id 0), with the registered class's six motions.
void add_demo_player_class(chunk_file& config);

} // namespace vfx
