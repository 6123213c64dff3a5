#include "ai/tasks/cover_task.h"

#include <cstdio>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u32 mem_entering = 0x20, mem_in_cover = 0x40, mem_forced = 0x80;

constexpr float deg(float d)
{
    return d * 0.017453292f;
}

const char* const pose_sides[cover_task::pose_count] = {"sit_left",  "sit_right", "stand_left",
                                                        "stand_right", "up_left", "up_right"};
const char* const action_names[cover_task::action_count] = {"idle",   "reload", "lookout",
                                                            "attack", "throw",  "idle_force"};

// The rising poses idle, reload and idle_force crouched: their inside side.
const char* inside_side(u32 pose)
{
    return pose == cover_task::up_left ? "sit_left" : pose == cover_task::up_right ? "sit_right" : pose_sides[pose];
}

bool outside_action(u32 action)
{
    return action == cover_task::act_lookout || action == cover_task::act_attack;
}

struct name_tables {
    str_shared request[cover_task::pose_count][cover_task::action_count];
    str_shared posture[cover_task::pose_count][cover_task::action_count];

    name_tables()
    {
        char text[64];
        for (u32 p = 0; p < cover_task::pose_count; ++p)
            for (u32 a = 0; a < cover_task::action_count; ++a) {
                const char* side = outside_action(a) || a == cover_task::act_throw ? pose_sides[p] : inside_side(p);
                std::snprintf(text, sizeof text, "%s_%s", action_names[a], side);
                request[p][a] = str_shared(text);
                std::snprintf(text, sizeof text, "%s_%s", outside_action(a) ? "outside" : "inside",
                              outside_action(a) ? pose_sides[p] : inside_side(p));
                posture[p][a] = str_shared(text);
            }
    }
};

const name_tables& names()
{
    static const name_tables built;
    return built;
}

bool inside(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

} // namespace

// ---- the tables -------------------------------------------------------------

const cover_task::pose_window& cover_task::combat_pose_params(u32 pose)
{
    static const pose_window windows[pose_count + 1] = {
        {deg(-85), deg(45), deg(-35), deg(40), true}, {deg(-45), deg(85), deg(-35), deg(40), true},
        {deg(-85), deg(45), deg(-45), deg(45), true}, {deg(-45), deg(85), deg(-45), deg(45), true},
        {deg(-60), deg(60), deg(-40), deg(45), false}, {deg(-60), deg(60), deg(-40), deg(45), false},
        {0, 0, 0, 0, false},
    };
    return windows[pose < pose_count ? pose : pose_count];
}

const str_shared& cover_task::combat_pose_request(u32 pose, u32 action)
{
    return pose < pose_count && action < action_count ? names().request[pose][action] : str_shared::empty;
}

const str_shared& cover_task::combat_pose_param(u32 pose, u32 action)
{
    return pose < pose_count && action < action_count ? names().posture[pose][action] : str_shared::empty;
}

u32 cover_task::pose_by_request(const str_shared& name)
{
    for (u32 p = 0; p < pose_count; ++p)
        for (u32 a = 0; a < action_count; ++a)
            if (names().request[p][a] == name)
                return p;
    return pose_none;
}

// ---- poses ------------------------------------------------------------------

u32 cover_task::pose_mask() const
{
    // The record's first byte after the cover id: one bit per pose point.
    return m_hc_cover ? u32(m_hc_cover->body[0] & 0x3F) : 0;
}

void cover_task::cover_angles(float& yaw, float& pitch) const
{
    // The driver's parameters hold degrees.
    static const str_shared yaw_name(ai_animation::param_names[ai_animation::p_cover_to_enemy_yaw]),
        pitch_name(ai_animation::param_names[ai_animation::p_cover_to_enemy_pitch]);
    yaw = pitch = 0;
    const base_brain_unit* brain = brains();
    if (!brain)
        return;
    const ai_animation& a = brain->animation;
    yaw = deg(a.param(a.param_index(yaw_name), 0));
    pitch = deg(a.param(a.param_index(pitch_name), 0));
}

u32 cover_task::update_combat_pose(int fitting_only, int fire_back_only) const
{
    if (!m_hc_cover)
        return pose_none;
    float yaw = 0, pitch = 0;
    cover_angles(yaw, pitch);
    return draw_pose(pose_mask(), yaw, pitch, fitting_only, fire_back_only);
}

