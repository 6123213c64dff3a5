/*
 * Turns plain particle records into archive bytes and builds the particle library of the demo
 * content. The writers work from the outside in: presets, then the arrays of effects, modifs and
 * systems, then each row's fields, action sections and domain sections. The order of the writes is
 * the layout, so a field may not be moved, and some fields change type or are replaced with the
 * effect's version. Values a record doesn't give are filled from tables of defaults, while counts
 * can be overridden to differ from what follows. The demo part composes effects from a few base
 * recipes and patches their action lists by position, so the order in which those recipes list
 * their actions matters too.
 */
#include "graphics/particle_writers.h"

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "graphics/material_writers.h"

namespace vfx {

namespace {

// Section names of the presets, picked by a preset's position in the file record. The array of
// presets may be no longer than this table, and reordering the names would attach the stored
// values to another section.
constexpr const char* particle_preset_names[6] = {"Light Gases",     "Rigid Bodies",   "Liquids",
                                         "Heavy Gases",     "Viscous Liquids", "Warm Smoke"};

// Stores text as a shared string under the "stringz" type. It passes through c_str(), so a name
// with an embedded zero character would be stored only up to that character.
void w_particle_name(u_archive& out, const char* key, const std::string& text)
{
    out.w_str(0, key, "stringz", str_shared(text.c_str()));
}

// Taking the array by reference keeps its length in the type, so passing anything but three floats
// fails to compile.
_vec3<float> particle_vec3(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

void write_particle_preset(u_archive& out, const particle_preset_record& p)
{
    out.w_bool(0, "self_collided", "bool", p.self_collided);
    out.w_fp32(0, "damping", "fp32", p.damping);
    out.w_fp32(0, "friction", "fp32", p.friction);
    out.w_fp32(0, "friction_static", "fp32", p.friction_static);
    out.w_fp32(0, "restitution", "fp32", p.restitution);
    out.w_bool(0, "apply_physx_gravity", "bool", p.apply_physx_gravity);
    out.w_bool(0, "correct_moving", "bool", p.correct_moving);
    out.w_fp32(0, "stiffness", "fp32", p.stiffness);
    out.w_fp32(0, "viscosity", "fp32", p.viscosity);
    out.w_fp32(0, "density", "fp32", p.density);
    out.w_vec3f(0, "acceleration", "vec3f", particle_vec3(p.acceleration));
    out.w_fp32(0, "rbody_coll_distance", "fp32", p.rbody_coll_distance);
    out.w_fp32(0, "particle_size", "fp32", p.particle_size);
}

// The kinds numbered in the file; the others are gaps.
bool names_a_particle_action(u16 type)
{
    // The gaps are 2, 9 to 12, 19, 26, 30 to 49 and everything above 57. write_particle_actions
    // stores nothing but the type for those. Kinds 15 to 18, 50, 52 and 56 are listed although
    // they have no values of their own: they still get "enabled" and "description".
    constexpr u16 kinds[] = {0,  1,  3,  4,  5,  6,  7,  8,  13, 14, 15, 16, 17, 18, 20, 21,
                             22, 23, 24, 25, 27, 28, 29, 50, 51, 52, 53, 54, 55, 56, 57};
    return std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
}

// Avoid and bounce: their values, their domain and "dbg_draw".
void write_surface_action(u_archive& out, const particle_action_record& a)
{
    static const char* const avoid_keys[] = {"magnitude", "epsilon", "look_ahead"};
    static const char* const bounce_keys[] = {"friction", "friction_var", "resilience", "resilience_var", "cutoff"};
    // Only kinds 0 and 1 are sent here, so anything that isn't avoid is bounce.
    const bool avoid = a.type == 0;
    // The length of this list also decides how many values are written: three for avoid, five for
    // bounce. It must match the key array chosen below, and values in the record beyond that
    // length are ignored.
    const std::vector<float> defaults = avoid ? std::vector<float>{1, 0.1f, 1} : std::vector<float>{0.1f, 0, 0.5f, 0, 1};
    // Each missing value falls back by itself. A bounce with the single value 0.3 is stored as
    // friction 0.3, friction_var 0, resilience 0.5, resilience_var 0 and cutoff 1.
    for (size_t i = 0; i < defaults.size(); ++i)
        out.w_fp32(0, avoid ? avoid_keys[i] : bounce_keys[i], "fp32", i < a.values.size() ? a.values[i] : defaults[i]);
    // Without a domain, avoid gets type 5 centred on the origin with radii 0 and 1, and bounce
    // gets type 3 through the origin with its normal along y.
    write_particle_domain(out, a.domain ? *a.domain
                                        : avoid ? particle_domain(5, {{0, 0, 0}}, {0, 1})
                                                : particle_domain(3, {{0, 0, 0}, {0, 1, 0}}));
    out.w_bool(0, "dbg_draw", "bool", false);
}

// A force or target kind's stored value: its key, its form ('f' fp32, 'v'
// vec3f, 'a' ang3f, 'b' bool, '2' vec2f, 'c' a colour's vec4f) and its
// default (the first float for 'f' and 'b').
struct particle_force_key {
    const char* key;
    char form;
    // Components left out of the braces are zero, so a table entry such as {1} is complete for a
    // one-float form. The wider forms read two, three or four of these.
    std::array<float, 4> fallback;
};

// Lists the stored values of a force or target kind in file order. The same order governs how the
// flat list of values in the record is consumed, so changing a row here changes the meaning of the
// values that callers pass.
std::vector<particle_force_key> particle_force_keys(u16 type)
{
    // The three values that kinds 5, 6, 13, 14 and 51 share, always in this order; the last three
    // kinds put their vectors before them and "dbg_draw" after.
    const particle_force_key pull[] = {{"magnitude", 'f', {1}}, {"epsilon", 'f', {0.1f}}, {"max_radius", 'f', {10}}};
    switch (type) {
    case 3: return {{"damping", 'v', {0, 0, 0}}, {"vlow", 'f', {0}}, {"vhigh", 'f', {100}}, {"ignore_rotation", 'b', {0}}};
    case 4: return {{"damping", 'v', {0, 0, 0}}, {"vlow", 'f', {0}}, {"vhigh", 'f', {6.2831855f}}};
    case 5:
    case 6: return {std::begin(pull), std::end(pull)};
    case 7: return {{"dir", 'v', {0, -1, 0}}, {"ignore_rotation", 'b', {0}}};
    case 13: return {{"p", 'v', {0, 0, 0}}, {"axis", 'v', {0, 1, 0}}, pull[0], pull[1], pull[2], {"dbg_draw", 'b', {0}}};
    case 14:
    case 51: return {{"center", 'v', {0, 0, 0}}, pull[0], pull[1], pull[2], {"dbg_draw", 'b', {0}}};
    case 23: return {{"min_speed", 'f', {0}}, {"max_speed", 'f', {1}}};
    case 24: return {{"color", 'c', {0, 0, 0, 1}}, {"scale", 'f', {0}}};
    case 25: return {{"size", '2', {0, 0}}, {"scale", '2', {0, 0}}};
    case 27: return {{"vel", 'v', {0, 0, 0}}, {"scale", 'f', {0}}, {"ignore_rotation", 'b', {0}}};
    case 28: return {{"rvel", 'a', {0, 0, 0}}, {"scale", 'f', {0}}};
    case 29:
        return {{"center", 'v', {0, 0, 0}}, {"axis", 'v', {0, 1, 0}}, {"tightness_exponent", 'f', {1.8f}},
                {"max_radius", 'f', {10}},  {"in_speed", 'f', {10}},     {"up_speed", 'f', {10}},
                {"around_speed", 'f', {50}}, {"dbg_draw", 'b', {0}}};
    // An empty list tells the caller that the kind has no values to store, so write_force_action
    // isn't called for it.
    default: return {};
    }
}

void write_force_action(u_archive& out, const particle_action_record& a, const std::vector<particle_force_key>& keys)
{
    size_t at = 0;
    // Takes the next float of the flat list, or the key's default once the list has run out. The
    // position moves on across keys and components: for kind 3 the values {0.4, 0.4, 0.4} all go
    // to "damping", and "vlow", "vhigh" and "ignore_rotation" then take 0, 100 and false.
    const auto next = [&](float fallback) { return at < a.values.size() ? a.values[at++] : (++at, fallback); };
    for (const particle_force_key& key : keys) {
        if (key.form == 'f') {
            out.w_fp32(0, key.key, "fp32", next(key.fallback[0]));
        } else if (key.form == 'b') {
            // Flags travel in the same float list as the other values; anything but zero is true.
            out.w_bool(0, key.key, "bool", next(key.fallback[0]) != 0);
        } else if (key.form == '2') {
            // The calls must stay inside braces. A braced list is evaluated from left to right,
            // which keeps the components in order, while the arguments of an ordinary function
            // call may be evaluated in any order and could swap them.
            const _vec2<float> v = {next(key.fallback[0]), next(key.fallback[1])};
            out.w_vec2f(0, key.key, "vec2f", v);
        } else if (key.form == 'c') {
            const _vec4<float> v = {next(key.fallback[0]), next(key.fallback[1]), next(key.fallback[2]),
                                    next(key.fallback[3])};
            out.w_color_vec4f(0, key.key, "color, vec4f", v);
        } else {
            const _vec3<float> v = {next(key.fallback[0]), next(key.fallback[1]), next(key.fallback[2])};
            if (key.form == 'a')
                out.w_ang3f(0, key.key, "ang3f", v);
            else
                out.w_vec3f(0, key.key, "vec3f", v);
        }
    }
}

// The source's domain slots in stored order: key, edit type, default.
struct particle_source_slot {
    const char* key;
    u8 edit;
    float fallback;
};
// The position in this table is also the index into the action's list of domains. The edit type
// decides the stored form of the vectors in write_particle_domain (0 vec3f, 1 ang3f, 2 colour),
// and the default is repeated over all three components.
constexpr particle_source_slot particle_source_slots[8] = {
    {"position_dom", 0, 0}, {"color_cdom", 2, 1},   {"color_adom", 0, 1},   {"size_dom", 0, 1},
    {"rot_velocity_dom", 1, 0}, {"rotation_dom", 1, 0}, {"velocity_dom", 0, 0}, {"aux_dom", 0, 1},
};

void write_source_action(u_archive& out, const particle_action_record& a)
{
    const float defaults[3] = {1, 1, 0};
    const char* const keys[3] = {"particle_rate", "spawn_limit", "life_time_sigma"};
    // The values are the rate, the spawn limit and the life time sigma, in that order. A record
    // that gives only the rate gets 1 and 0 for the other two.
    for (size_t i = 0; i < 3; ++i)
        out.w_fp32(0, keys[i], "fp32", i < a.values.size() ? a.values[i] : defaults[i]);
    for (size_t i = 0; i < 8; ++i) {
        const particle_source_slot& slot = particle_source_slots[i];
        // A slot the record doesn't reach becomes a single point of type 0, for example (1, 1, 1)
        // for "size_dom" and (0, 0, 0) for "velocity_dom". A shorter list therefore still yields
        // all the slots.
        particle_domain_record d = i < a.domains.size()
                                       ? a.domains[i]
                                       : particle_domain(0, {{slot.fallback, slot.fallback, slot.fallback}});
        // The slot's edit type replaces the one in the record, so callers can build a colour or a
        // rotation with a plain particle_domain call and it is still stored in the form its key
        // needs. The change is made on a copy.
        d.edit = slot.edit;
        // This flag sits between "rotation_dom" and "velocity_dom" in the stored order, hence the
        // test inside the loop. An unset flag is stored as false.
        if (i == 6)
            out.w_bool(0, "vel_ignore_parent_rot", "bool", a.flag.value_or(false));
        write_particle_domain(out, d, slot.key);
    }
    out.w_bool(0, "dbg_draw", "bool", false);
}

void write_sink_action(u_archive& out, const particle_action_record& a)
{
    // Kinds 20 and 21 share this layout and differ in two points: kind 21 defaults to a point at
    // zero instead of a plane, and it has no "dbg_draw" field at the end.
    const bool velocity = a.type == 21;
    // An unset flag means true here, while the source action reads the same optional member as
    // false. Leaving it unset isn't the same as clearing it.
    out.w_bool(0, "kill_inside", "bool", a.flag.value_or(true));
    write_particle_domain(out,
                          a.domain ? *a.domain
                          : velocity ? particle_domain(0, {{0, 0, 0}})
                                     : particle_domain(3, {{0, 0, 0}, {0, 1, 0}}),
                          "dom");
    if (!velocity)
        out.w_bool(0, "dbg_draw", "bool", false);
}

void write_jet_action(u_archive& out, const particle_action_record& a)
{
    // The first two domains of the list go to "dom" and "acc"; later ones are ignored. Each falls
    // back separately, the first to a ball of radius 1 at the origin, the second to a zero vector.
    write_particle_domain(out, a.domains.size() > 0 ? a.domains[0] : particle_domain(5, {{0, 0, 0}}, {0, 1}), "dom");
    write_particle_domain(out, a.domains.size() > 1 ? a.domains[1] : particle_domain(0, {{0, 0, 0}}), "acc");
    out.w_bool(0, "dbg_draw", "bool", false);
}

// The animation kinds: "animator", "looped" (the first value), and for the
// velocity animation "ignore_rotation" (the second).
void write_anim_action(u_archive& out, const particle_action_record& a)
{
    // A value that is missing counts as false, so an animation action with an empty list is
    // neither looped nor, for kind 55, set to ignore rotation.
    const auto flag = [&](size_t at) { return at < a.values.size() && a.values[at] != 0; };
    w_particle_name(out, "animator", a.animator);
    out.w_bool(0, "looped", "bool", flag(0));
    if (a.type == 55)
        out.w_bool(0, "ignore_rotation", "bool", flag(1));
}

void write_particle_actions(u_archive& out, const std::vector<particle_action_record>& actions, std::optional<u16> count)
{
    // The count can be overridden, but the loop below still writes a section for each action in
    // the list. With two actions and an override of 5, the file says 5 and holds "action_0000" and
    // "action_0001".
    out.w_u16(0, "action_count", "u16", count.value_or(u16(actions.size())));
    for (size_t i = 0; i < actions.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "action_%.4d", int(i));
        const u_archive_ptr section = out.do_w_section(0, name, "section");
        section->w_u16(0, "type", "u16", actions[i].type);
        // For a kind outside the numbering the section ends after its type, since there is no
        // known layout to follow.
        if (!names_a_particle_action(actions[i].type))
            continue;
        section->w_bool(0, "enabled", "bool", actions[i].enabled);
        w_particle_name(*section, "description", actions[i].description);
        const u16 type = actions[i].type;
        // The kind picks the writer, and with it how the record's values, flag and domains are
        // read. Kinds 0 and 1 are tested as a range. The last branch asks the key table and writes
        // nothing more for a kind that has no entry there.
        if (type <= 1)
            write_surface_action(*section, actions[i]);
        else if (type == 22)
            write_source_action(*section, actions[i]);
        else if (type == 20 || type == 21)
            write_sink_action(*section, actions[i]);
        else if (type == 8)
            write_jet_action(*section, actions[i]);
        else if (type == 53 || type == 54 || type == 55 || type == 57)
            write_anim_action(*section, actions[i]);
        else if (const std::vector<particle_force_key> keys = particle_force_keys(type); !keys.empty())
            write_force_action(*section, actions[i], keys);
    }
}

void write_particle_frames(u_archive& out, const particle_effect_record& e)
{
    // Without an override the array writer stores the count itself. It can't store a count that
    // disagrees with the data, which is why the other branch puts the array together by hand.
    if (!e.frame_num_count) {
        u_vector<u16> values;
        for (u16 v : e.frame_num)
            (void)values.push_back(v);
        out.w_u16_array(0, "frame_num", "u16_array", values);
        return;
    }
    // The key and type go in front of the raw data, as for any other field, then the 16-bit count,
    // then the entries as they lie in memory. The number of entries written is that of the record,
    // whatever the count says.
    out.w_debug_info_impl(0, "frame_num", "u16_array");
    const u16 count = *e.frame_num_count;
    out.storage()->w(&count, sizeof(count));
    out.storage()->w(e.frame_num.data(), u32(e.frame_num.size() * sizeof(u16)));
}

void write_particle_effect(u_archive& out, const particle_effect_record& e)
{
    out.w_u16(0, "version", "u16", e.version);
    out.w_fp32(0, "initial_radius", "fp32", e.initial_radius);
    out.w_fp32(0, "time_limit", "fp32", e.time_limit);
    out.w_u16(0, "max_particles", "u16", e.max_particles);
    out.w_u32(0, "warmup_time", "u32", e.warmup_time);
    out.w_fp32(0, "ext_shader_param", "fp32", e.ext_shader_param);
    out.w_fp32(0, "particles_life_time", "fp32", e.particles_life_time);
    out.w_fp32(0, "particle_max_size", "fp32", e.particle_max_size);
    out.w_bool(0, "fl_force_aabb", "bool", e.force_aabb);
    out.w_vec3f(0, "force_aabb_mn", "vec3f", particle_vec3(e.aabb_mn));
    out.w_vec3f(0, "force_aabb_mx", "vec3f", particle_vec3(e.aabb_mx));
    w_particle_name(out, "rate_anim", e.rate_anim);
    out.w_bool(0, "fl_physx_enabled", "bool", e.physx_enabled);
    out.w_bool(0, "fl_physx_anim_enabled", "bool", e.physx_anim_enabled);
    out.w_u8(0, "physx_type", "u8", e.physx_type);
    // The version must be written before this point, because it decides the type of the fields
    // from here on. Version 3, for example, has "fl_sort" as a byte, "fl_velocity_scale" as a
    // flag, "fl_align_type" instead of the two align flags, and a single float for
    // "motion_factor".
    if (e.version == 1)
        out.w_bool(0, "fl_sort", "bool", e.sort != 0);
    else
        out.w_u8(0, "fl_sort", "u8", e.sort);
    // Up to version 4 only zero or non-zero survives: modes 1 and 2 are both stored as true.
    if (e.version <= 4)
        out.w_bool(0, "fl_velocity_scale", "bool", e.velocity_scale_mode != 0);
    else
        out.w_u8(0, "fl_velocity_scale", "u8", e.velocity_scale_mode);
    if (e.version > 2) {
        out.w_u8(0, "fl_align_type", "u8", e.align_type);
    } else {
        out.w_bool(0, "fl_align_to_motion", "bool", e.align_to_motion);
        out.w_bool(0, "fl_face_align", "bool", e.face_align);
    }
    out.w_bool(0, "fl_adjust_by_aspect", "bool", e.adjust_by_aspect);
    out.w_bool(0, "fl_framed", "bool", e.framed);
    out.w_bool(0, "fl_animated", "bool", e.animated);
    out.w_bool(0, "fl_random_frame", "bool", e.random_frame);
    out.w_bool(0, "fl_random_playback", "bool", e.random_playback);
    out.w_bool(0, "fl_random_start_frame", "bool", e.random_start_frame);
    w_particle_name(out, "texture_name", e.texture_name);
    w_particle_name(out, "shader_name", e.shader_name);
    out.w_bool(0, "fl_uv_flip_u", "bool", e.uv_flip_u);
    out.w_bool(0, "fl_uv_flip_v", "bool", e.uv_flip_v);
    out.w_vec2f(0, "frame_size", "vec2f", {e.frame_size[0], e.frame_size[1]});
    out.w_u8(0, "frame_wcount_p2", "u8", e.frame_wcount_p2);
    out.w_u16(0, "frame_count", "u16", e.frame_count);
    write_particle_frames(out, e);
    out.w_fp32(0, "frame_speed", "fp32", e.frame_speed);
    out.w_vec3f(0, "velocity_scale", "vec3f", particle_vec3(e.velocity_scale));
    out.w_bool(0, "fl_still_rot_local", "bool", e.still_rot_local);
    out.w_ang2f(0, "still_rotation", "ang2f", {e.still_rotation[0], e.still_rotation[1]});
    out.w_fp32(0, "color_scale", "fp32", e.color_scale);
    out.w_bool(0, "fl_use_parent_color", "bool", e.use_parent_color);
    // Up to version 3 the file has room for one factor, and the first component is the one kept;
    // the other two are dropped.
    if (e.version > 3)
        out.w_vec3f(0, "motion_factor", "vec3f", particle_vec3(e.motion_factor));
    else
        out.w_fp32(0, "motion_factor", "fp32", e.motion_factor[0]);
    write_particle_actions(out, e.actions, e.action_count);
}

void write_particle_item(u_archive& out, const particle_item_record& item)
{
    w_particle_name(out, "main_effect_name", item.main_effect_name);
    out.w_fp32(0, "probability", "fp32", item.probability);
    out.w_fp32(0, "timetable_1", "fp32", item.timetable_1);
    out.w_fp32(0, "timetable_2", "fp32", item.timetable_2);
    out.w_fp32(0, "freeze_time_1", "fp32", item.freeze_time_1);
    out.w_fp32(0, "freeze_time_2", "fp32", item.freeze_time_2);
    w_particle_name(out, "on_playing_effect_name", item.on_playing_effect_name);
    w_particle_name(out, "on_birth_effect_name", item.on_birth_effect_name);
    w_particle_name(out, "on_death_effect_name", item.on_death_effect_name);
    out.w_bool8_bits(0, "flags", "bool8", item.flags);
}

void write_particle_system(u_archive& out, const particle_system_record& s)
{
    out.w_fp32(0, "time_limit", "fp32", s.time_limit);
    out.w_u32(0, "flags", "u32", s.flags);
    w_particle_name(out, "physx_alias", s.physx_alias);
    const u32 count = s.items_count.value_or(u32(s.items.size()));
    const auto items = out.w_array(0, "items", "item_%.4d", count);
    // Stops at the smaller of the count and the number of items. With three items a count of 2
    // writes two rows, and a count of 5 announces five but writes three. This differs from the
    // actions, which are all written whatever their count.
    for (size_t i = 0; i < s.items.size() && i < count; ++i)
        write_particle_item(**items->next(), s.items[i]);
}

// Shared by effects, modifs and systems: each row starts with the record's name, and the given
// writer adds the rest. That writer therefore must not store the name again. The count is treated
// as for a system's items.
template <class Record, class Write>
void write_particle_kind(u_archive& out, const char* array, const std::vector<Record>& records, std::optional<u32> count,
                Write write)
{
    const u32 stored = count.value_or(u32(records.size()));
    const auto rows = out.w_array(0, array, "rec_%04d", stored);
    for (size_t i = 0; i < records.size() && i < stored; ++i) {
        u_archive& row = **rows->next();
        w_particle_name(row, "name", records[i].name);
        write(row, records[i]);
    }
}

} // namespace

// Gives the keys of a domain type, vectors first and floats second. Types 6 and 7 have the same
// fields and can be told apart only by the stored type number. An unknown type has no keys.
std::pair<std::vector<const char*>, std::vector<const char*>> particle_domain_keys(u16 type)
{
    switch (type) {
    case 0: return {{"p0"}, {}};
    case 1: return {{"e0", "e1"}, {}};
    case 2: return {{"p0", "p1", "p2"}, {}};
    case 3: return {{"p0", "normal"}, {}};
    case 4: return {{"e0", "e1"}, {}};
    case 5: return {{"center"}, {"inner_radius", "outer_radius"}};
    case 6:
    case 7: return {{"e0", "e1"}, {"inner_radius", "outer_radius"}};
    case 8: return {{"center"}, {"standard_dev"}};
    case 9: return {{"center", "normal"}, {"inner_radius", "outer_radius"}};
    case 10: return {{"p0", "u0", "v0"}, {}};
    default: return {};
    }
}

void write_particle_domain(u_archive& out, const particle_domain_record& d, const char* name)
{
    const u_archive_ptr section = out.do_w_section(0, name, "section");
    section->w_u16(0, "domain_type", "u16", d.type);
    const auto [vector_keys, float_keys] = particle_domain_keys(d.type);
    // The loops follow the record, not the type, so a domain can be written with too few or too
    // many fields. Anything past the known keys is named "junk": type 0 with two vectors gives
    // "p0" and then "junk". With an unknown type all of them get that name.
    for (size_t i = 0; i < d.vectors.size(); ++i) {
        const char* key = i < vector_keys.size() ? vector_keys[i] : "junk";
        const _vec3<float> v = {d.vectors[i][0], d.vectors[i][1], d.vectors[i][2]};
        // Only the colour form has a fourth component, which comes from the domain's alpha; the
        // other two forms leave alpha out of the file.
        if (d.edit == 2)
            section->w_color_vec4f(0, key, "color, vec4f", {v.x, v.y, v.z, d.alpha});
        else if (d.edit == 1)
            section->w_ang3f(0, key, "ang3f", v);
        else
            section->w_vec3f(0, key, "vec3f", v);
    }
    for (size_t i = 0; i < d.floats.size(); ++i)
        section->w_fp32(0, i < float_keys.size() ? float_keys[i] : "junk", "fp32", d.floats[i]);
}

particle_domain_record particle_domain(u16 type, std::vector<std::array<float, 3>> vectors, std::vector<float> floats,
                                       u8 edit)
{
    return {type, edit, std::move(vectors), std::move(floats), 0};
}

particle_action_record particle_force_action(u16 type, std::vector<float> values)
{
    // The values must follow the key order of particle_force_keys for the kind. Kind 7 with {0,
    // -3, 0} fills "dir" and leaves "ignore_rotation" at its default of false.
    particle_action_record action(type, true, "force");
    action.values = std::move(values);
    return action;
}

particle_action_record particle_source_action(float rate, const particle_domain_record& position,
                                              const particle_domain_record& velocity,
                                              const particle_domain_record& size,
                                              const particle_domain_record& color)
{
    particle_action_record action(22, true, "source");
    // The spawn limit and the life time sigma are fixed at 1 and 0; only the rate is left to the
    // caller.
    action.values = {rate, 1, 0};
    const particle_domain_record one = particle_domain(0, {{1, 1, 1}});
    const particle_domain_record zero = particle_domain(0, {{0, 0, 0}});
    // The order is that of particle_source_slots, not of this function's parameters: size comes
    // after the alpha, and velocity only in the seventh place, behind the two rotations. Swapping
    // entries would still compile, since they all have one type.
    action.domains = {position, color, one, size, zero, zero, velocity, one};
    return action;
}

bytes particles_file(const particles_file_record& file, bool tagged)
{
    // Sections are written in place in both forms; the tagged one adds the key and type
    // information to the fields.
    const u8 options = archive_def::inline_sections | (tagged ? archive_def::debug_info : 0);
    return archive_bytes(options, [&](u_archive& out) {
        {
            // The block lets go of the section's pointer before the arrays are written to the same
            // archive.
            const u_archive_ptr section = out.do_w_section(0, "physx_type_preset", "section");
            for (size_t kind = 0; kind < file.presets.size(); ++kind)
                write_particle_preset(*section->do_w_section(0, particle_preset_names[kind], "section"), file.presets[kind]);
        }
        write_particle_kind(out, "effects", file.effects, file.effects_count, write_particle_effect);
        write_particle_kind(out, "modifs", file.modifs, file.modifs_count,
                   [](u_archive& row, const particle_modif_record& m) { write_particle_actions(row, m.actions, m.action_count); });
        write_particle_kind(out, "systems", file.systems, file.systems_count, write_particle_system);
    });
}

particle_effect_record particle_source_effect(const std::string& name, const std::string& texture_name)
{
    particle_effect_record effect;
    effect.name = name;
    effect.max_particles = 32;
    effect.particles_life_time = 0.5f;
    effect.particle_max_size = 0.5f;
    effect.texture_name = texture_name;
    effect.shader_name = "particles";
    // The source gets no values or domains here, so the writer's defaults would apply. The demo
    // recipes below replace this list with their own.
    effect.actions = {{22, true, "source"}};
    return effect;
}

namespace {

// A sprite sheet of 8 x 2 frames.
void use_sheet(particle_effect_record& effect, const char* texture, const char* shader)
{
    effect.texture_name = texture;
    effect.shader_name = shader;
    effect.framed = true;
    // The frame size is a fraction of the sheet: 1/8 = 0.125 across and 1/2 = 0.5 down. The width
    // is given as a power of two, 2^3 = 8 columns, and 8 x 2 makes the 16 frames. These four
    // values have to change together.
    effect.frame_size[0] = 0.125f;
    effect.frame_size[1] = 0.5f;
    effect.frame_wcount_p2 = 3;
    effect.frame_count = 16;
}

// A burst from a point: sprites flying out of a sphere of speeds, falling.
particle_effect_record flash_effect(const std::string& name, float rate, float speed, float size)
{
    particle_effect_record effect = particle_source_effect(name, "");
    use_sheet(effect, "particles\\demo_flash", "particles_add");
    effect.random_frame = true;
    effect.max_particles = 48;
    effect.particles_life_time = 0.3f;
    effect.particle_max_size = size;
    // Callers rely on this order: the source is first and gravity is both second and last.
    // sparks_effect replaces the last action, and the explosion's fire replaces index 1. The
    // velocity ball is centred on zero, so sprites leave in all directions at up to the given
    // speed.
    effect.actions = {particle_source_action(rate, particle_domain(0, {{0, 0, 0}}),
                                             particle_domain(5, {{0, 0, 0}}, {0, speed}),
                                             particle_domain(0, {{size, size, 0}}),
                                             particle_domain(0, {{1, 0.9f, 0.7f}})),
                      particle_force_action(7, {0, -3, 0})};
    return effect;
}

// A column of smoke: puffs from a small sphere rising at about 1.2 m/s,
// slowed by the damping and a little gravity, growing paler as they go,
// for as long as it plays.
particle_effect_record smoke_effect(const std::string& name)
{
    particle_effect_record effect = particle_source_effect(name, "");
    use_sheet(effect, "particles\\demo_smoke", "particles");
    effect.animated = true;
    effect.random_start_frame = true;
    effect.frame_speed = 8;
    effect.max_particles = 64;
    effect.particles_life_time = 2;
    effect.particle_max_size = 0.8f;
    effect.initial_radius = 0.2f;
    // The source must stay first, because the muzzle and explosion smokes replace only that action
    // and keep the damping and gravity. The velocity ball of radius 0.3 around 1.2 gives rising
    // speeds from 0.9 to 1.5. At 30 a second for 2 seconds about 60 puffs are alive, within the
    // room of 64.
    effect.actions = {particle_source_action(30, particle_domain(5, {{0, 0, 0}}, {0, 0.15f}),
                                             particle_domain(5, {{0, 1.2f, 0}}, {0, 0.3f}),
                                             particle_domain(0, {{0.5f, 0.5f, 0}}),
                                             particle_domain(0, {{1, 1, 1}})),
                      particle_force_action(3, {0.4f, 0.4f, 0.4f}),
                      particle_force_action(7, {0, -0.2f, 0})};
    return effect;
}

} // namespace

// The system and its one effect share a name. Time limit and timetable are left at the records'
// defaults, unlike in timed_system and item_of.
particle_system_record particle_single_system(const std::string& name)
{
    particle_system_record system;
    system.name = name;
    particle_item_record item;
    item.main_effect_name = name;
    system.items.push_back(item);
    return system;
}

namespace {

// The colour of the dust a bullet or a collision raises from a material.
std::array<float, 3> dust_colour(const std::string& particle_name)
{
    struct shade {
        const char* material;
        std::array<float, 3> rgb;
    };
    static const shade shades[] = {{"concrete", {0.75f, 0.73f, 0.7f}}, {"wood", {0.62f, 0.45f, 0.25f}},
                                   {"stone", {0.6f, 0.6f, 0.58f}},     {"flesh", {0.6f, 0.08f, 0.05f}},
                                   {"metal", {0.55f, 0.55f, 0.6f}}};
    // The first row whose material occurs anywhere in the name wins, so the path in front doesn't
    // matter: "bullet\\metal" takes the metal shade. A name that held two materials would get the
    // one listed earlier.
    for (const shade& each : shades)
        if (particle_name.find(each.material) != std::string::npos)
            return each.rgb;
    return {0.7f, 0.68f, 0.62f};
}

// The burst effects below have no time limit of their own: an effect's
// limit runs on the clock while its particles move by the step's ticks,
// which fall behind the clock when frames come slowly, so a short limit
// could end an effect before its first tick. Their items stop them by
// the system's timetable instead, which the system looks at once a frame,
// and their room caps a burst.

// The demo's smokes and dust thin out over their particles' lives: a
// colour animation of the alpha, across each particle's life.
particle_action_record thinning()
{
    // No values are set, so write_anim_action stores "looped" as false.
    particle_action_record fade(53, true, "thinning");
    fade.animator = "demo_fade";
    return fade;
}

// A puff of dust at a hit: a burst of smoke sprites in the material's
// colour, thrown out of the surface and slowed, thinning, gone in about a
// second.
particle_effect_record dust_effect(const std::string& name)
{
    particle_effect_record effect = smoke_effect(name);
    const std::array<float, 3> rgb = dust_colour(name);
    effect.max_particles = 16;
    effect.particles_life_time = 0.8f;
    effect.particle_max_size = 0.6f;
    // The smoke's list is replaced whole, while its sheet and frame animation stay. Hits emit dust
    // for 0.3 seconds, and 50 a second over that time makes 15 puffs, just within the room of 16.
    effect.actions = {particle_source_action(50, particle_domain(5, {{0, 0, 0}}, {0, 0.05f}),
                                             particle_domain(5, {{0, 0.5f, 0}}, {0, 1.2f}),
                                             particle_domain(0, {{0.35f, 0.35f, 0}}),
                                             particle_domain(0, {{rgb[0], rgb[1], rgb[2]}})),
                      particle_force_action(3, {0.2f, 0.2f, 0.2f}), particle_force_action(7, {0, -0.5f, 0}),
                      thinning()};
    return effect;
}

// Sparks: small bright added sprites flying fast and falling.
particle_effect_record sparks_effect(const std::string& name, float rate)
{
    particle_effect_record effect = flash_effect(name, rate, 6, 0.06f);
    effect.max_particles = 32;
    effect.particles_life_time = 0.5f;
    // Works only while gravity is the last action of flash_effect. The new pull is about that of
    // the earth, against the flash's weaker 3.
    effect.actions.back() = particle_force_action(7, {0, -9.8f, 0});
    return effect;
}

// The lighter's flame, for as long as it burns: small warm added sprites
// rising slowly from the wick along the flame's axis (the effect's y),
// overlapping into a flame some 2 cm tall.
particle_effect_record lighter_flame_effect()
{
    particle_effect_record effect = flash_effect("demo\\lighter_flame", 240, 0, 0.01f);
    effect.max_particles = 48;
    effect.particles_life_time = 0.18f;
    // Replaces the whole list, so only the sheet, the random frame and the size remain of the
    // flash. A sprite climbs about 0.002 + 0.08 x 0.18 + 0.5 x 0.1 x 0.18^2 = 0.018 m in its life,
    // and 240 x 0.18 gives some 43 alive in a room of 48.
    effect.actions = {particle_source_action(240, particle_domain(5, {{0, 0.002f, 0}}, {0, 0.002f}),
                                             particle_domain(5, {{0, 0.08f, 0}}, {0, 0.015f}),
                                             particle_domain(0, {{0.01f, 0.01f, 0}}),
                                             particle_domain(0, {{1, 0.72f, 0.3f}})),
                      particle_force_action(7, {0, 0.1f, 0})};
    return effect;
}

// A system's time limit is the life of the object that plays it: it covers
// its effects' emission and their particles' lives.
particle_system_record timed_system(const std::string& name, float time_limit,
                                    std::vector<particle_item_record> items)
{
    particle_system_record system;
    system.name = name;
    system.time_limit = time_limit;
    system.items = std::move(items);
    return system;
}

// An item that plays `effect` from the system's start and stops it softly
// (its particles live out) after `emitting` seconds.
particle_item_record item_of(const std::string& effect, float emitting, const std::string& on_death = {})
{
    particle_item_record item;
    item.main_effect_name = effect;
    // Only the end of the timetable is set; the start keeps the record's default. The emission has
    // to end early enough before the system's time limit for the last particles to live out.
    item.timetable_2 = emitting;
    item.on_death_effect_name = on_death;
    return item;
}

} // namespace

particles_file_record demo_particles()
{
    particles_file_record file;
    // The muzzle: a 60 ms added flash growing and fading, a hand across at
    // the view model's muzzle some 80 cm from the eye, and grey smoke
    // rising and thinning over a second and a half.
    particle_effect_record flash = flash_effect("demo\\muzzle_flash", 400, 0.6f, 0.09f);
    // 400 a second over a life of 0.06 seconds is 24, so the room holds just what the rate can
    // keep alive.
    flash.max_particles = 24;
    flash.particles_life_time = 0.06f;
    file.effects.push_back(flash);
    // A shot's smoke starts at the muzzle and lives on while frames
    // come slowly (the step then falls behind real time): a puff of a few
    // small grey sprites, all born in the first tick, rising and slowing.
    particle_effect_record puff = smoke_effect("demo\\muzzle_smoke");
    puff.max_particles = 6;
    puff.particles_life_time = 1.5f;
    puff.particle_max_size = 0.1f;
    // Only the source is exchanged; the smoke's damping and gravity stay behind it, and the
    // thinning is added at the end.
    puff.actions[0] = particle_source_action(400, particle_domain(5, {{0, 0, 0}}, {0, 0.03f}),
                                             particle_domain(5, {{0, 0.5f, 0}}, {0, 0.15f}),
                                             particle_domain(0, {{0.06f, 0.06f, 0}}),
                                             particle_domain(0, {{0.55f, 0.55f, 0.55f}}));
    puff.actions.push_back(thinning());
    file.effects.push_back(puff);
    // The demo's smoke column, which the particle tests watch rise, slow and
    // stay bounded.
    file.effects.push_back(smoke_effect("demo\\smoke"));
    file.effects.push_back(lighter_flame_effect());
    // This one gets no time limit or emission time, since the flame must last as long as the
    // lighter burns.
    file.systems.push_back(particle_single_system("demo\\lighter_flame"));
    file.systems.push_back(timed_system("demo\\muzzle_flash", 0.2f, {item_of("demo\\muzzle_flash", 0.06f)}));
    // The last puffs may be born at 0.1 and live 1.5 seconds, so they are gone by 1.6, inside the
    // limit of 1.8.
    file.systems.push_back(timed_system("demo\\muzzle_smoke", 1.8f, {item_of("demo\\muzzle_smoke", 0.1f)}));
    // The blast: a short fire burst whose particles, dying, leave smoke and
    // sparks that last three seconds.
    // Bursts fill their room within the first tick, however slowly frames
    // come; the fire rises.
    particle_effect_record fire = flash_effect("demo\\explosion", 900, 3, 0.9f);
    fire.max_particles = 24;
    fire.particles_life_time = 0.6f;
    // Index 1 is the flash's gravity; turning it upwards makes the fire rise. The damping is
    // appended after it so that this index stays valid.
    fire.actions[1] = particle_force_action(7, {0, 2, 0});
    fire.actions.push_back(particle_force_action(3, {0.5f, 0.5f, 0.5f}));
    file.effects.push_back(fire);
    particle_effect_record after = smoke_effect("demo\\explosion_smoke");
    after.max_particles = 8;
    after.particles_life_time = 3;
    after.particle_max_size = 1.5f;
    after.actions[0] = particle_source_action(200, particle_domain(5, {{0, 0, 0}}, {0, 0.3f}),
                                              particle_domain(5, {{0, 1, 0}}, {0, 0.4f}),
                                              particle_domain(0, {{0.8f, 0.8f, 0}}),
                                              particle_domain(0, {{0.45f, 0.45f, 0.45f}}));
    after.actions.push_back(thinning());
    file.effects.push_back(after);
    file.effects.push_back(sparks_effect("demo\\explosion_sparks", 300));
    // The name given for the particles' death is that of the next system, not of an effect, which
    // lets one death start both smoke and sparks. Renaming that system means changing it here too.
    file.systems.push_back(
        timed_system("demo\\explosion", 4, {item_of("demo\\explosion", 0.2f, "demo\\explosion_trail")}));
    file.systems.push_back(timed_system("demo\\explosion_trail", 3.4f,
                                        {item_of("demo\\explosion_smoke", 0.1f),
                                         item_of("demo\\explosion_sparks", 0.1f)}));
    // Hits: dust of the material's colour; sparks from metal and for the
    // collisions' own "collide\\sparks".
    std::vector<std::string> hits;
    // Keeps the first occurrence of each name, in the order the library lists them. Many pairs and
    // bullets can share one particle name, and without the check its effect and system would be
    // written several times.
    const auto add = [&](const std::vector<std::string>& particles) {
        for (const std::string& name : particles)
            if (std::find(hits.begin(), hits.end(), name) == hits.end())
                hits.push_back(name);
    };
    // The names are gathered from the material library itself, so a particle name added to its
    // pairs, bullets or steps gets an effect and a system here without another list to maintain.
    const material_library library = demo_material_library();
    for (const pair_record& pair : library.pairs)
        add(pair.effect.particles);
    for (const collection_record<bullet_record>& collection : library.bullets)
        for (const bullet_record& bullet : collection.descs) {
            add(bullet.effect.particles);
            add(bullet.back_effect.particles);
        }
    // The dust of the feet's steps.
    for (const collection_record<step_record>& collection : library.steps)
        for (const step_record& step : collection.descs)
            for (const effect_record& effect : step.effects)
                add(effect.particles);
    for (const std::string& name : hits) {
        // Only this exact name becomes sparks alone; every other name gets dust, which emits
        // longer because its puffs are slower and live longer.
        const bool sparks = name == "collide\\sparks";
        file.effects.push_back(sparks ? sparks_effect(name, 80) : dust_effect(name));
        std::vector<particle_item_record> items = {item_of(name, sparks ? 0.1f : 0.3f)};
        // A metal hit plays two effects in one system: the dust under the system's own name and
        // the sparks under a second name. The sparks' effect has no system of its own.
        if (name == "bullet\\metal") {
            file.effects.push_back(sparks_effect("bullet\\metal_sparks", 120));
            items.push_back(item_of("bullet\\metal_sparks", 0.1f));
        }
        file.systems.push_back(timed_system(name, 1, std::move(items)));
    }
    // The level graph's HUD effect, drawn a third of a metre before the
    // eye: a slow cloud of small sparks around the view's centre, some
    // 10 cm across, drifting down, for ten seconds.
    particle_effect_record hud_sparks = flash_effect("demo\\hud_sparks", 60, 0.08f, 0.012f);
    // 60 a second living 1.2 seconds keeps about 72 sparks alive, so the room of 80 doesn't cut
    // the emission.
    hud_sparks.max_particles = 80;
    hud_sparks.particles_life_time = 1.2f;
    hud_sparks.actions.back() = particle_force_action(7, {0, -0.05f, 0});
    file.effects.push_back(hud_sparks);
    file.systems.push_back(timed_system("demo\\hud_sparks", 10, {item_of("demo\\hud_sparks", 9.0f)}));
    // The mark a level script hangs on soldier B's head: a slow glitter of
    // small sparks, for as long as the level runs.
    particle_effect_record mark = flash_effect("demo\\soldier_mark", 30, 0.1f, 0.03f);
    mark.max_particles = 40;
    mark.particles_life_time = 1.0f;
    file.effects.push_back(mark);
    // The emission stops at 3599 seconds and the last sparks live one more, which fills the hour's
    // limit exactly.
    file.systems.push_back(timed_system("demo\\soldier_mark", 3600, {item_of("demo\\soldier_mark", 3599.0f)}));
    // A modif is only a name and an action list. No values are given for this kind 7 action, so
    // the writer stores its default "dir" of (0, -1, 0), and without an override the count is the
    // list's own, 1.
    file.modifs.push_back({"demo\\wind", {{7, true, "wind"}}, std::nullopt});
    return file;
}

} // namespace vfx
