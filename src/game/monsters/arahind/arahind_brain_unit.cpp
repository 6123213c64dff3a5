/*
 * Ties the light task into the monster brain: the task is queued first, caps walking speed and
 * tells whether the cover is being entered. Each precondition update compares the illumination
 * bits from before and after the base update, tells the body's listeners of a light's begin or
 * end, and sets the animation graph's stand parameter. The squad hooks accept only groups that
 * answer as arahind squads. Calls for weak and lying reach the light task only while it is the
 * current one.
 */
#include "game/monsters/arahind/arahind_brain_unit.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_group_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "game/name_tables.h"

arahind* arahind_brain_unit::object() const
{
    uobject* body = owner();
    return body ? body->dcast_arahind() : nullptr;
}

void arahind_brain_unit::add_tasks()
{
    // Ahead of the monster's tasks: its default task, always eligible
    // while it lives, holds the first slot and would shadow a task added
    // after it; the light task is eligible only while a light state runs.
    tasks.add_task(&m_light);
    monster_brain_unit::add_tasks();
}

bool arahind_brain_unit::die_in_hide_cover() const
{
    return m_light.entering_hide_cover();
}

void arahind_brain_unit::clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
{
    // The base clamps first and the task's cap can then only lower the result. Outside the cover
    // script that cap is 1000, which leaves ordinary speeds alone.
    monster_brain_unit::clamp_move_speed(speed, torso_yaw, legs_yaw);
    speed = std::min(speed, m_light.max_movement_speed());
}

void arahind_brain_unit::update_preconds(u32 step)
{
    // Both bits are sampled before the base update, which may rewrite them. Comparing them with
    // the later values yields edges, so while neither bit changes the listeners are told nothing.
    const bool real_before = preconds.test(ai::precond_illuminated);
    const bool fake_before = preconds.test(ai::precond_fake_illuminated);
    monster_brain_unit::update_preconds(step);
    const bool real_now = preconds.test(ai::precond_illuminated);
    const bool fake_now = preconds.test(ai::precond_fake_illuminated);
    arahind* body = object();
    if (!body)
        return;
    if (!real_now && (real_before || (fake_before && !fake_now))) {
        const bool fake = fake_now && !fake_before;
        body->tell(&arahind_listener::light_end, fake);
        body->lit = false;
        body->fake_lit = fake;
    } else if ((fake_now && !fake_before) || (real_now && !real_before)) {
        // A begin counts as fake only without a real light: when both bits rise in one update, the
        // listeners get false.
        const bool fake = fake_now && !real_now;
        body->tell(&arahind_listener::light_beg, fake);
        body->lit = true;
        body->fake_lit = fake;
    }
    // Its graph crouches it while it hides from the light.
    const ai_script* current = m_light.script();
    const bool hiding = current && current->_id == ai::scr_arahind_light_cover;
    body->anim_param(body->anim_param_index(::params()->stand_mode), hiding ? 1.0f : 0.0f);
}

gtl::intrusive_ptr<brain_unit_group> arahind_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new arahind_group_brain_unit(group_name_value));
}

bool arahind_brain_unit::can_be_in_group(brain_unit_group& squad) const
{
    return squad.is_arahind_group_brain() != nullptr;
}

base_group_brain_unit* arahind_brain_unit::is_valid_group_brain(base_group_brain_unit* group) const
{
    return group && group->is_arahind_group_brain() ? group : nullptr;
}

void arahind_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    // Both values follow the base data, in the order save_active writes them.
    poison_present = in.r_bool(0, "_poison_present");
    crits_enabled = in.r_bool(0, "_crits_enabled");
}

void arahind_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    out.w_bool(0, "_poison_present", "bool", poison_present);
    out.w_bool(0, "_crits_enabled", "bool", crits_enabled);
}

void arahind_brain_unit::lay_beg()
{
    if (arahind* body = object())
        body->tell(&arahind_listener::lay_beg);
}

void arahind_brain_unit::weak(bool w)
{
    // While another task is current the request is dropped, not stored for later.
    if (tasks.cur_task() == &m_light)
        m_light.set_weak(w);
}

void arahind_brain_unit::lay(bool l)
{
    if (tasks.cur_task() == &m_light)
        m_light.set_lay(l);
}