u32 cover_task::draw_pose(u32 mask, float yaw, float pitch, int fitting_only, int fire_back_only)
{
    u32 available = 0, fitting = 0;
    for (u32 p = 0; p < pose_count; ++p) {
        if (!(mask & (1u << p)))
            continue;
        const pose_window& w = combat_pose_params(p);
        if (fire_back_only && !w.fire_back)
            continue;
        available |= 1u << p;
        if (inside(yaw, w.yaw_min, w.yaw_max) && inside(pitch, w.pitch_min, w.pitch_max))
            fitting |= 1u << p;
    }
    if (available == 0) {
        if (!fire_back_only)
            return pose_none;
        available = mask & (1u << up_left) ? 1u << sit_left : mask & (1u << up_right) ? 1u << sit_right : 0;
    }
    const u32 list = fitting_only || fitting ? fitting : available;
    const u32 count = u32(__builtin_popcount(list));
    if (count == 0)
        return pose_none;
    // r reaches `count` for the draw 32767: the last pose then.
    const float r = float(urandom::game.draw()) / 32767.0f * float(count);
    u32 running = 0, last = pose_none;
    for (u32 p = 0; p < pose_count; ++p) {
        if (!(list & (1u << p)))
            continue;
        last = p;
        if (float(++running) >= r)
            return p;
    }
    return last;
}

u32 cover_task::choose_action_pose()
{
    u32 p = selected_pose;
    const bool back_allowed = combat_pose_params(p).fire_back;
    if (p >= pose_count)
        p = update_combat_pose(0, int(fire_back));
    else if (!back_allowed && fire_back)
        p = update_combat_pose(0, 1);
    else if (back_allowed && !fire_back)
        p = update_combat_pose(0, 0);
    else if (!fire_back && !(pose_mask() & (1u << p)))
        p = update_combat_pose(0, 0);
    selected_pose = p;
    return p;
}

bool cover_task::should_fire_back() const
{
    if (!m_hc_cover)
        return false;
    float yaw = 0, pitch = 0;
    cover_angles(yaw, pitch);
    return fires_back(yaw);
}

bool cover_task::is_attacking() const
{
    const base_brain_unit* brain = brains();
    if (!brain)
        return false;
    for (u32 p = 0; p < pose_count; ++p)
        if (brain->current_action.name == combat_pose_request(p, act_attack))
            return true;
    return false;
}

void cover_task::invalidate_selected_pose()
{
    const base_brain_unit* brain = brains();
    if (fire_back == 0 || (brain && brain->preconds.test(ai::precond_cover_pose_cannot_attack_enemy)))
        selected_pose = pose_none;
}

// ---- the cover --------------------------------------------------------------

bool cover_task::cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, int commit)
{
    (void)commit;
    if (hc == m_hc_cover)
        return false;
    uobject* body = object();
    auto* lock = body ? static_cast<threading::owner_spin_lock*>(body->game_shared_lock()) : nullptr;
    if (lock) {
        threading::owner_spin_lock::holder hold(*lock);
        m_cover = c;
        m_hc_cover = hc;
    } else {
        m_cover = c;
        m_hc_cover = hc;
    }
    return true;
}

void cover_task::clear_cover()
{
    enter_time = 0;
    if (base_brain_unit* brain = brains())
        brain->state_bits &= ~mem_entering;
    cover({}, nullptr, 0);
}

void cover_task::on_signal_entering_cover()
{
    static const str_shared pose_name(ai_animation::param_names[ai_animation::p_cover_pose]);
    base_brain_unit* brain = brains();
    if (!brain || (brain->state_bits & mem_in_cover) || !m_hc_cover || !m_cover.get())
        return;
    enter_time = ai::deadline(engine.timing().engine_time(), 1000);
    const ai_animation& a = brain->animation;
    const float pose = a.param(a.param_index(pose_name), float(pose_none)) + 0.5f;
    selected_pose = pose >= 0 && pose < float(pose_none) ? u32(pose) : u32(pose_none);
    brain->state_bits |= mem_entering;
    brain->inner_state |= base_brain_unit::inner_reselect;
    brain->uprise_priority_ai(0);
}

