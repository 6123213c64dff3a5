/*
 * Runs a human NPC's brain on top of the general AI brain: its combat, cover, search and patrol
 * tasks, its wounded states, its level settings and its part of a save. on_frame() moves the
 * wounded state and the animation parameters along, while update_preconds() finishes reloads,
 * hands the chosen cover to the cover task and repeats the combat check when its deadline passes.
 * load_dynamic() reads settings and clears running state, so it has to come before
 * on_after_load_dynamic(), which needs those settings, and before load_active(), which restores
 * part of what was cleared. Saving and loading walk the same fields in the same order.
 */
#include "game/npc/human/human_brain_unit.h"

#include <algorithm>
#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/urandom.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The largest count of cover-invalid triggers a human keeps.
constexpr u32 most_cover_invalids = 65535;
// The alert parameter's approach, per ms of the frame.
constexpr float alert_rate = 0.3f / 1000.0f;
// Tolerance for comparing animation parameters with the wounded state; without it rounding could
// make update_wounded_param() write the same value again on later frames.
constexpr float param_epsilon = 0.001f;

// A settings pair whose maximum must exceed its minimum by one.
void repair_timeouts(u32& low, u32& high)
{
    // Zero is lifted first because the second test builds on the result: (0, 0) becomes (1, 2),
    // (500, 500) becomes (500, 501), and (500, 900) stays as it is.
    if (low == 0)
        low = 1;
    if (high < low + 1)
        high = low + 1;
}

// Sub-sections of the settings: `body` reads or writes inside when the
// section is there.
template <class Body>
void in_section(u_archive& in, const char* name, Body body)
{
    // A section that is absent is skipped without an error, so the fields its body would have read
    // keep the values they already had.
    if (u_archive_ptr section = in.do_r_section(0, name))
        body(*section);
}

template <class Body>
void out_section(u_archive& out, const char* name, Body body)
{
    if (u_archive_ptr section = out.do_w_section(0, name, "section"))
        body(*section);
}

} // namespace

// The clock behind this class's deadlines, in milliseconds. A deadline of zero means "not set":
// most tests check for zero before comparing, while check_timeout relies on zero counting as
// already passed.
u32 human_brain_unit::now()
{
    return engine.timing().engine_time();
}

human_brain_unit::human_brain_unit()
{
    // The tasks keep pointers to members of this brain, here to the shared host and below to the
    // cover task, so the brain must stay at one address for as long as they are in use.
    m_common_combat.set_host(&m_combat_host);
    m_cover.set_host(&m_combat_host);
    m_cover_combat.set_host(&m_combat_host);
    m_search.set_host(&m_combat_host);
    m_cover_combat.set_cover_task(&m_cover);
}

human_brain_unit::~human_brain_unit()
{
    // destroy() may already have shut the search evaluator down, so its deinit() has to tolerate a
    // second call.
    search_evaluator.deinit();
    evaluator.deinit();
}

// Null both when the brain has no body and when the body is not a human, so callers test the
// result before using it.
human* human_brain_unit::object() const
{
    base_npc* npc = body();
    return npc ? npc->dcast_human() : nullptr;
}

// Stricter than the body's own is_alive(): a body whose health has run out counts as dead here
// even while is_alive() still answers true.
bool human_brain_unit::body_alive() const
{
    const base_npc* npc = body();
    return npc && npc->is_alive() && npc->health > 0;
}

// ---- life -------------------------------------------------------------------------------------

void human_brain_unit::create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                                     ai_motor*& sec)
{
    base_brain_unit::create_motors(body, brain, driver, pri, sec);
    sec = (new ai_step_planned_motor(brain, driver))->construct(body);
}

void human_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    ai_brain_unit::construct(owner, holder);
    // The range-attack preconditions (the base brain's capability bit 1).
    capabilities |= 2u;
}

void human_brain_unit::destroy()
{
    ai_brain_unit::destroy();
    force_cover = {};
    search_evaluator.deinit();
}

gtl::intrusive_ptr<brain_unit_group> human_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new human_group_brain_unit(group_name_value));
}

void human_brain_unit::on_group_changed()
{
    // Holds the group already narrowed to the human kind. It is null without a group or with a
    // group of another kind, and it has to be refreshed whenever the group changes or it would
    // point to the former one.
    combat_group = group ? group->is_human_group_brain() : nullptr;
}

