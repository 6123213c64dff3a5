#pragma once
// Entity lists, as levels and saves hold them, written field by field (not
// through the engine's savers, so tests can hold one against the other).
//
// A list is the parameters (the u16 version, 30 now) and then the array
// "entities" of records "rec_%04d"; the archives of lists keep sections in
// place (inline_sections). Each record is a spawn record ("class",
// "static_data_key", "att_bone_id", "id", "parent_id", "att_offset"; up to
// version 24 class and static data may be written as strings) followed by
// the object's spawn data.
//
// Every world object's record begins with the fields all objects share;
// kinds write their own after them (later writers add them here):
//
//   spawn data: "name", "oflags", "sflags", the pose, "visual", "dao_val",
//     "render_aux_val", the graph array ("vss_ver_6": no record, the
//     object's graph record or a script reference's name),
//     "vs_active", "spatial_sector";
//   state: "_props0" (id, base id), "_props1" (object flags), "vs" (the
//     count of named graphs, none of them with a graph here), and, for a
//     model with a skeleton control, "control_type" and "game_mtl_override",
//     the state of a direct player ("_update_tracks_last_time" unset,
//     "playing_motions" and a record per motion) and the root mover's "bind_xform",
//     "pos_last", "lin_vel" and "flags".
//
//   u_archive_ptr out = create_u_archive_stream(storage, 0);
//   vfx::write_object_spawn(*out, {.name = "crate", .visual = "crate"});

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/npc_data_writer.h"
#include "formats/content_writers.h"
#include "core/math/constants.h"
#include "core/archive/u_archive.h"
#include "game_data/save_writer.h"

