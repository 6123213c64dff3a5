#pragma once
// ccartridge: the parameter block of one kind of ammunition. Ammunition
// boxes (weapon_ammo.h), firearms and the other shooting things embed it in
// their static parameters; bullets read it for every shot.
//
// It holds the ballistic coefficients, the tracer and trail models, the
// game material the bullet counts as (an index of game_material::library,
// stored by name), the blast of an exploding cartridge, the particles of
// flight and impact, dispersion, pellets per shot and the ammunition type.
// Everything is zero before a load; ammo_class is set by the owner after
// the block is read (zero in an ammunition box's own record).
//
// Loaded with the record that holds it (the class registry's loading
// thread); read-only afterwards.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/wave_data.h"

class u_archive;

namespace urender {
class model;
}

struct ccartridge {
    using model_ptr = gtl::intrusive_ptr<urender::model>;

    // Bits of `flags`: the file byte "flags0" maps bits 0 to 4 onto 4, 2,
    // 0, 3 and 5; bit 1 is always set.
    static constexpr u16 money_flag = 1u << 5;
    static constexpr u16 always_flag = 1u << 1;
    // Types 0 to 5 are counted by the level; 5 is gold.
    static constexpr u32 counted_types = 6;
    static constexpr u32 gold_type = 5;

    float k_power = 0;
    float k_impulse = 0;
    float k_power_falloff = 0;
    float k_impulse_falloff = 0;
    float k_speed = 0;
    float k_head_coef = 0;
    float k_fire_distance_min = 0;
    float k_fire_distance_max = 0;
    float k_fire_distance = 0;
    float k_pierce = 0;
    float k_tracer_scale_xy = 0;
    float k_tracer_scale_z = 0;
    float k_tracer_min_dist = 0;
    // No material: 0xFFFF (a name the library does not hold).
    u16 material = 0;
    bool k_shoot_through = false;
    model_ptr tracer_mesh;
    model_ptr tracer_mesh_hud;
    str_shared bullet_particles;
    str_shared impact_particles;
    model_ptr trail_mesh;
    u32 trail_time = 0;
    _vec2<float> trail_beg_scale_xy = {0, 0};
    _vec2<float> trail_end_scale_xy = {0, 0};
    float wm_size = 0;
    float k_monster_coef = 0;
    u16 flags = 0;
    wave_data blast;
    u32 ammo_class = 0;
    u32 type = 0;
    float k_disp = 0;
    s32 buck_shot = 0;

    // The 38 keys in file order. Both "k_material" and "ammo_material" name
    // a material; the later one is kept. "blast_hit_max" is raised to
    // "blast_hit_min".
    void load(u_archive& in);
    // The same fields in the same order and widths; both material keys as
    // the name of `material` (empty for none), the flags as the file byte.
    void save(u_archive& out) const;

    bool is_money() const { return (flags & money_flag) != 0; }

    // `flags` with the file byte's bits: the low byte replaced, the high
    // byte kept.
    static u16 flags_of(u8 file_bits, u16 flags);
    static u8 file_bits_of(u16 flags);

    // The class key "ammo_class" before a cartridge section: a class name up
    // to `last_named` (its identifier; an empty name is no class, all ones),
    // the identifier itself after.
    static u32 read_ammo_class(u_archive& in, u16 version, u16 last_named);
    // The same for any static-data key.
    static u32 read_class_key(u_archive& in, const char* key, u16 version, u16 last_named);
};