void human_brain_unit::add_npc_specific_tasks()
{
    for (base_task* task : std::initializer_list<base_task*>{&m_static_combat, &m_cover_combat, &m_cover,
                                                             &m_common_combat, &m_approach, &m_search, &m_scary,
                                                             &m_overpower, &m_patrol})
        tasks.add_task(task);
}

float human_brain_unit::target_speed(int mode) const
{
    (void)mode;
    // The speed comes from the animation of the current movement type, whatever mode is asked for;
    // movement type 0 has no speed.
    return movement_type == 0 ? 0.0f : anim_state_speed(movement_type, 0);
}

void human_brain_unit::on_deactivate()
{
    ai_brain_unit::on_deactivate();
    // This is a nesting count, not a flag, so it is put back to zero here; a count left over would
    // carry on into the next activation.
    step_based_motor = 0;
}

// These accessors return null for a player's brain, which is how callers learn that the NPC tasks
// do not apply to it. The word "class" in the return types is needed because, inside the class,
// the method's name hides the type of the same name.
class static_combat_task* human_brain_unit::static_combat_task() { return is_player() ? nullptr : &m_static_combat; }
class cover_combat_task* human_brain_unit::cover_combat_task() { return is_player() ? nullptr : &m_cover_combat; }
class cover_task* human_brain_unit::cover_task() { return is_player() ? nullptr : &m_cover; }
class approach_task* human_brain_unit::approach_task() { return is_player() ? nullptr : &m_approach; }
class search_task* human_brain_unit::human_search_task() { return is_player() ? nullptr : &m_search; }
// Gives the general alert-search view of the same task that human_search_task() returns with its
// full type. The cast is there because this accessor is const while its callers receive a task
// they can change.
alert_search* human_brain_unit::search_task() const
{
    return is_player() ? nullptr : const_cast<class search_task*>(&m_search);
}
class common_combat_task* human_brain_unit::common_combat_task() { return is_player() ? nullptr : &m_common_combat; }
class scary_task* human_brain_unit::scary_task() { return is_player() ? nullptr : &m_scary; }
class move_away_task* human_brain_unit::move_away_task() { return is_player() ? nullptr : &m_move_away; }
class overpower_task* human_brain_unit::overpower_task() { return is_player() ? nullptr : &m_overpower; }
class patrol_path_task* human_brain_unit::patrol_path_task() { return is_player() ? nullptr : &m_patrol; }

// ---- small queries ------------------------------------------------------------------------------

bool human_brain_unit::ignore_hit() const
{
    // Hits are ignored from the entering-cover stage of being wounded onwards, and also while a
    // combat action is running; the earlier wounded stages still take hits.
    return wounded_value >= wounded_entering_cover || (combat_action_deadline != 0 && now() < combat_action_deadline);
}

bool human_brain_unit::wounded_critical_activated() const
{
    return wounded_critical_activation != 0 && now() >= wounded_critical_activation;
}

float human_brain_unit::weapon_aimed_dot(float dist) const
{
    // A wounded human in cover gets one fixed value at any distance. Read as a cosine, -0.5 is an
    // angle of 120 degrees, so the weapon may point far away from the target and still pass.
    return wounded_value == wounded_in_cover ? -0.5f : ai_brain_unit::weapon_aimed_dot(dist);
}

void human_brain_unit::set_no_combat_mode(bool on)
{
    no_combat_mode = on ? 1 : 0;
    // Turning the mode on also drops the static combat point. Turning it off does not bring the
    // point back; it has to be set again.
    if (on)
        static_point_valid = 0;
}

bool human_brain_unit::wounded() const
{
    // Being in a wounded state is not enough: bit 1 of the common combat flags must allow it, and
    // the acting stage counts only while the mental state is danger. Code that needs the bare
    // stage reads wounded_value instead.
    if (wounded_value == not_wounded || !(common_flags & 2))
        return false;
    return !(wounded_value == wounded_acting && mental_state != mental_danger);
}

