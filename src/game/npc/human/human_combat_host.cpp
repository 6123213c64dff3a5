/*
 * Answers the questions of the combat, cover and search tasks for one human by passing them to its
 * brain. The brain reference is the only state kept here, so what a task reads is the brain's
 * state at the moment of the call. Steps on the way to the player, the human's body or the squad
 * leader are tested for null, and a missing one gives false, 0 or null, or skips the notice. Calls
 * such as the fire decision also change the brain, so they are not plain queries.
 */
#include "game/npc/human/human_combat_host.h"

#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

bool human_combat_host::enemy_is_player() const
{
    uobject* held = m_brain.enemy.get();
    return held && held->dcast_cplayer();
}

// A deadline of 0 means that no failed search is holding the next one back. With a deadline of
// 5000 the answer is false at 4999 and true from 5000 on.
bool human_combat_host::cover_search_failure_passed() const
{
    const u32 deadline = m_brain.cover_find_failed;
    return deadline == 0 || engine.timing().engine_time() >= deadline;
}

// Returns false with the order untouched when the brain does not fire. The order may also be
// filled and the result still be false, when the first value of the queue is 0, so callers must go
// by the result and not by the order's contents.
bool human_combat_host::decide_fire(fire_order& order)
{
    if (!m_brain.fire_if_can(1))
        return false;
    // The queue that fire_if_can chose: fire, bursts, pauses.
    const auto& wish = m_brain.weapon.values;
    // Read only after fire_if_can has returned, because that call picks the queue. Value 0 is the
    // fire flag and values 1 to 4 are the burst and pause limits.
    order = {.burst_min = wish[1], .burst_max = wish[2], .pause_min = wish[3], .pause_max = wish[4]};
    return wish[0] != 0;
}

bool human_combat_host::grenade_allowed() const
{
    return m_brain.can_throw_grenade();
}

float human_combat_host::grenade_min_range() const
{
    return m_brain.statics.cc_grenade_min_range;
}

float human_combat_host::lean_walk_slow() const
{
    return m_brain.statics.lean_walk_slow;
}

float human_combat_host::lean_out_speed() const
{
    return m_brain.statics.lean_out_speed;
}

float human_combat_host::walk_slowly_speed() const
{
    return m_brain.anim_state_speed(1, 0);
}

void human_combat_host::hold_fire()
{
    m_brain.weapon_state(0, 0, 0, 0, 0, false);
}

bool human_combat_host::suppress_fire() const
{
    return m_brain.suppress_fire();
}

void human_combat_host::crouch()
{
    if (human* who = m_brain.object())
        who->on_cc_crouch();
}

bool human_combat_host::wounded() const
{
    return m_brain.wounded();
}

bool human_combat_host::recalc_cover()
{
    return m_brain.recalc_cover();
}

bool human_combat_host::grenade_target_empty() const
{
    const auto& target = m_brain.grenade_target;
    // Two forms count as no target: a variant without a value and a u32 of 0. The kind is tested
    // first, so that as_u32 is asked only of a u32.
    return target.kind() == uskeleton::variant_empty || (target.kind() == uskeleton::variant_u32 && target.as_u32() == 0);
}

bool human_combat_host::combat_action_allowed(u32 type) const
{
    return m_brain.combat_actions_enabled() && m_brain.combat_action_enabled(type);
}

bool human_combat_host::combat_action(u32 type)
{
    // Only a result of exactly 1 counts as done; other results become false.
    return m_brain.combat_action(type) == 1;
}

// Unlike decide_fire, it passes 0 to the brain and hands back no burst or pause limits.
bool human_combat_host::fire_now()
{
    return m_brain.fire_if_can(0) != 0;
}

bool human_combat_host::player_grenade_thrown() const
{
    uobject* player = g_level ? g_level->player() : nullptr;
    const cplayer* who = player ? player->dcast_cplayer() : nullptr;
    return who && who->grenade_thrown(m_brain.object());
}

void human_combat_host::on_enter_cover()
{
    // The brain is told first, and is told even when it has no human to notify.
    m_brain.on_enter_cover();
    if (human* who = m_brain.object())
        who->on_cover_enter();
}

bool human_combat_host::has_forced_cover() const
{
    return m_brain.force_cover.get() != nullptr;
}

bool human_combat_host::scared_by_threats() const
{
    const human* who = m_brain.object();
    return who && who->scary_enabled;
}

void human_combat_host::weapon_reload()
{
    m_brain.reload();
}

// ---- the search task ----

bool human_combat_host::can_goto_search() const { return m_brain.can_goto_search(); }

// Looks the brain's owner up in the squad's member table. No group, a group of another kind and an
// owner missing from the table all give role 0.
u32 human_combat_host::search_role() const
{
    brain_unit_group* group = m_brain.group_ptr();
    const squad_member* member = group && group->is_human_group_brain() ? group->members().find(m_brain.owner())
                                                                          : nullptr;
    return member ? member->search_role : 0;
}

base_brain_unit* human_combat_host::search_leader() const
{
    brain_unit_group* group = m_brain.group_ptr();
    // is_human_group_brain doubles as a checked cast: it gives null for a group of another kind.
    const human_group_brain_unit* squad = group ? group->is_human_group_brain() : nullptr;
    human* leader = squad ? squad->search_get_leader() : nullptr;
    return leader ? leader->base_brains() : nullptr;
}

// Writes the position only when the squad marks its threat as valid; on false the caller's vector
// keeps its old value.
bool human_combat_host::group_threat_pos(_vec3<float>& out) const
{
    brain_unit_group* group = m_brain.group_ptr();
    const human_group_brain_unit* squad = group ? group->is_human_group_brain() : nullptr;
    if (!squad || !squad->threat_valid)
        return false;
    out = squad->threat_pos;
    return true;
}

void human_combat_host::on_alert_search_begin()
{
    if (human* body = m_brain.owner() ? m_brain.owner()->dcast_human() : nullptr)
        body->on_alert_search_begin();
}

void human_combat_host::on_alert_search_end()
{
    if (human* body = m_brain.owner() ? m_brain.owner()->dcast_human() : nullptr)
        body->on_alert_search_end();
}

float human_combat_host::follower_delta_angle() const { return m_brain.statics.search_follower_delta_angle; }

u32 human_combat_host::follower_timeout() const { return m_brain.statics.search_follower_timeout; }
