// The NPC body's two persisted layers: its level data (placed in the level
// editor, read when a level starts) and its save state (keys beginning with
// "_"), and the release of the level data. Both go through the tagged
// archive in a fixed order: an archive without field names holds the values
// by position alone, so the orders below are the formats.

#include "objects/base/base_npc.h"

#include <cmath>
#include <cstdio>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "animation/skeleton/variant.h"
#include "core/log/log.h"
#include "game/name_tables.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/shot_effector.h"
#include "objects/base/object_scripts.h"

namespace {

// The saved graph parameters are at most this many values: a larger count
// is damage, not a graph.
constexpr u32 max_param_values = 255;

// "_flags" of the save state.
namespace saved_flag {
constexpr u8 ai_pos_pending = 1u << 0;
constexpr u8 yaw_pending = 1u << 1;
constexpr u8 update_ik = 1u << 2;
constexpr u8 cameras = 1u << 3;
constexpr u8 immunities_set = 1u << 4;
} // namespace saved_flag

constexpr u16 no_entity = 0xFFFF;

// The level data reset of npc_flags: the level-data bits from 0x0100 up
// and 0x0010 stay, 0x0001, 0x0004, 0x0008 and 0x0020-0x0080 clear, the IK
// bit is set.
u16 flags_at_level_start(u16 flags)
{
    return u16((flags & 0xFF10u) | base_npc_flag::update_ik);
}

void load_immunities(u_archive& in, const char* key, float* table, u32 count, const uobject& body)
{
    auto records = in.r_array(0, key, "rec_%04d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        const u8 id = (*record)->r_u8(0, "id");
        const float value = (*record)->r_fp32(0, "value");
        if (id >= count) {
            rlog("! %s: \"%s\" entry %u is past the table of %u", body.name().c_str(), key, unsigned(id),
                     unsigned(count));
            continue;
        }
        table[id] = value;
    }
}

void save_immunities(u_archive& out, const char* key, const float* table, u32 count)
{
    auto records = out.w_array(0, key, "rec_%04d", count);
    for (u32 id = 0; id < count; ++id) {
        u_archive& record = **records->next();
        record.w_u8(0, "id", "u8", u8(id));
        record.w_fp32(0, "value", "fp32", table[id]);
    }
}

} // namespace

s32 base_npc::offmesh_penalty_of(s32 stored)
{
    // The largest float below 2^31: the product is truncated within s32.
    constexpr float limit = 2147483520.0f;
    const float penalty = float(stored) * 1000.0f;
    return s32(penalty > limit ? limit : penalty < -limit ? -limit : penalty);
}

s32 base_npc::snc_workaround(s32 penalty)
{
    return s32(float(penalty) * 0.001f);
}

float base_npc::wrap_angle(float a)
{
    constexpr float pi = 3.14159265f;
    constexpr float two_pi = 6.28318531f;
    // An angle in range stays exactly as given.
    if (a >= -pi && a < pi)
        return a;
    float wrapped = std::fmod(a + pi, two_pi);
    if (wrapped < 0)
        wrapped += two_pi;
    wrapped -= pi;
    return wrapped >= pi ? wrapped - two_pi : wrapped;
}

// ---- level data ----

void base_npc::reset_for_level()
{
    m_cache_frame.store(0xFFFFFFFF, std::memory_order_relaxed);
    head = body_angles = body_angles_unaffected = move_angles = {0, 0, 0};
    fully_dead = false;
    dying_from = 0;
    npc_flags = flags_at_level_start(npc_flags);
    dispersion_override = 0;
    anim_speed_coef_value = 1;
}

void base_npc::load_dynamic(u_archive& in, u16 version)
{
    reset_for_level();
    fully_dead = in.r_bool(0, "fully_dead");
    dying_from = in.r_u8(0, "dying_from");
    // Only three ways to die: anything else is a normal death.
    if (dying_from > 2)
        dying_from = 0;
    centity::load_dynamic(in, version);
    const u8 level_bits = in.r_bool8(0, "base_npc_flags") & 0x3F;
    npc_flags = u16((npc_flags & ~base_npc_flag::level_data) | (u32(level_bits) << base_npc_flag::level_data_shift));
    luminocity = in.r_fp32(0, "luminocity");
    shoot_dispersion_coef = in.r_fp32(0, "shoot_dispersion_coef");
    hit_power_coef = in.r_fp32(0, "hit_power_coef");
    hit_impulse_coef = in.r_fp32(0, "hit_impulse_coef");
    offmesh_penalty_value = offmesh_penalty_of(in.r_s32(0, "offmesh_penalty"));
    offmesh_reuse_delay_value = in.r_u32(0, "offmesh_reuse_delay");
    offmesh_inter_reuse_delay_value = in.r_u32(0, "offmesh_inter_reuse_delay");
    load_dynamic_dhps(in);
    // A second placement replaces the body's own graph.
    ::clear_vs_vs(own_vs);
    load_vs_ref(in, "movement_hit_vs_ref", own_vs, movement_hit_vs_ref, this, 0);
    // The brain was constructed when the body took it (brain()).
    if (base_brain_unit* unit = base_brains()) {
        unit->load_dynamic(in, version);
        // A body that starts with its own animation is left alone by its
        // brain until something else is asked of it.
        if (startup_animation.size() != 0)
            unit->target_action_request(actions()->do_not_disturb, 0, 0);
    }
    physics_body()->load_dynamic(in, version);
    m_add_shell.load_dynamic(in, this);
    if (force_visible_for_ai()) {
        type_flags.fetch_or(query_flag::visible_for_ai, std::memory_order_relaxed);
        update_spatial_flags();
    }
    set_angles_from_xform(false);
    if (base_brain_unit* unit = base_brains())
        unit->on_after_load_dynamic();
    vs_immunities_set = false;
    for (float& each : vs_immunities)
        each = 1;
    for (float& each : vs_immunities_scr)
        each = 1;
    // The built-in script library exists once the first NPC of a level is
    // loaded: no script is assembled during play.
    (void)ai_script_manager::instance();
}