void cover_task::on_signal_entering_cover_completed()
{
    if (base_brain_unit* brain = brains())
        brain->state_bits = (brain->state_bits & ~mem_entering) | mem_in_cover;
}

void cover_task::on_signal_exiting_cover()
{
    enter_time = 0;
    if (base_brain_unit* brain = brains())
        brain->state_bits &= ~mem_entering;
    cover({}, nullptr, 0);
}

void cover_task::on_signal_exiting_cover_completed()
{
    if (base_brain_unit* brain = brains()) {
        brain->uprise_priority_ai(0);
        brain->state_bits &= ~mem_in_cover;
    }
}

int cover_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    const base_brain_unit* brain = brains();
    if (dead || !brain)
        return 0;
    if (brain->state_bits & mem_forced)
        return 1;
    return brain->preconds.test(ai::precond_combat_cover) && (brain->state_bits & (mem_entering | mem_in_cover)) ? 1
                                                                                                                : 0;
}

// ---- level and active data --------------------------------------------------

u32 cover_task::band_wait(u32 min, u32 max)
{
    const u32 lo = min < max ? min : max, hi = min < max ? max : min;
    const u32 draw = urandom::game.draw();
    return hi == lo ? lo : lo + draw % (hi - lo);
}

void cover_task::set_params(u32 seen_timeout, u32 a, u32 b, u32 c, u32 d, u32 aim_timeout)
{
    enemy_seen_timeout = seen_timeout;
    lookout_min = a < b ? a : b;
    lookout_max = a == b ? a + 1 : (a > b ? a : b);
    lookout_cooldown_min = c < d ? c : d;
    lookout_cooldown_max = c == d ? c + 1 : (c > d ? c : d);
    aim_while_lookout_timeout = aim_timeout;
}

void cover_task::load_dynamic(u_archive& in)
{
    enemy_seen_timeout = in.r_u32(0, "enemy_seen_timeout");
    lookout_min = in.r_u32(0, "lookout_min");
    lookout_max = in.r_u32(0, "lookout_max");
    aim_while_lookout_timeout = in.r_u32(0, "aim_while_lookout_timeout");
    lookout_cooldown_min = in.r_u32(0, "lookout_cooldown_min");
    lookout_cooldown_max = in.r_u32(0, "lookout_cooldown_max");
    fire_back_param = 0xFFFF;
    m_cover = {};
    m_hc_cover = nullptr;
}

void cover_task::save_dynamic(u_archive& out)
{
    out.w_u32(0, "enemy_seen_timeout", "u32", enemy_seen_timeout);
    out.w_u32(0, "lookout_min", "u32", lookout_min);
    out.w_u32(0, "lookout_max", "u32", lookout_max);
    out.w_u32(0, "aim_while_lookout_timeout", "u32", aim_while_lookout_timeout);
    out.w_u32(0, "lookout_cooldown_min", "u32", lookout_cooldown_min);
    out.w_u32(0, "lookout_cooldown_max", "u32", lookout_cooldown_max);
}

void cover_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    const ucover::cover* held = m_cover.get();
    out.w_u16(0, "_cover", "u16", held ? ucover_link_base::id_of(*held) : ucover_link_base::no_id);
    out.w_u8(0, "_selected_pose", "u8", u8(selected_pose));
}

void cover_task::load_active(u_archive& in, uobject* body, u16 version)
{
    script_selector_task::load_active(in, body, version);
    const u16 id = in.r_u16(0, "_cover");
    const u8 pose = in.r_u8(0, "_selected_pose");
    selected_pose = pose <= pose_none ? u32(pose) : u32(pose_none);
    m_cover = {};
    m_hc_cover = nullptr;
    if (id == ucover_link_base::no_id)
        return;
    if (!ucover_manager || id >= ucover_manager->covers.size()) {
        rlog("! cover task of [%s]: saved cover %u lies past the level's covers, read as none",
             body ? body->name().c_str() : "", id);
        return;
    }
    m_cover = ucover_link_base::link(id, nullptr);
    const ucover::cover* held = m_cover.get();
    if (held)
        (void)ucover_manager->find_corresponding_hcc(*held, m_hc_cover);
}