void human_brain_unit::wounded(bool on)
{
    if (!on) {
        wounded_value = not_wounded;
        return;
    }
    // A human who is already wounded keeps the stage reached, so a repeated call does not send one
    // lying down back to acting. The critical deadline below is drawn anew in either case.
    if (wounded_value == not_wounded)
        wounded_value = wounded_acting;
    // The deadline falls between 900 ms from now and just under the configured timeout. With 5000
    // the span is 4100, giving 900 to 4999 ms. A setting under 1000 is raised to 1000, which gives
    // 900 to 999 ms and keeps the span above zero for the remainder.
    const u32 span = std::max(statics.wounded_critical_activation_timeout, 1000u) - 900;
    wounded_critical_activation = now() + 900 + urandom::game.draw() % span;
}

void human_brain_unit::static_combat_anims(const str_shared& idle, const str_shared& attack,
                                           const str_shared& reload, bool flag)
{
    static_anims_flag = flag ? 1 : 0;
    m_static_combat.static_combat_anims(idle, attack, reload);
}

float human_brain_unit::anim_param(u16 index) const
{
    // An index of no_param stands for a parameter the model lacks; it reads as zero and the setter
    // below ignores it, so callers need no check of their own.
    return index == no_param ? 0.0f : animation.param(index, 0.0f);
}

void human_brain_unit::anim_param(u16 index, float value)
{
    // An approach without a bound sets the value.
    if (index != no_param)
        (void)animation.param_approach(index, value, 3.4028235e38f);
}

// ---- level data ---------------------------------------------------------------------------------

void human_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    // Running state is cleared here and the settings are read after it. Loading an active save
    // earlier than this would lose its wounded state, timers and nesting count.
    step_based_motor = 0;
    ai_brain_unit::load_dynamic(in, version);
    find_set_lock_state = 0;
    grenade_target = uskeleton::variant_t<6u>::uint32(0);
    wounded_value = not_wounded;
    sniper = 0;
    face_enemy_while_moving = 0;
    net_reload = 0;
    reload_finish = cover_timeout = check_timeout = post_action_deadline = 0;
    cover_find_failed = 0;
    wounded_critical_activation = wounded_idle_deadline = wounded_enemy_near_deadline = 0;
    combat_action_fire = 0;
    combat_action_current = 0;

    // Four switches share one byte, lowest bit first: a value of 5 turns on sniper and
    // static_fire_flag and leaves suppress_fire_enabled and static_anims_flag off. save_dynamic()
    // packs them in the same order.
    const u8 flags = in.r_bool8(0, "flags");
    sniper = flags & 1;
    suppress_fire_enabled = (flags >> 1) & 1;
    static_fire_flag = (flags >> 2) & 1;
    static_anims_flag = (flags >> 3) & 1;
    suppress_fire_min_dist = in.r_fp32(0, "suppress_fire_min_dist");
    const float timeout_seconds = in.r_fp32(0, "suppress_fire_timeout");
    // Stored in seconds, kept in milliseconds: 2.5 becomes 2500. Negative values, NaN and anything
    // from 4294967 seconds up become 0, because converting a float that does not fit in 32 bits is
    // undefined.
    suppress_fire_timeout = timeout_seconds > 0 && timeout_seconds < 4294967.0f ? u32(timeout_seconds * 1000) : 0;
    close_distance = in.r_fp32(0, "close_distance");
    close_min_queue_size = in.r_u32(0, "close_min_queue_size");
    close_max_queue_size = in.r_u32(0, "close_max_queue_size");
    close_min_queue_interval = in.r_u32(0, "close_min_queue_interval");
    close_max_queue_interval = in.r_u32(0, "close_max_queue_interval");
    min_queue_size = in.r_u32(0, "min_queue_size");
    max_queue_size = in.r_u32(0, "max_queue_size");
    min_queue_interval = in.r_u32(0, "min_queue_interval");
    max_queue_interval = in.r_u32(0, "max_queue_interval");
    behaviour_type_value = in.r_u32(0, "behaviour_type");
    load_settings_sections(in);
}