namespace vfx {

// Bits of "oflags".
namespace oflag {
inline constexpr u8 render_option0 = 1u << 0;
inline constexpr u8 render_option1 = 1u << 1;
inline constexpr u8 ghost = 1u << 2;
inline constexpr u8 casts_shadow = 1u << 3;
inline constexpr u8 fixed_sector = 1u << 4;
inline constexpr u8 never_sleeps = 1u << 5;
inline constexpr u8 force_realtime = 1u << 6;
inline constexpr u8 dao = 1u << 7;
} // namespace oflag

// Bits of "sflags".
namespace sflag {
inline constexpr u8 net_relevant = 1u << 0;
inline constexpr u8 keep_in_save_base = 1u << 1;
} // namespace sflag

struct object_spawn_fields {
    std::string name = {};
    u8 oflags = oflag::render_option0 | oflag::render_option1 | oflag::casts_shadow | oflag::dao;
    u8 sflags = 0;
    // Rows x, y, z (their lengths are the scale) and the position.
    float pose[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::string visual = {};
    u16 dao_val = 100;
    float aux[3] = {0, 0, 0};
    u16 spatial_sector = 0xFFFF;
    // A script reference's shared script: written as the one record of the
    // graph array when not empty.
    std::string script_reference = {};
    // The object's own graph record (script_writer.h), written as the one
    // record of the graph array when set, in place of a reference.
    std::function<void(u_archive&)> graph = {};
};

struct object_state_fields {
    u16 id = 0;
    u16 base_id = 0xFFFF;
    u32 object_flags = 0;
    u32 graph_count = 1;
    // The object's model has a skeleton control: the two fields follow.
    bool has_control = false;
    u8 control_type = 0;
    u8 game_mtl_override = 0;
    // With control_type bit 0 the direct player's state follows, written as
    // a player without motions; then, with bit 3 too, the root mover's.
    float mover_base[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    float mover_last[3] = {0, 0, 0};
    float mover_velocity[3] = {0, 0, 0};
    // Bit 0 root-movement mode, bit 1 local mode, bit 2 its saved copy.
    u8 mover_flags = 0;
    // The motions the direct player saves, by name, each playing a quarter
    // of a second in (player_time) on channel 1 of the whole skeleton with
    // the blend flags player_flags (0x20: with inverse root keys).
    std::vector<std::string> player_motions = {};
    float player_time = 0.25f;
    u8 player_flags = 0x03;
};

// The direct player's saved state alone (the part of write_object_state
// above its root mover).
void write_direct_player_state(u_archive& out, const object_state_fields& fields);

struct spawn_record_fields {
    u32 class_id = 0;
    u32 static_id = 0;
    // With `strings`, the names are written instead of the two ids.
    bool strings = false;
    std::string class_name = {};
    std::string static_name = {};
    std::string point = {};
    u16 id = 0;
    u16 parent_id = 0xFFFF;
    // Three rows of four floats (the transposed 4x3 offset).
    float offset[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

// An effect's own spawn data, after the object's ("EFFECT" and every
// entity): the start-up motion, the default sound, the particle effect, the
// interest, the labels and the two common-script lists (empty here).
struct effect_spawn_fields {
    std::string startup_animation = {};
    std::string bone_part = "default";
    u16 start_frame = 0;
    float speed = 1;
    // Bit 0 absolute speed, bit 1 hold the start frame.
    u8 startup_flags = 0;
    u8 force_looped = 0;
    std::string sound = {};
    // The volume times 255 / 2.
    u8 sound_volume = 128;
    u8 sound_filter = 0;
    std::string particles = {};
    // Bit 0 play at start-up, bit 1 local, bit 2 position only.
    u8 particle_flags = 0;
    u16 min_importance = 0;
    u16 max_importance = 0;
    u8 interest_type = 0;
    u16 duration = 0;
    float interest_speed = 0.5f;
    float distance = 1;
    std::vector<std::string> labels = {};
};

// One saved script sound: the block reference of its action (block 0xFFFF:
// none), an empty end callback, the sound's name and "flags" (bit 0 speech,
// bit 1 looped, bit 2 time-scaled, bit 3 music); the rest for sounds that
// are not speech.
struct saved_sound_fields {
    u16 action_entity = 0xFFFF;
    std::string action_graph = {};
    u16 action_block = 0xFFFF;
    std::string sound = {};
    u8 flags = 0;
    float time = 0;
    u8 filter = 0;
    u8 bus = 255;
    float volume = 1;
};

// An effect's own state, after the object's: the life time and the script
// sounds. `sound_count` is written as the "vs_sounds" count (the number of
// records when it is ~0u).
struct effect_state_fields {
    s32 life_time = -1;
    bool soft = false;
    std::vector<saved_sound_fields> sounds = {};
    u32 sound_count = ~0u;
    u32 paused_index = 0xFFFFFFFF;
    bool start_again = false;
    bool overwrite = false;
};

// A gameplay entity's own spawn data: health, stamina and dying mask come
// before the object's fields, the rest after the effect's. `layout` is the
// spawn version the fields are laid out for: up to 2 the collision group is
// the bool "no_collision", 3 writes "collisions_group" and only the model
// of a saved shell, 4 and later the model, skeleton and bone count too.
// A shell's saved state is the physics library's own; here it is one u32
// "shell_state" (what the test shells read), or the physics shell's record
// when `shell` is set, written when `shell_written`.
struct entity_spawn_fields {
    struct link {
        u16 target = 0xFFFF;
        std::string src_bone = {};
        std::string dst_bone = {};
        float distance = 0;
    };

    u16 layout = 4;
    float health = 100;
    float stamina = 0;
    u32 dying_mask = 0;
    // Bit 0 collision exists, bit 1 second shell option, bit 2 transform
    // motions.
    u8 add_physics_flags = 0;
    u8 friend_type = 0;
    u8 reaction_type = 0;
    std::vector<std::string> fixed_bones = {};
    // Bit 0 physics, 1 run-time shell, 2 sleeping, 3 first shell option, 4
    // kinematic on detach, 5 shell type 1, 6 collision form, 7 blocks AI
    // line of sight.
    u8 physics_flags = 0;
    float break_impulse_threshold = 0;
    u8 collisions_group = 1;
    bool no_collision = false;
    std::string break_particles_break = {};
    std::string break_particles_death = {};
    std::string break_sound_death = {};
    u32 shell_model = 0;
    u32 shell_skeleton = 0;
    u32 shell_bones = 0;
    bool shell_written = false;
    u32 shell_state = 0;
    std::vector<link> links = {};
    // When set, a physics shell's own record (save_writer.h) in place of
    // "shell_state".
    const shell_record* shell = nullptr;
};

// A gameplay entity's own state, after the effect's. `close_count` is
// written as the "_object_is_close" count (the number of pairs when ~0u).
struct entity_state_fields {
    u16 last_collisions_group = 0xFFFF;
    u16 user = 0xFFFF;
    float low_health_border = -1;
    float high_health_border = -1;
    u32 vs_flags = 0;
    std::vector<std::pair<u16, float>> close = {};
    u32 close_count = ~0u;
};

// A static prop's own spawn data, after the object's: "flags" (bit 0
// raycast, 1 fixed sector, 2 group from the model: stored inverted from list
// version 24 on) and "collision_group" (used from version 16 on). A
// breakable's health comes before the object's fields, its die fields and
// an empty common-script list after the prop's.
struct static_prop_fields {
    u8 flags = 0x04;
    u8 collision_group = 4;
    bool breakable = false;
    float health = 100;
    std::string die_model = {};
    std::string die_sound = {};
    u8 die_sound_type = 0;
    std::string die_particles = {};
    bool die_particles_ignore_rotation = false;
    bool block_ai_los = false;
};

struct entity_fields {
    spawn_record_fields spawn;
    object_spawn_fields object;
    // The record is an effect's: its own spawn data follows the object's.
    bool is_effect = false;
    effect_spawn_fields effect = {};
    // The record is a gameplay entity's (an effect too).
    bool is_entity = false;
    entity_spawn_fields entity = {};
    // The record is a static prop's ("STATICPROP" or, breakable,
    // "STATICPROP_BREAKABLE").
    bool is_static = false;
    static_prop_fields prop = {};
    // The kind's own fields after all of the above; none when empty.
    std::function<void(u_archive&)> kind_data = {};
    // The kind's own fields right after the spawn record, before all of
    // the above; none when empty.
    std::function<void(u_archive&)> kind_head = {};
};

inline constexpr u16 entity_list_version = 30;
// Sections in place, as lists are kept.
inline constexpr u8 entity_list_options = 0x10;

void write_spawn_record(u_archive& out, const spawn_record_fields& fields);
void write_entity(u_archive& out, const entity_fields& fields);
// The parameters and the array.
void write_entity_list(u_archive& out, const std::vector<entity_fields>& entities,
                       u16 version = entity_list_version);
bytes entity_list(const std::vector<entity_fields>& entities, u16 version = entity_list_version,
                  u8 options = entity_list_options);
// What the host sends for copies: entity records back to back, or whole
// lists one after another, in one archive.
bytes entity_records(const std::vector<entity_fields>& entities, u8 options = entity_list_options);
bytes entity_lists(const std::vector<std::vector<entity_fields>>& lists, u8 options = entity_list_options);

void write_object_spawn(u_archive& out, const object_spawn_fields& fields);
void write_object_state(u_archive& out, const object_state_fields& fields);
void write_effect_spawn(u_archive& out, const effect_spawn_fields& fields);
void write_effect_state(u_archive& out, const effect_state_fields& fields);
// The fields before the object's, and those after the effect's.
void write_entity_head(u_archive& out, const entity_spawn_fields& fields);
void write_entity_spawn(u_archive& out, const entity_spawn_fields& fields);
void write_entity_state(u_archive& out, const entity_state_fields& fields);
// An entity's whole spawn data (object, effect and entity fields), alone in
// an archive of the options.
bytes entity_spawn_data(const object_spawn_fields& object, const effect_spawn_fields& effect,
                        const entity_spawn_fields& entity, u8 options = 0);
// The sub-entity of an entity that carries a second model at an attach
// point of its own: "subent" before the entity's fields, "subent_offset"
// and "subent_attp" (the point by name) after them.
struct sub_entity_fields {
    std::string model;
    matrix_43T offset = m43f_identity;
    std::string point;
};
bytes sub_entity_spawn_data(const sub_entity_fields& sub, const object_spawn_fields& object,
                            const effect_spawn_fields& effect, const entity_spawn_fields& entity, u8 options = 0);
// The class carrying a sub-entity has no class id in the game (no level
// list names it); the fuzz target of entity lists registers it under this
// name, so that its records reach its reader through the registry.
inline constexpr const char* sub_entity_class_name = "ANIM_ENTITYM";
// A gameplay entity's record (gameplay_entity) carrying the sub-entity's
// fields in their places.
entity_fields with_sub_entity(entity_fields entity, const sub_entity_fields& sub);

// A multi-leaf effect ("EFFECTM") under `id` at `position`: an effect's
// record (its leaves are not saved) with the effect's own fields.
entity_fields mleaf_effect_entity(u16 id, const std::string& name, const float (&position)[3],
                                  const effect_spawn_fields& effect);

// A static prop under `id` at `position`, showing `visual`.
entity_fields static_prop_entity(u16 id, const std::string& name, const std::string& visual,
                                 const float (&position)[3], const static_prop_fields& prop);
void write_static_prop_spawn(u_archive& out, const static_prop_fields& fields);
// Level-only kinds under `id` at `position`, each with its own fields after
// the object's: a script holder ("VISUALSCRIPT"; at list versions above 6
// its graph is the object's own, none here), an AI point ("O_AIPOINT") with
// up to four (entity id, weight) links and "ai_map" 0, and an interest
// ("O_INTEREST") with the interest record's authored values.
struct interest_fields {
    u16 min_importance = 1;
    u16 max_importance = 2;
    u8 interest_type = 0;
    u16 duration = 0;
    float speed = 0.5f;
    float distance = 5.0f;
};

entity_fields script_holder_entity(u16 id, const std::string& name, const float (&position)[3]);
entity_fields ai_point_entity(u16 id, const std::string& name, const float (&position)[3],
                              const std::vector<std::pair<u16, float>>& links);
entity_fields interest_entity(u16 id, const std::string& name, const float (&position)[3],
                              const interest_fields& interest);
// A proxy ("PROXY") whose members are the entity ids, in order (0xFFFF:
// no member).
entity_fields proxy_entity(u16 id, const std::string& name, const float (&position)[3],
                           const std::vector<u16>& members);
void write_proxy_members(u_archive& out, const std::vector<u16>& members);
// A gameplay entity ("O_ENTITY", or the kind `class_name`) of the model
// `visual`: a gameplay entity's record and nothing of its own.
entity_fields gameplay_entity(u16 id, const std::string& name, const std::string& visual,
                              const float (&position)[3], const entity_spawn_fields& entity,
                              const char* class_name = "O_ENTITY");
// A ragdoll body ("RAGDOLL") of the model `visual`.
entity_fields ragdoll_entity(u16 id, const std::string& name, const std::string& visual,
                             const float (&position)[3], const entity_spawn_fields& entity);
// An NPC body's level data: "fully_dead" and "dying_from" before the
// entity's record (write_npc_level_head), then after it
// (write_npc_level_data) "base_npc_flags" (bool8: the body's flag bits 4-9),
// "luminocity", "shoot_dispersion_coef", "hit_power_coef",
// "hit_impulse_coef", "offmesh_penalty" (s32, in the file's units),
// "offmesh_reuse_delay", "offmesh_inter_reuse_delay",
// "damage_handle_preset" (and the kind's further presets, `presets`), the
// script reference "movement_hit_vs_ref" (no
// graph: an empty name and "movement_hit_vs_ref_dyn_state_exist" false),
// the brain's level data (the base's `brain_base`, then the kind's
// `brain`, none when empty), then the physics body's "ph_dying".
struct npc_level_fields {
    bool fully_dead = false;
    u8 dying_from = 0;
    u8 flags = 0;
    float luminocity = 0;
    float shoot_dispersion_coef = 1;
    float hit_power_coef = 1;
    float hit_impulse_coef = 1;
    s32 offmesh_penalty = 0;
    u32 offmesh_reuse_delay = 0;
    u32 offmesh_inter_reuse_delay = 0;
    u32 damage_handle_preset = 0;
    std::function<void(u_archive&)> presets = {};
    bool dying = false;
    // A body without a brain (a plain base_npc) reads no brain data.
    bool has_brain = true;
    npc_data::brain_level_fields brain_base = {};
    std::function<void(u_archive&)> brain = {};
    // A human NPC's "active_item": the entity id of the item in its hands
    // (a child of the body), 0xFFFF for none.
    u16 active_item = 0xFFFF;
};
void write_npc_level_head(u_archive& out, const npc_level_fields& fields);
void write_npc_level_data(u_archive& out, const npc_level_fields& fields);

// A simple NPC ("SIMPLE", or another body of the NPC body's level data:
// `kind`) of the model `visual`: a gameplay entity's record inside the
// body's level data.
entity_fields simple_npc_entity(u16 id, const std::string& name, const std::string& visual,
                                const float (&position)[3], const entity_spawn_fields& entity,
                                const npc_level_fields& npc = {}, const char* kind = "SIMPLE");

// A human NPC (`kind`, "NPC" by default) of the model `visual`: the simple
// NPC's records, then the human's inventory part, its "active_item".
entity_fields human_npc_entity(u16 id, const std::string& name, const std::string& visual,
                               const float (&position)[3], const entity_spawn_fields& entity,
                               const npc_level_fields& npc = {}, const char* kind = "NPC");

// An animated-script entity's own fields ("ANIMSCRIPT"): the fourteen
// names (six pad parameters, four pad directions, four keys) and "active".
struct anim_script_fields {
    std::string names[14] = {};
    bool active = false;
};

void write_anim_script(u_archive& out, const anim_script_fields& fields);
entity_fields anim_script_entity(u16 id, const std::string& name, const std::string& visual,
                                 const float (&position)[3], const anim_script_fields& fields);

// A restrictor's own spawn data, after the object's: "label", its shapes,
// "flags0" (bit 0 obstacle, bit 1 kept), "step_gmtrl" (a game-material
// name) and "dynamic_mode". From `layout` 2 on the shapes are the array
// "shapes" of records "shape_%02d": "type", then for a box (1) a section
// "box" with the pose and "h_size" (half extents), for a sphere (0) a
// section "sphere" with "center" and "radius", for any other type nothing
// more. Before layout 2 the first shape stands alone by name: "shape_type"
// ("sphere" for a sphere, "box" otherwise), "shape_sphere_radius" and
// "shape_box_size" (full size). `shape_count` is written as the array's
// count (the number of shapes when ~0u).
struct restrictor_shape {
    u32 type = 0;
    // A box's rows x, y, z and its centre.
    float pose[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    float half_size[3] = {1, 1, 1};
    float center[3] = {0, 0, 0};
    float radius = 1;
};

struct restrictor_fields {
    u16 layout = 2;
    std::string label = {};
    std::vector<restrictor_shape> shapes = {restrictor_shape{}};
    u32 shape_count = ~0u;
    u8 flags0 = 0;
    std::string step_material = "default";
    u8 dynamic_mode = 0;
};

void write_restrictor_spawn(u_archive& out, const restrictor_fields& fields);
// A restrictor kind (`class_name`: "CLAYMORE_ZONE", the zones) under `id`
// at `position`; kinds with fields of their own add them through the
// record's kind_data after the restrictor's.
entity_fields restrictor_entity(const char* class_name, u16 id, const std::string& name,
                                const float (&position)[3], const restrictor_fields& fields);

// A zone ("O_BASEZONE") under `id` at `position`: the restrictor's fields,
// then "zone_type" (0: untyped).
entity_fields zone_entity(u16 id, const std::string& name, const float (&position)[3],
                          const restrictor_fields& fields, u8 zone_type);

// A water zone ("O_WATERZONE") under `id` at `position`: the zone's fields
// (zone type 0), then the water's: "texture", "mask", "color",
// "opacity_near", "opacity_far", "cubemap_opacity", "fresnel", "density",
// "tile_x", "tile_y", "speed", "bump_intensity", "distort_intensity",
// "distort_distant_fade", "farplane", "rdist_lim", "transparency_depth",
// "angle", "reflectgeom", "reflectplayer", "sunshadow", "envlit". Its
// surface is the top of its first box.
struct water_zone_fields {
    std::string texture = {};
    std::string mask = {};
    float color[4] = {0.1f, 0.25f, 0.3f, 1};
    float opacity_near = 0.3f, opacity_far = 0.8f, cubemap_opacity = 0, fresnel = 0.5f, density = 0.5f;
    float tile_x = 1, tile_y = 1, speed = 1, bump_intensity = 0.5f, distort_intensity = 0.5f;
    float distort_distant_fade = 0.5f, farplane = 100, rdist_lim = 60, transparency_depth = 2, angle = 0;
    bool reflectgeom = true, reflectplayer = false, sunshadow = false, envlit = false;
};

void write_water_zone_spawn(u_archive& out, const water_zone_fields& fields);
entity_fields water_zone_entity(u16 id, const std::string& name, const float (&position)[3],
                                const restrictor_fields& fields, const water_zone_fields& water);

// A force field's record (force_field_data's archive form): "type",
// "param_0" ... "param_8", "flags0" (bits 0-3 rigid, cloth, fluid, rotator;
// bit 4 breaking), "rotation_power", "anim_type". `params` holds the
// vortex's defaults.
struct force_field_record {
    u8 type = 0;
    float params[9] = {50, 20, 30, 6, 3, 1, 1, 1, 1};
    u8 flags0 = 0x5;
    float rotation_power[3] = {0, 0, 0};
    u8 anim_type = 0;
};
void write_force_field_record(u_archive& out, const force_field_record& record);

// One volume of a force field ("volume_%02d"): "type" (u32: 0 sphere,
// 1 box, 2 capsule), "pose" (rows x, y, z and the position), "center" (a
// sphere's or capsule's centre, a box's half extents), "radius", "height".
struct force_field_volume {
    u32 type = 1;
    float pose[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    float center[3] = {2, 1, 2};
    float radius = 1;
    float height = 1;
};

// A force field's own spawn data ("FORCE_FIELD"), after the object's: its
// record, then the array "volumes". `volume_count` is written as the
// array's count (the number of volumes when ~0u).
struct force_field_fields {
    force_field_record record = {};
    std::vector<force_field_volume> volumes = {force_field_volume{}};
    u32 volume_count = ~0u;
};
void write_force_field_spawn(u_archive& out, const force_field_fields& fields);
entity_fields force_field_entity(u16 id, const std::string& name, const float (&position)[3],
                                 const force_field_fields& fields);

// Each alone in an archive of the options.
bytes object_spawn_data(const object_spawn_fields& fields, u8 options = 0);
bytes object_state_data(const object_state_fields& fields, u8 options = 0);

// A script reference ("VISUALSCRIPT_REF") naming the shared script
// `reference` in its graph record.
entity_fields script_reference_entity(u16 id, const std::string& name, const float (&position)[3],
                                      const std::string& reference);

// The saved state of a sequence mixer (a ragdoll's, after its entity
// state), without the sequence player's own: "flags0", "_cur_seq",
// "_cur_seq_blend", "_plan" and its steps, "_plan_idx", "_dest_seq",
// "_channels" and their records, "_free_channel", "_free_anim_channel".
// Sequences are written as the CRC of their name (0 for none).
struct mixer_channel_fields {
    u32 anim_channel = 1;
    std::string action = {};
    u32 mark = 0;
};
struct mixer_state_fields {
    bool looped = false;
    std::string current = {};
    u32 current_blend = 0xFFFFFFFF;
    // (sequence, overlap) steps.
    std::vector<std::pair<std::string, float>> plan = {};
    u32 plan_index = 0xFFFFFFFF;
    std::string destination = {};
    std::vector<mixer_channel_fields> channels = {};
    // The count written for the channels; the records' number when ~0.
    u32 channel_count = 0xFFFFFFFF;
    u32 free_channel = 0xFFFFFFFF;
    u32 next_anim_channel = 1;
};
void write_mixer_state(u_archive& out, const mixer_state_fields& fields);

// The player's placement: "reviving" right after the spawn record (before
// the entity's fields), then after them the body's "ph_dying" and
// "active_item" and the player's own: "tired_for_sprint", the six links ("players_hands" ...
// "players_timer_Oska", entity links), "suit_luminocity", "mp_class_type",
// "def_restore_rate", "private_data" (string array), the arrays
// "achievement_data", "points_data", "spend_filters", "money_loot_cent",
// "min_loot_money", the ten lean values, the two lean head camera tracks,
// "ignore_factor", "use_sqr", "check_static" and the array
// "seen_weapon_items". `achievement_count` is written as that array's count
// (the records' number when ~0u).
struct player_dynamic_fields {
    struct achievement {
        std::string name = {};
        s32 value = 0;
        s32 border = 0;
    };
    struct points {
        s32 points = 0;
        std::string comments = {};
    };
    struct seen {
        u32 weapon_id = 0;
        u32 items_mask = 0;
    };
    bool reviving = false;
    // The body's level data ("ph_dying" is its `dying`).
    npc_level_fields npc = {};
    bool tired_for_sprint = false;
    u16 links[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    float suit_luminocity = 0;
    u32 mp_class_type = 0;
    float def_restore_rate = 0;
    std::vector<std::string> private_data = {};
    std::vector<achievement> achievements = {};
    u32 achievement_count = ~0u;
    std::vector<points> points_data = {};
    bool spend_filters = false;
    float money_loot_cent = 0;
    u32 min_loot_money = 0;
    float lean[10] = {};
    std::string lean_head_left_track = {};
    std::string lean_head_right_track = {};
    bool ignore_factor = false, use_sqr = false, check_static = false;
    std::vector<seen> seen_weapon_items = {};
    // The body's inventory part, after the body's: "active_item", the
    // entity id of the item in the hands (0xFFFF none).
    u16 active_item = 0xFFFF;
    // The always-carried items' part, after the body's: the arms' section
    // ("suit_visual", the arms' model for the suit; empty keeps the arms),
    // written inline; the watches' sections hold nothing.
    std::string suit_visual = {};
};
void write_player_head(u_archive& out, const player_dynamic_fields& fields);
void write_player_dynamic(u_archive& out, const player_dynamic_fields& fields);
// A player of `class_id` under `id` at `position`: a gameplay entity's
// record with the player's fields around it.
entity_fields player_entity(u32 class_id, u16 id, const std::string& name, const float (&position)[3],
                            const player_dynamic_fields& player = {}, const entity_spawn_fields& entity = {});

} // namespace vfx
