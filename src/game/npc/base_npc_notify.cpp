// What the brain tells the body and the script triggers linked to it (its
// mental state, enemy, threat, covers passed, light), and the small
// questions the brain and the scripts ask of the body.

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/memory/memory_records.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using movement_math::squared_distance;

} // namespace

// ---- the notifications --------------------------------------------------------------------------

void base_npc::on_mental_state_change(ai::emental_state state, const object_ref& enemy)
{
    // The triggers run before the time is stamped, so one that reads mental_state_time still finds
    // that of the previous change.
    state_triggers.tell([&](vs::itrigger_npc_state& t) { t.trigger(state, false, enemy); });
    mental_state_time = engine.timing().engine_time();
}

void base_npc::on_enemy_appear(const object_ref& enemy)
{
    enemy_triggers.tell([&](vs::itrigger_npc_enemy& t) { t.begin(enemy); });
}

void base_npc::on_enemy_lost(const object_ref& enemy)
{
    enemy_triggers.tell([&](vs::itrigger_npc_enemy& t) { t.end(enemy); });
}

void base_npc::on_enemy_aimap_enter(const object_ref& enemy)
{
    (void)enemy;
    enemy_triggers.tell([](vs::itrigger_npc_enemy& t) { t.aimap_enter(); });
}

void base_npc::on_enemy_aimap_leave(const object_ref& enemy)
{
    (void)enemy;
    enemy_triggers.tell([](vs::itrigger_npc_enemy& t) { t.aimap_leave(); });
}

void base_npc::on_threat_appear(const memory_space::object_data& threat)
{
    threat_triggers.tell([&](vs::itrigger_npc_threat& t) { t.begin(threat.object); });
}

void base_npc::on_threat_uber(const memory_space::object_data& threat)
{
    threat_triggers.tell([&](vs::itrigger_npc_threat& t) { t.uber(threat.object); });
}

void base_npc::on_threat_lost(const object_ref& threat)
{
    threat_triggers.tell([&](vs::itrigger_npc_threat& t) { t.end(threat); });
}

void base_npc::on_pass_cover(ucover::cover* cover, const ucover::link* link)
{
    const gtl::weak_ptr<ucover::cover> passed(cover);
    // The script triggers are handed the brain, so without one they are skipped, while the manager
    // is told either way.
    if (base_brain_unit* brain = base_brains())
        pass_cover_triggers.tell([&](vs::itrigger_npc_pass_cover& t) { t.on_event(passed, *brain); });
    // The manager's own listeners hear every pass, heard by a script or not.
    if (ucover_manager)
        ucover_manager->on_pass_cover(passed, link, object_ref(this));
}

void base_npc::on_illuminated(int was_lit, int is_lit)
{
    // The distance is measured to the eye of the entity under control; without one, or with no
    // trigger linked, there is nothing to report.
    const uobject* viewer = g_level ? g_level->controlled_entity() : nullptr;
    if (illuminated_triggers.empty() || !viewer)
        return;
    // Squared, with no root taken: 5 units apart is passed on as 25.
    const float d2 = squared_distance(center(), viewer->eye_position());
    illuminated_triggers.tell([&](vs::itrigger_npc_illuminated& t) { t.on_event(was_lit, is_lit, d2); });
}

void base_npc::on_illumination(float luminosity)
{
    illumination_triggers.tell([&](vs::itrigger_npc_illumination& t) { t.on_event(luminosity); });
}

// ---- what the brain and the scripts ask -----------------------------------------------------------

base_npc::object_ref base_npc::enemy() const
{
    // A body without a brain answers with an empty reference, as if it had no enemy.
    const base_brain_unit* brain = base_brains();
    return brain ? brain->enemy : object_ref();
}

// Read by identity: another body's melee attack, on another worker, may be
// locking this one as its enemy meanwhile.
bool base_npc::locked_as_enemy() const
{
    // The acquire pairs with the release stores in lock_as_enemy and unlock_as_enemy. The pointer
    // is tested or compared without body_lock and is not dereferenced, so no reference has to be
    // taken on the enemy.
    const base_brain_unit* brain = base_brains();
    return brain && brain->locked_enemy_identity.load(std::memory_order_acquire);
}

bool base_npc::locked_as_enemy(const object_ref& object) const
{
    const base_brain_unit* brain = base_brains();
    const uobject* who = brain ? brain->locked_enemy_identity.load(std::memory_order_acquire) : nullptr;
    // Asking about an empty reference while nothing is locked gives false, as a null identity
    // matches nothing.
    return who && who == object.get();
}

void base_npc::lock_as_enemy(const object_ref& object)
{
    // Writers take body_lock, so the reference and the identity change as a pair with respect to
    // each other's writers. The reference is set first, and the release store then publishes the
    // identity to readers that hold no lock.
    threading::owner_spin_lock::holder hold(body_lock);
    if (base_brain_unit* brain = base_brains()) {
        brain->locked_enemy = object;
        brain->locked_enemy_identity.store(object.get(), std::memory_order_release);
    }
}

void base_npc::unlock_as_enemy(const object_ref& object)
{
    (void)object;
    // The object passed in is not compared: whichever enemy is locked gets released.
    threading::owner_spin_lock::holder hold(body_lock);
    if (base_brain_unit* brain = base_brains()) {
        brain->locked_enemy.reset();
        brain->locked_enemy_identity.store(nullptr, std::memory_order_release);
    }
}

bool base_npc::ground_pos(ground::pos& out) const
{
    base_brain_unit* brain = m_brain ? m_brain->base_brain() : nullptr;
    if (!brain)
        return false;
    // Refreshed before reading, so the position is current; ground_data_light skips this step and
    // may answer with an older one. In both, out is written even when the result is false for an
    // invalid position, and left alone when there is no brain.
    brain->refresh_ground();
    out = brain->ground_position();
    return out.valid();
}

bool base_npc::ground_data_light(ground::pos& out, int& region) const
{
    const base_brain_unit* brain = base_brains();
    if (!brain)
        return false;
    out = brain->ground_position();
    region = brain->region();
    return out.valid();
}

void base_npc::on_members_removed()
{
    base_brain_unit* brain = base_brains();
    // The memory is used here and in feelings_enabled just after complete() says it is whole. The
    // group mask handed over is the one the memory already has.
    if (brain && brain->memory.complete())
        brain->memory.mask(brain->memory.group_mask());
}

void base_npc::feelings_enabled(int vision, int hearing)
{
    base_brain_unit* brain = base_brains();
    if (brain && brain->memory.complete()) {
        brain->memory.visual()->vision_enabled = vision != 0;
        brain->memory.sound()->sound_enabled = hearing != 0;
    }
    // Runs even for a body with no brain, and after the switches are set, so the flags can take
    // them into account.
    update_spatial_flags();
}