void human_brain_unit::load_settings_sections(u_archive& in)
{
    in_section(in, "static_combat", [&](u_archive& s) {
        hold_position = s.r_bool(0, "hold_position") ? 1 : 0;
        static_anchor_id = s.r_u16(0, "anchor");
        // The anchor is held weakly, so it may disappear while the brain lives. Without an id or
        // an entity list the pointer is simply empty.
        static_anchor = static_anchor_id != 0xFFFF && g_entities ? g_entities->e_find(static_anchor_id)
                                                                  : gtl::weak_ptr<uobject>();
        static_radius = s.r_fp32(0, "radius");
        static_enemy_dist = s.r_fp32(0, "enemy_dist");
        static_point_valid = s.r_bool(0, "point_valid") ? 1 : 0;
        static_point_pos = s.r_vec3f(0, "point_pos");
        static_point_dir = s.r_vec3f(0, "point_dir");
        // The node belongs to the position just read and is not part of the settings, so the value
        // of an earlier position must not survive.
        static_point_node = -1;
    });
    in_section(in, "common_combat", [&](u_archive& s) {
        // Only the low four bits are kept as flags; higher bits in the archive are discarded and
        // so do not return on the next save.
        common_flags = s.r_bool8(0, "flags") & 0x0F;
        cover_min_dist = s.r_fp32(0, "cover_min_dist");
        common_max_dist = s.r_fp32(0, "common_max_dist");
        min_cover_weight = s.r_fp32(0, "min_cover_weight");
        wounded_max_dist = s.r_fp32(0, "wounded_max_dist");
        timeout_min = s.r_u32(0, "timeout_min");
        timeout_max = s.r_u32(0, "timeout_max");
        repair_timeouts(timeout_min, timeout_max);
        timeout_min_see = s.r_u32(0, "timeout_min_see");
        timeout_max_see = s.r_u32(0, "timeout_max_see");
        repair_timeouts(timeout_min_see, timeout_max_see);
        weight_delta = s.r_fp32(0, "weight_delta");
        fire_enemy_min = s.r_fp32(0, "fire_enemy_min");
        fire_enemy_max = s.r_fp32(0, "fire_enemy_max");
        // Also for NaN: a band that compares false everywhere.
        if (!(fire_enemy_min >= 0.001f))
            fire_enemy_min = 0.001f;
        // The minimum must be settled first because the maximum is measured from it. A pair of 5
        // and 5 becomes 5 and 5.001; two NaN values become 0.001 and 0.002.
        if (!(fire_enemy_max >= fire_enemy_min + 0.001f))
            fire_enemy_max = fire_enemy_min + 0.001f;
        combat_type = s.r_u8(0, "combat_type");
        in_section(s, "in_cover", [&](u_archive& c) { m_cover.load_dynamic(c); });
        in_section(s, "common", [&](u_archive& c) { m_common_combat.load_dynamic(c); });
    });
    in_section(in, "alert", [&](u_archive& s) {
        search_enabled = s.r_bool(0, "search_enabled") ? 1 : 0;
        m_search.load_dynamic(s);
    });
    in_section(in, "scary", [](u_archive&) {});
}

void human_brain_unit::save_dynamic(u_archive& out)
{
    ai_brain_unit::save_dynamic(out);
    out.w_bool8_bits(0, "flags", "bool8",
                     u8(sniper | suppress_fire_enabled << 1 | static_fire_flag << 2 | static_anims_flag << 3));
    out.w_fp32(0, "suppress_fire_min_dist", "fp32", suppress_fire_min_dist);
    out.w_fp32(0, "suppress_fire_timeout", "fp32", float(suppress_fire_timeout) / 1000.0f);
    out.w_fp32(0, "close_distance", "fp32", close_distance);
    out.w_u32(0, "close_min_queue_size", "u32", close_min_queue_size);
    out.w_u32(0, "close_max_queue_size", "u32", close_max_queue_size);
    out.w_u32(0, "close_min_queue_interval", "u32", close_min_queue_interval);
    out.w_u32(0, "close_max_queue_interval", "u32", close_max_queue_interval);
    out.w_u32(0, "min_queue_size", "u32", min_queue_size);
    out.w_u32(0, "max_queue_size", "u32", max_queue_size);
    out.w_u32(0, "min_queue_interval", "u32", min_queue_interval);
    out.w_u32(0, "max_queue_interval", "u32", max_queue_interval);
    out.w_u32(0, "behaviour_type", "u32", behaviour_type_value);
    save_settings_sections(out);
}