void base_npc::save_dynamic(u_archive& out)
{
    out.w_bool(0, "fully_dead", "bool", fully_dead);
    out.w_u8(0, "dying_from", "u8", dying_from);
    centity::save_dynamic(out);
    out.w_bool8_bits(0, "base_npc_flags", "bool8",
                     u8((npc_flags >> base_npc_flag::level_data_shift) & 0x3F));
    out.w_fp32(0, "luminocity", "fp32", luminocity);
    out.w_fp32(0, "shoot_dispersion_coef", "fp32", shoot_dispersion_coef);
    out.w_fp32(0, "hit_power_coef", "fp32", hit_power_coef);
    out.w_fp32(0, "hit_impulse_coef", "fp32", hit_impulse_coef);
    out.w_s32(0, "offmesh_penalty", "s32", snc_workaround(offmesh_penalty_value));
    out.w_u32(0, "offmesh_reuse_delay", "u32", offmesh_reuse_delay_value);
    out.w_u32(0, "offmesh_inter_reuse_delay", "u32", offmesh_inter_reuse_delay_value);
    save_dynamic_dhps(out);
    save_vs_ref(out, "movement_hit_vs_ref", "Mov Hit VS", own_vs, movement_hit_vs_ref);
    if (base_brain_unit* unit = base_brains())
        unit->save_dynamic(out);
    physics_body()->save_dynamic(out);
    m_add_shell.save_dynamic(out);
}

void base_npc::load_dynamic_dhps(u_archive& in)
{
    damage_handle_preset = in.r_u32(0, "damage_handle_preset");
}

void base_npc::save_dynamic_dhps(u_archive& out) const
{
    out.w_u32(0, "damage_handle_preset", "u32", damage_handle_preset);
}

void base_npc::unload_dynamic()
{
    centity::unload_dynamic();
    physics_body()->unload_dynamic();
    m_add_shell.unload_dynamic();
    // The brain is destroyed with the body (brain()).
    if (base_brain_unit* unit = base_brains())
        unit->unload_dynamic();
    m_cameras.reset();
    m_effector.reset();
    active_camera = nullptr;
    remove_pending_calls();
    ::unload_vs_vs(own_vs, 0);
    m_body.reset();
    net_history.reset();
}

// ---- save state ----

void base_npc::load_param_values(u_archive& in)
{
    const u32 count = in.r_u32(0, "_param_values");
    if (count > max_param_values) {
        rlog("! %s: %u saved graph parameters, at most %u: kept the defaults", name().c_str(), unsigned(count),
                 unsigned(max_param_values));
        return;
    }
    m_graph_values.clear();
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        uskeleton::variant_t<6> value;
        if (auto record = in.do_r_section(0, "param"))
            value.load(*record);
        if (!m_graph_values.push_back(value))
            break;
    }
}

void base_npc::save_param_values(u_archive& out) const
{
    out.w_u32(0, "_param_values", "u32", u32(m_graph_values.size()));
    for (const uskeleton::variant_t<6>& value : m_graph_values)
        if (auto record = out.do_w_section(0, "param", "section"))
            value.save(*record);
}

// A body whose slot never held a script makes none for an empty record;
// a damaged record leaves the slot as it was (and the archive failed).
void base_npc::load_scripts(u_archive& in, u16 version)
{
    (void)version;
    for (u32 i = 0; i < saved_script_count; ++i) {
        ai_script loaded;
        if (!loaded.load_active(in, this))
            return;
        if (!scripts[i] && loaded._id == ai::scr_none && loaded._name.size() == 0 && loaded.parts.empty())
            continue;
        ai_script& slot = script(script_slot(i));
        slot._id = loaded._id;
        slot._name = loaded._name;
        slot.parts = std::move(loaded.parts);
        slot._interrupts = loaded._interrupts;
        slot._neg_interrupts = loaded._neg_interrupts;
    }
}

