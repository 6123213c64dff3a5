/*
 * Makes target NPCs take notice of a chosen enemy. execute passes its target to set_for, whose
 * tests stop at the first failure, and the result decides between on_end and the failed pin. On
 * success the enemy is told that the NPC looks at it and, with the lock flag, is locked in the
 * NPC's enemy memory. execute_detach works out the enemy again to take the looked-at mark back.
 */
#include "vs_blocks/npc/set_enemy_block.h"

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/vs/entity_link_field.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

base_memory_manager* whole_memory(base_npc& npc)
{
    // Null covers both a missing brain and an incomplete memory, so callers need a single test.
    base_brain_unit* brain = npc.base_brains();
    return brain && brain->memory.complete() ? &brain->memory : nullptr;
}

} // namespace

void action_set_enemy::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(enemy_out, "enemy");
    each(failed, "failed");
}

gtl::weak_ptr<uobject> action_set_enemy::enemy() const
{
    gtl::weak_ptr<uobject> named = target_ref::get_target(enemy_out, 0, 0, 0);
    if (named.get())
        return named;
    return const_cast<u_link&>(enemy_link).object();
}

gtl::weak_ptr<uobject> action_set_enemy::place() const
{
    gtl::weak_ptr<uobject> at = const_cast<u_link&>(point_link).object();
    return at.get() ? at : enemy();
}

bool action_set_enemy::set_for(const gtl::weak_ptr<uobject>& target) const
{
    const gtl::weak_ptr<uobject> foe = enemy(), at = place();
    if (!foe.get() || !at.get()) {
        rlog("!G [set enemy] failed: no enemy");
        return false;
    }
    base_npc* npc = npc_of(target);
    if (!npc || !whole_memory(*npc)) {
        rlog("!G [set enemy] failed: no or dead npc");
        return false;
    }
    // The place is tested here, not the enemy: when the point link names another object, that
    // object must be hostile to the NPC.
    if (!npc->is_enemy(at.get())) {
        rlog("!G [set enemy] failed: entity [%s] is not an enemy for [%s]", at.get()->name().c_str(),
             npc->name().c_str());
        return false;
    }
    // A dead current enemy is not asked about its lock, so it cannot keep the NPC from a new one.
    const uobject* current = npc->base_brains()->enemy.get();
    if (current && current->is_alive() && current->locked_as_enemy(gtl::weak_ptr<uobject>(npc))) {
        rlog("!G [set enemy] failed: enemy is locked by melee attack VS");
        return false;
    }
    // Nothing is changed before this step, so a target that fails a test is left without a mark or
    // a lock.
    foe.get()->looking_at_you(npc);
    remember(*npc, *foe.get(), *at.get());
    return true;
}

void action_set_enemy::remember(base_npc& npc, uobject& foe, const uobject& at) const
{
    (void)at;
    if (!lock)
        return;
    // Dereferenced without a test because set_for has already refused an NPC whose memory is not
    // complete; a new caller must check that first.
    base_memory_manager& memory = *whole_memory(npc);
    const char* reason = "";
    // A refused lock is only logged: set_for still returns true and the target counts as a
    // success.
    if (base_enemy_memory_manager* enemies = memory.enemy();
        enemies && !enemies->lock_enemy(gtl::weak_ptr<uobject>(&foe), reason))
        rlog("!G cannot lock enemy [%s] for [%s] - [%s]", foe.name().c_str(), npc.name().c_str(), reason);
}

void action_set_enemy::execute(const gtl::weak_ptr<uobject>& target)
{
    if (set_for(target))
        on_end();
    else
        failed.signal();
}

void action_set_enemy::execute_detach(const gtl::weak_ptr<uobject>& target)
{
    uobject* found = target.get();
    if (uobject* foe = enemy().get())
        foe->not_looking_at_you(found);
}

void action_set_enemy::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    u_link foe = read_entity_link(in, "enemy");
    u_link at = read_entity_link(in, "point");
    const bool as_threat = in.r_bool(0, "threat");
    const bool locked = in.r_bool(0, "lock");
    // One check covers all four reads, so a single damaged field keeps both links and both flags
    // as they were.
    if (in.failed()) {
        log_damaged(*this, "set enemy");
        return;
    }
    enemy_link = foe;
    point_link = at;
    threat = as_threat;
    lock = locked;
}

void action_set_enemy::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // The member itself is cleared, not just the written value, so after such a save the running
    // block no longer locks either.
    if (threat && lock) {
        rlog("!G cannot lock a threat, 'lock' flag will be skipped");
        lock = false;
    }
    write_entity_link(out, "enemy", const_cast<u_link&>(enemy_link));
    write_entity_link(out, "point", const_cast<u_link&>(point_link));
    out.w_bool(0, "threat", "bool", threat);
    out.w_bool(0, "lock", "bool", lock);
}

} // namespace vs