void human_brain_unit::save_settings_sections(u_archive& out)
{
    out_section(out, "static_combat", [&](u_archive& s) {
        s.w_bool(0, "hold_position", "bool", hold_position != 0);
        // The id is taken from the live object, not from static_anchor_id, so an anchor that has
        // gone or was never found is written as 0xFFFF, which loads as no anchor.
        const uobject* anchor = static_anchor.get();
        s.w_u16(0, "anchor", "u16", anchor ? anchor->id : u16(0xFFFF));
        s.w_fp32(0, "radius", "fp32", static_radius);
        s.w_fp32(0, "enemy_dist", "fp32", static_enemy_dist);
        s.w_bool(0, "point_valid", "bool", static_point_valid != 0);
        s.w_vec3f(0, "point_pos", "vec3f", static_point_pos);
        s.w_vec3f(0, "point_dir", "vec3f", static_point_dir);
    });
    out_section(out, "common_combat", [&](u_archive& s) {
        s.w_bool8_bits(0, "flags", "bool8", common_flags);
        s.w_fp32(0, "cover_min_dist", "fp32", cover_min_dist);
        s.w_fp32(0, "common_max_dist", "fp32", common_max_dist);
        s.w_fp32(0, "min_cover_weight", "fp32", min_cover_weight);
        s.w_fp32(0, "wounded_max_dist", "fp32", wounded_max_dist);
        s.w_u32(0, "timeout_min", "u32", timeout_min);
        s.w_u32(0, "timeout_max", "u32", timeout_max);
        s.w_u32(0, "timeout_min_see", "u32", timeout_min_see);
        s.w_u32(0, "timeout_max_see", "u32", timeout_max_see);
        s.w_fp32(0, "weight_delta", "fp32", weight_delta);
        s.w_fp32(0, "fire_enemy_min", "fp32", fire_enemy_min);
        s.w_fp32(0, "fire_enemy_max", "fp32", fire_enemy_max);
        s.w_u8(0, "combat_type", "u8", combat_type);
        out_section(s, "in_cover", [&](u_archive& c) { m_cover.save_dynamic(c); });
        out_section(s, "common", [&](u_archive& c) { m_common_combat.save_dynamic(c); });
    });
    out_section(out, "alert", [&](u_archive& s) {
        s.w_bool(0, "search_enabled", "bool", search_enabled != 0);
        m_search.save_dynamic(s);
    });
    out_section(out, "scary", [](u_archive&) {});
}

void human_brain_unit::on_after_load_dynamic()
{
    ai_brain_unit::on_after_load_dynamic();
    auto index_of = [&](const char* name) {
        // The lookup returns 32 bits and the index is kept in 16. Results at or above no_param all
        // become no_param, so a failed lookup cannot be cut down to a number that looks like a
        // real parameter.
        const u32 found = animation.param_index(str_shared(name));
        return found < no_param ? u16(found) : no_param;
    };
    wounded_param_index = index_of("wounded");
    uber_alert_delta_param_index = index_of("uber_alert_delta");
    wait_param_index = index_of("wait");
    // The combat type was read by load_dynamic(), but it can reach the animation only here, once
    // the parameter can be looked up by name.
    anim_param(index_of("combat_type"), float(combat_type));
    combat_action_param_index = index_of("combat_action");
    combat_action_value = 0;
    anim_param(combat_action_param_index, 0.0f);
    m_common_combat.resolve_params(animation);
}

// ---- saves --------------------------------------------------------------------------------------------