void base_npc::save_scripts(u_archive& out) const
{
    static const ai_script none;
    for (u32 i = 0; i < saved_script_count; ++i)
        (scripts[i] ? *scripts[i] : none).save_active(out, this);
}

// Every slot in slot order, empty ones as null, so that a script's place
// is the same whichever slots have been made.
void base_npc::enum_scripts(u_vector<const ai_script*>& out) const
{
    for (const gtl::intrusive_ptr<ai_script>& held : scripts)
        (void)out.push_back(held.get());
}

u8 base_npc::saved_flags() const
{
    u8 bits = 0;
    if (npc_flags & base_npc_flag::ai_pos_pending)
        bits |= saved_flag::ai_pos_pending;
    if (npc_flags & base_npc_flag::yaw_pending)
        bits |= saved_flag::yaw_pending;
    if (npc_flags & base_npc_flag::update_ik)
        bits |= saved_flag::update_ik;
    if (m_cameras)
        bits |= saved_flag::cameras;
    if (vs_immunities_set)
        bits |= saved_flag::immunities_set;
    return bits;
}

void base_npc::load_saved_flags(u8 bits)
{
    constexpr u16 saved = base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending | base_npc_flag::update_ik;
    u16 flags = u16(npc_flags & ~saved);
    if (bits & saved_flag::ai_pos_pending)
        flags |= base_npc_flag::ai_pos_pending;
    if (bits & saved_flag::yaw_pending)
        flags |= base_npc_flag::yaw_pending;
    if (bits & saved_flag::update_ik)
        flags |= base_npc_flag::update_ik;
    npc_flags = flags;
    vs_immunities_set = (bits & saved_flag::immunities_set) != 0;
}

void base_npc::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    scripted::load_active(in, version);
    load_param_values(in);
    load_scripts(in, version);
    const u8 bits = in.r_bool8(0, "_flags");
    load_saved_flags(bits);
    if (bits & saved_flag::cameras) {
        if (!m_cameras)
            init_view();
        m_effector->load_active(in, version);
        m_cameras->load_active(in, version);
    }
    head = in.r_vec3f(0, "_head_angles");
    body_angles = in.r_vec3f(0, "_body_angles");
    body_angles_unaffected = in.r_vec3f(0, "_body_angles_unaffected");
    move_angles = in.r_vec3f(0, "_move_angles");
    cur_vis_frame = in.r_u32(0, "_cur_vis_frame");
    prev_vis_frame = in.r_u32(0, "_prev_vis_frame");
    ai_pos = in.r_vec3f(0, "_ai_pos");
    anim_speed_coef_value = in.r_fp32(0, "_anim_speed_coef");
    if (m_brain)
        m_brain->load_active(in, version);
    physics_body()->load_active(in, version);
    // No graph reserves a body across a save yet: the pair is read and
    // the body stays free.
    if (in.r_u16(0, "_lock_vs_entity") != no_entity)
        (void)in.r_u16(0, "_lock_vs_idx");
    load_immunities(in, "_vs_immunities", vs_immunities, vs_immunity_count, *this);
    load_immunities(in, "_vs_immunities_scr", vs_immunities_scr, vs_immunity_scr_count, *this);
}

void base_npc::save_active(u_archive& out)
{
    centity::save_active(out);
    scripted::save_active(out);
    save_param_values(out);
    save_scripts(out);
    out.w_bool8_bits(0, "_flags", "bool8", saved_flags());
    if (m_cameras) {
        m_effector->save_active(out);
        m_cameras->save_active(out);
    }
    out.w_vec3f(0, "_head_angles", "vec3f", head);
    out.w_vec3f(0, "_body_angles", "vec3f", body_angles);
    out.w_vec3f(0, "_body_angles_unaffected", "vec3f", body_angles_unaffected);
    out.w_vec3f(0, "_move_angles", "vec3f", move_angles);
    out.w_u32(0, "_cur_vis_frame", "u32", cur_vis_frame);
    out.w_u32(0, "_prev_vis_frame", "u32", prev_vis_frame);
    out.w_vec3f(0, "_ai_pos", "vec3f", ai_pos);
    out.w_fp32(0, "_anim_speed_coef", "fp32", anim_speed_coef_value);
    if (m_brain)
        m_brain->save_active(out);
    physics_body()->save_active(out);
    out.w_u16(0, "_lock_vs_entity", "u16", no_entity);
    save_immunities(out, "_vs_immunities", vs_immunities, vs_immunity_count);
    save_immunities(out, "_vs_immunities_scr", vs_immunities_scr, vs_immunity_scr_count);
}
