// The body's side of the level scripts' checks and effects: the threat
// check that runs as a small script of the body's own, the release of a
// held cover, the particle effects scripts attach to the body's locators,
// the listing and clearing of the body's script graphs, and the physics
// callbacks of a blocked or bumped move.
//
// Threads: the script hooks run on the game thread under the owner-thread
// lock (body_lock); the physics callbacks take no lock of the body.
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/movement/movement_math.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "game/npc/npc_script_local.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_scripts.h"
#include "objects/vs/iaction_play_particles.h"
#include "objects/vs/named_vs.h"
#include "vEdiroz/level/igame_level.h"

// ---- the threat check ----

namespace {

// The check script's name: the threat's object's while it exists, empty
// without a threat, kept when the threat's object is gone.
void name_after_threat(ai_script& script, const base_brain_unit& brain)
{
    if (!brain.has_threat) {
        script._name = str_shared();
        return;
    }
    if (const uobject* threat = brain.threat.object.get())
        script._name = threat->name();
}

void fill_threat_script(ai_script& script, const serializable_vs_callback& callback)
{
    using value = ai_script_part::value;
    ai_script_parts& parts = script.parts;
    parts.clear();
    for (const ai::parts code : {ai::part_stop_moving, ai::part_get_path_to_threat, ai::part_face_ideal,
                                 ai::part_run_path, ai::part_move_to_threat_checked, ai::part_stop_moving})
        (void)parts.add(code, 0);
    (void)parts.add(ai::part_call_callback, value::callback(callback), {}, {}, {});
}

} // namespace

void base_npc::vs_check_threat(const vs::action_check_threat* action, const serializable_vs_callback& callback)
{
    (void)action;
    class scripted_task* task = npc_script::scripted_task_of(*this);
    if (!task)
        return;
    base_brain_unit* brain = base_brains();
    const threading::owner_spin_lock::holder hold(body_lock);
    if (brain->need_complete_movement()) {
        rlog("!G jumping or climbing NPC can't check threat [%s]", name().c_str());
        return;
    }
    task->cur_scr(nullptr);
    ai_script& check = script(check_threat_script);
    name_after_threat(check, *brain);
    fill_threat_script(check, callback);
    task->cur_scr(&check);
    uprise_priority_script("base_npc::vs_check_threat");
}

void base_npc::vs_check_threat_detach(const vs::action_check_threat* action)
{
    (void)action;
    class scripted_task* task = npc_script::scripted_task_of(*this);
    if (!task)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    if (task->script() && task->script() == scripts[check_threat_script].get())
        task->cur_scr(nullptr);
}

void base_npc::vs_unlock_cover(u32 flags, const serializable_vs_callback& callback)
{
    const threading::owner_spin_lock::holder hold(body_lock);
    if (base_brain_unit* brain = base_brains())
        (void)brain->clear_cover(flags);
    callback();
}

// ---- script particles at a locator ----

namespace {

// The axes made orthonormal keeping the third; the position stays.
_matrix orthonormal_keeping_k(const _matrix& m)
{
    _matrix out = m;
    using movement_math::normalised;
    out.k = normalised(m.k);
    out.i = normalised(object_math::cross(normalised(m.j), out.k));
    out.j = normalised(object_math::cross(out.k, out.i));
    return out;
}

// The effect's pose: the ex block's offset at the locator, in the world;
// the body's own pose when the skeleton lacks the locator.
_matrix locator_pose(const base_npc& body, const uskeleton::skeleton& control, const vs::iaction_play_particles_ex& ex)
{
    const uskeleton::skeleton_value* bones = control.model ? control.model->skeleton.get() : nullptr;
    const u16 id = bones ? bones->attp_id(ex.attp) : uskeleton::no_id;
    if (id == uskeleton::no_id)
        return orthonormal_keeping_k(body.xform);
    const _matrix local = object_math::product(uskeleton::matrix_of_43T(ex.offset),
                                               uskeleton::matrix_of_43T(control.attp_transform(id, 0)));
    return orthonormal_keeping_k(object_math::product(local, body.xform));
}

} // namespace

void base_npc::vs_play_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                                    const serializable_vs_callback& callback)
{
    if (!action || !ex)
        return;
    if (action->free()) {
        centity::vs_play_particles(action, ex, callback);
        return;
    }
    uskeleton::skeleton* control = skeleton();
    if (action->particles.size() == 0 || ex->attp.size() == 0 || !control || !g_level)
        return;
    const _matrix pose = locator_pose(*this, *control, *ex);
    const threading::owner_spin_lock::holder hold(body_lock);
    (void)stop_particles(action);
    const gtl::weak_ptr<uobject> effect =
        g_level->play_particles_ex(pose, lin_vel(), action->particles, true, 0xFFFFFFFFu, 0);
    if (!effect.get())
        return;
    attach(effect, ex->attp, ex->offset, 0, 0, 0);
    if (!playing_particles.push_back({effect, action}))
        rlog("! %s: too many script particles to keep", name().c_str());
}

void base_npc::vs_stop_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                                    const serializable_vs_callback& callback)
{
    if (!action)
        return;
    if (action->free()) {
        centity::vs_stop_particles(action, callback);
        return;
    }
    (void)ex;
    const threading::owner_spin_lock::holder hold(body_lock);
    (void)stop_particles(action);
}

// ---- the body's script graphs ----

void base_npc::enum_vs(vs_callback_list& list) const
{
    centity::enum_vs(list);
    if (!list.push_back(named_vs{str_shared(), str_shared(), own_vs}))
        rlog("! %s: too many script graphs to list", name().c_str());
    if (const base_brain_unit* brain = base_brains())
        brain->enum_vs(list);
}

void base_npc::clear_vs_vs()
{
    centity::clear_vs_vs();
    ::unload_vs_vs(own_vs, 0);
    if (base_brain_unit* brain = base_brains())
        brain->clear_vs_vs();
}

// ---- bumps ----

void base_npc::on_movement_blocked(const object_ref& other)
{
    centity::on_movement_blocked(other);
    if (base_brain_unit* brain = base_brains())
        brain->animation.movement_blocker = other;
    uprise_priority_ai("base_npc::on_movement_blocked");
}

void base_npc::on_movement_hit(const object_ref& other)
{
    centity::on_movement_hit(other);
    uobject* object = other.get();
    base_npc* pusher = object && object->is_alive() ? object->dcast_base_npc() : nullptr;
    base_brain_unit* brain = base_brains();
    if (!pusher || !brain)
        return;
    if (is_enemy(pusher)) {
        brain->on_movement_hit_enemy(other);
        return;
    }
    brain->on_movement_hit(other);
    if (npc_flags & base_npc_flag::scripted)
        return;
    last_movement_hit = other;
    for (u32 i = 0; i < movement_hit_triggers.size(); ++i)
        movement_hit_triggers[i]->check(this, pusher);
    uprise_priority_ai("base_npc::on_movement_hit");
}

bool base_npc::on_after_simulation(_vec3<float>& position, const _vec3<float>& recorded,
                                   const _vec3<float>& measured)
{
    if (!centity::on_after_simulation(position, recorded, measured))
        return false;
    const bool player = dcast_cplayer() != nullptr;
    if (!player && !alive_parent_attached()) {
        position = ai_pos;
        return false;
    }
    const bool foreign_player = player && !(g_level && g_level->controlled == this);
    const bool mover_lost_parent = root_mover && !parent.get();
    if (foreign_player || mover_lost_parent)
        return true;
    ai_pos = position;
    npc_flags |= base_npc_flag::ai_pos_pending;
    return true;
}