void human_brain_unit::save_active(u_archive& out)
{
    ai_brain_unit::save_active(out);
    // One reading of the clock serves the brain's own timers below, so they are all stored
    // relative to the same moment.
    const u32 t = now();
    save_timer(out, "_cover_timeout", cover_timeout, t);
    save_timer(out, "_check_timeout", check_timeout, t);
    uobject* who = owner();
    for (base_task* task : std::initializer_list<base_task*>{&m_static_combat, &m_cover_combat, &m_cover,
                                                             &m_approach, &m_search, &m_common_combat, &m_scary,
                                                             &m_move_away, &m_overpower})
        task->save_active(out, who);
    evaluator.save_active(out);
    save_cover_invalids(out);
    const ucover::cover* forced = force_cover.get();
    // The forced cover is stored as its number in the level's cover list, with 0xFFFF for none;
    // load_force_cover() checks that number against the level it is loaded into.
    out.w_u16(0, "_force_cover", "u16", forced ? ucover_link_base::id_of(*forced) : u16(0xFFFF));
    uskeleton::variant_t<6u>::callback(force_cover_cb).save(out);
    out.w_u8(0, "_find_set_lock_state", "u8", u8(find_set_lock_state));
    search_evaluator.save_active(out);
    grenade_target.save(out);
    out.w_u8(0, "_wounded", "u8", wounded_value);
    save_timer(out, "_wounded_critical_activation", wounded_critical_activation, t);
    save_timer(out, "_cover_find_failed", cover_find_failed, t);
    out.w_s32(0, "_step_based_motor", "s32", step_based_motor);
    m_patrol.save_active(out, who);
}

// Mirrors save_active() step by step, including the order of the task list. A field added, removed
// or moved in one of the two must change in the other as well, or the values after it are read
// from the wrong place.
void human_brain_unit::load_active(u_archive& in, u16 version)
{
    ai_brain_unit::load_active(in, version);
    const u32 t = now();
    load_timer(in, "_cover_timeout", t, cover_timeout);
    load_timer(in, "_check_timeout", t, check_timeout);
    uobject* who = owner();
    for (base_task* task : std::initializer_list<base_task*>{&m_static_combat, &m_cover_combat, &m_cover,
                                                             &m_approach, &m_search, &m_common_combat, &m_scary,
                                                             &m_move_away, &m_overpower})
        task->load_active(in, who, version);
    evaluator.load_active(in);
    load_cover_invalids(in);
    load_force_cover(in);
    // The callback is read through a variant, which can hold other kinds of value, so its kind is
    // checked before it is taken; with another kind force_cover_cb stays as it was.
    uskeleton::variant_t<6u> callback;
    callback.load(in);
    if (callback.kind() == uskeleton::variant_callback)
        force_cover_cb = callback.as_callback();
    // A search caught between its hand-over steps starts over, and so does
    // a state past the last (a damaged save), which would wait forever.
    const u8 lock_state = in.r_u8(0, "_find_set_lock_state");
    find_set_lock_state = lock_state == search_done ? search_done : search_idle;
    search_evaluator.load_active(in);
    grenade_target.load(in);
    const u8 state = in.r_u8(0, "_wounded");
    // The stage is compared by order elsewhere, as in ignore_hit(), so a number past the last
    // stage would pass for a deeply wounded human. It is read as not wounded instead.
    if (state > last_wounded_state) {
        rlog("! human brain: saved wounded state %u is not one, read as not wounded", state);
        wounded_value = not_wounded;
    } else {
        wounded_value = state;
    }
    load_timer(in, "_wounded_critical_activation", t, wounded_critical_activation);
    u32 failed_until = 0;
    load_timer(in, "_cover_find_failed", t, failed_until);
    cover_find_failed = failed_until;
    step_based_motor = in.r_s32(0, "_step_based_motor");
    if (step_based_motor < 0 || step_based_motor > max_step_based_nesting) {
        rlog("! human brain: saved step motor nesting %d is not one, read as 0", step_based_motor);
        step_based_motor = 0;
    }
    m_patrol.load_active(in, who, version);
}

void human_brain_unit::save_cover_invalids(u_archive& out)
{
    out.w_u32(0, "_cover_invalids", "u32", cover_invalid_triggers.size());
    cover_invalid_triggers.tell([&out](vs::itrigger_cover_invalid& trigger) {
        // A trigger whose block cannot be identified is still written, as a pair of 0xFFFF.
        // Leaving it out would make the count written above larger than the number of pairs that
        // follow.
        icallback_targets::block_ref ref;
        if (!g_callback_targets || !g_callback_targets->block_identity(trigger.listening_block(), ref))
            ref.entity = 0xFFFF, ref.block = 0xFFFF;
        out.w_u16(0, "e_id", "u16", ref.entity);
        out.w_u16(0, "b_id", "u16", ref.block);
    });
}

void human_brain_unit::load_cover_invalids(u_archive& in)
{
    // The count comes from the save, so it is tested before it drives a loop: 10 pairs need 40
    // unread bytes, and with 39 left the whole list is refused. A negative unread size counts as
    // zero.
    const u32 count = in.r_u32(0, "_cover_invalids");
    // Each pair takes at least its two u16 values.
    const bool fits = count <= most_cover_invalids && u64(count) * 4 <= u64(std::max(in.unread(), 0));
    if (!fits)
        rlog("! human brain: %u saved cover-invalid triggers do not fit the save, read none", count);
    // A pair is consumed even if it names no block, so that the values saved after the list are
    // still read from their own place. The loop ends early once the archive reports a failure.
    for (u32 i = 0; fits && i < count && !in.failed(); ++i) {
        icallback_targets::block_ref ref;
        ref.entity = in.r_u16(0, "e_id");
        ref.block = in.r_u16(0, "b_id");
        const bool names_block = ref.block != 0xFFFF && g_entities && g_entities->e_find(ref.entity).get() &&
                                 g_callback_targets && g_callback_targets->find_block(ref);
        if (!in.failed() && !names_block)
            rlog("! human brain: saved cover-invalid trigger %u of entity %u names no block, dropped", ref.block,
                 ref.entity);
    }
}

void human_brain_unit::load_force_cover(u_archive& in)
{
    // Cleared first, so that both early returns below leave no forced cover behind.
    force_cover = {};
    const u16 index = in.r_u16(0, "_force_cover");
    if (index == 0xFFFF)
        return;
    // Valid numbers run from 0 to one below the size: with 200 covers 199 is accepted and 200 is
    // not. Without a cover manager no number can be resolved.
    if (!ucover_manager || index >= ucover_manager->covers.size()) {
        rlog("! human brain: saved forced cover %u lies past the level's covers, read as none", index);
        return;
    }
    force_cover = ucover_link_base::link(index, nullptr);
}

// ---- the frame -----------------------------------------------------------------------------------------

void human_brain_unit::on_frame(u32 delta)
{
    ai_brain_unit::on_frame(delta);
    if (!is_player()) {
        (void)m_common_combat.update_params(delta);
        update_cover_anim();
    }
    update_wounded();
    update_alert_blend(delta);
}

void human_brain_unit::update_wounded()
{
    // The change is told before the deadlines are looked at, so a body that dies in this same
    // frame has still had its wounded trigger.
    tell_wounded_change();
    const bool sitting = wounded_value >= wounded_entering_cover && wounded_value <= wounded_lying;
    if (sitting) {
        const base_npc* npc = body();
        // The near-enemy deadline is set only while it is zero, so later frames do not push it
        // back. With a configured time of 5000, an enemy first close at 10000 sets it to 15000,
        // and it stays there even if that enemy walks away.
        if (wounded_enemy_near_deadline == 0 && has_live_enemy() &&
            enemy_distance_now() <= statics.wounded_lie_min_enemy_dist)
            wounded_enemy_near_deadline = now() + statics.wounded_lie_near_enemy_time;
        const u32 t = now();
        // Zero means the countdown never started. Without that test an unset deadline would count
        // as passed and kill the body at once.
        auto passed = [t](u32 deadline) { return deadline != 0 && t >= deadline; };
        if (npc && npc->health > 0 &&
            (passed(wounded_enemy_near_deadline) || passed(wounded_idle_deadline) ||
             passed(wounded_critical_activation))) {
            kill_wounded_body();
            return;
        }
    }
    update_wounded_param();
}

void human_brain_unit::tell_wounded_change()
{
    // Works on the change between wounded and not wounded, so moving from one wounded stage to
    // another fires no trigger. The new state is noted before the body is called, so a trigger
    // that leads back here finds nothing left to tell.
    const bool now_wounded = wounded_value != not_wounded;
    if (now_wounded == wounded_told)
        return;
    wounded_told = now_wounded;
    uobject* self = owner();
    human* body = self ? self->dcast_human() : nullptr;
    if (body && now_wounded)
        body->trigger_wounded_enabled();
    else if (body)
        body->trigger_wounded_disabled();
}

void human_brain_unit::kill_wounded_body()
{
    base_npc* npc = body();
    // A body removed or already dead takes no second death.
    if (!npc || !npc->is_alive() || npc->health <= 0)
        return;
    // The death goes through the body's ordinary hit handling with a very large power, rather than
    // by setting its health here, so what follows from a hit can follow from this one too.
    hit_info h;
    h.type = 3;
    h.power = 100000;
    h.impulse = 100000;
    // Straight up.
    h.direction = h.second_direction = compression::compress::normal({0, 1, 0});
    h.point = v3f_invalid;
    h.bone = 0xFFFF;
    h.fraction = 65535;
    h.flags = hit_info::no_hitmark;
    // The hit is credited to the level's player, whoever caused the wound; without a level it
    // carries no initiator.
    if (g_level)
        h.initiator = gtl::weak_ptr<uobject>(g_level->player());
    npc->ph_hit(h);
}

void human_brain_unit::update_wounded_param()
{
    if (wounded_param_index == no_param)
        return;
    // Uses the filtered wounded() and not the bare stage, so the parameter returns to zero when a
    // wounded human in the acting stage is no longer in danger.
    const bool w = wounded();
    const float v = anim_param(wounded_param_index);
    const float state = float(wounded_value);
    // The body's wounded script triggers are not there yet: only the
    // parameter follows the state.
    if (w && (v < param_epsilon || std::fabs(v - state) >= param_epsilon))
        anim_param(wounded_param_index, state);
    else if (!w && v >= param_epsilon)
        anim_param(wounded_param_index, 0.0f);
}

void human_brain_unit::update_alert_blend(u32 delta)
{
    // This blend is for NPCs that steer themselves; a player's brain or a controlled one leaves
    // the parameter untouched.
    if (uber_alert_delta_param_index == no_param || controlled() || is_player())
        return;
    // The target is 1 only while alert with both preconditions clear, and 0 otherwise, approached
    // at the same speed either way. A 16 ms frame moves the value by 0.0048, so the full way takes
    // about 3.3 seconds.
    const bool up = mental_state == mental_alert && !preconds.test(ai::precond_cover_changed) &&
                    !preconds.test(ai::precond_not_facing_attack);
    (void)animation.param_approach(uber_alert_delta_param_index, up ? 1.0f : 0.0f, alert_rate * float(delta));
}

void human_brain_unit::update_preconds(u32 step)
{
    ai_brain_unit::update_preconds(step);
    // The steps below wait until the memory is complete; until then only the base brain's part has
    // run.
    if (!memory.complete())
        return;
    // A finish time of zero means that no end is scheduled, so such a reload is not ended by the
    // clock here.
    if (reloading && reload_finish != 0 && now() >= reload_finish)
        finish_reload();
    // The cover the brain chose goes to its cover task, until it holds one.
    if (cover_hcc && m_cover.hc_cover() != cover_hcc && !(state_bits & cover_task::mem_in_cover))
        (void)m_cover.commit_cover(0);
    check_static_combat();
    // A deadline of zero has always passed, so clearing check_timeout asks for a check at the next
    // step. With a delay of 500 at time 12000 the next check comes at 12500.
    if (now() >= check_timeout) {
        const char* verdict = "nothing";
        u32 delay = 0;
        if (check_combat(verdict, delay))
            (void)uprise_priority_ai(0);
        // Without a delay the check runs again at the next step: that is the
        // unset deadline, as the signals set it. A deadline of now would
        // already have passed, and a save keeps a passed deadline only as
        // passed, which its load reads as unset.
        check_timeout = delay ? now() + delay : 0;
    }
}

void human_brain_unit::preserve_preconds(const ai::preconds& old, ai::preconds& now_set) const
{
    ai_brain_unit::preserve_preconds(old, now_set);
    preserve_combat_preconds(old, now_set);
}

void human_brain_unit::preserve_combat_preconds(const ai::preconds& old, ai::preconds& now_set)
{
    // Carries the five combat preconditions over from the old set. It only ever sets bits, so a
    // combat precondition that should end has to be cleared somewhere else; rebuilding the set
    // does not remove it.
    for (ai::precond kept : {ai::precond_combat_static_obligatory, ai::precond_combat_static,
                             ai::precond_combat_cover, ai::precond_combat_cover_restricted,
                             ai::precond_combat_common})
        if (old.test(kept))
            now_set.set(kept);
}
