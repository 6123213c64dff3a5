// What level scripts make a human shoot (human.h, "what level scripts make
// it shoot"): the open-fire block's burst values and trigger, the fire
// script that stops the body and faces it to the block's object, the
// scripted shots on the motions' "shoot" tags, the two gun modes and the
// scripted reload.
//
// Game thread; the brain's script is changed under the body's lock.

#include "ai/ai_animation.h"
#include "ai/ai_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "animation/motion/time_tag.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/log/log.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/human.h"
#include "objects/base/npc_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The fire script: stop, face the object (left out when there is none),
// wait until dropped, and stop again on the way out.
void fill_fire_script(ai_script& script, const gtl::weak_ptr<uobject>& target)
{
    using value = ai_script_part::value;
    ai_script_parts& parts = script.parts;
    parts.clear();
    (void)parts.add(ai::part_stop_moving, 0);
    if (const uobject* object = target.get(); object && object->is_alive()) {
        value aim;
        aim.assign(target);
        (void)parts.add(ai::part_set_target, aim, {}, {}, {});
    }
    (void)parts.add(ai::part_wait_indefinite);
    parts.add_on_exit(ai::part_stop_moving, 2);
}

} // namespace

void human::weapon_state(bool start, u32 min_size, u32 max_size, u32 min_interval, u32 max_interval,
                         bool ignore_ammo)
{
    base_brain_unit* unit = base_brains();
    if (human_brain_unit* own = unit ? unit->is_human_brains() : nullptr) {
        own->weapon_state(start ? 1 : 0, min_size, max_size, min_interval, max_interval, ignore_ammo);
        const ai_brain_unit::weapon_wish& wish = own->weapon;
        min_size = wish.values[1];
        max_size = wish.values[2];
        min_interval = wish.values[3];
        max_interval = wish.values[4];
    }
    uobject* held = active_child(0);
    weapon* gun = held ? held->dcast_weapon() : nullptr;
    if (!gun)
        return;
    if (weapon_magazined* magazined = held->dcast_weapon_magazined()) {
        magazined->queue_size(min_size, max_size);
        magazined->queue_interval(min_interval, max_interval);
        magazined->vs_ignore_ammo(ignore_ammo);
    }
    (void)gun->action_fire(start ? 1 : 0);
}

int human::vs_fire(const vs::iaction_fire* action, int start, int weapon_only)
{
    if (!action)
        return 0;
    weapon_state(start != 0, action->min_queue_size(), action->max_queue_size(), action->min_queue_interval(),
                 action->max_queue_interval(), action->ignore_ammo());
    if (weapon_only)
        return 1;
    ai_brain_unit* unit = brain();
    if (unit && unit->need_complete_movement()) {
        rlog("!G jumping or climbing NPC can't open fire [%s]", name().c_str());
        return 0;
    }
    // A body that died after the block queued its start gets no script.
    class scripted_task* task = unit ? unit->scripted_task() : nullptr;
    if (health <= 0 || !task)
        return 0;
    const threading::owner_spin_lock::holder hold(body_lock);
    ai_script& firing = script(fire_script);
    if (task->script() == &firing) {
        if (start)
            return 0;
        task->cur_scr(nullptr);
        return 1;
    }
    if (!start)
        return 0;
    const gtl::weak_ptr<uobject> target = action->target_object();
    firing._name = target.get() ? target.get()->name() : str_shared();
    fill_fire_script(firing, target);
    task->cur_scr(&firing);
    uprise_priority_script("human::vs_fire");
    return 1;
}

namespace {

void set_skeleton_param(human& body, const char* name, bool on)
{
    const uskeleton::skeleton* control = body.skeleton();
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    anim_params params(definition, body.graph_values());
    (void)params.set_param(params.param_index(str_shared(name)), on ? 1.0f : 0.0f);
}

} // namespace

void human::freegun_mode(bool on)
{
    if (on != freegun)
        freegun_until = engine.timing().engine_time() + 3000;
    freegun = on;
    set_skeleton_param(*this, "freegun_mode", on);
}

void human::animated_gunmode(bool on)
{
    animated_gun = on;
    set_skeleton_param(*this, "animated_gunmode", on);
}

void human::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    base_npc::on_event(tag, time, late);
    static const str_shared shoot("shoot");
    if (!scripted_fire || tag.name != shoot)
        return;
    if (uobject* held = active_child(0))
        if (centity* gun = held->dcast_centity())
            (void)gun->vs_one_shot(1, 0);
}

void human::on_signal(const str_shared& signal)
{
    base_npc::on_signal(signal);
    if (base_brain_unit* unit = base_brains())
        unit->on_signal(signal);
}

void human::vs_reload(bool if_need, const serializable_vs_callback& on_end)
{
    uobject* held = active_child(0);
    weapon_magazined* gun = held ? held->dcast_weapon_magazined() : nullptr;
    if (!gun)
        return;
    vs_finish_reload = {};
    // Nothing to reload is a reload done: a script waiting on it goes on.
    if (if_need && gun->ammo_loaded() >= gun->magazine_size()) {
        if (!on_end.empty())
            on_end();
        return;
    }
    base_brain_unit* unit = base_brains();
    human_brain_unit* own = unit ? unit->is_human_brains() : nullptr;
    if (!own)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    own->reload();
    own->weapon_state(0, 0, 0, 0, 0, false);
    vs_finish_reload = on_end;
}

void human::on_finish_reload()
{
    const serializable_vs_callback done = vs_finish_reload;
    vs_finish_reload = {};
    if (health > 0 && !done.empty())
        done();
}

void human::vs_unlink(const serializable_callback& callback)
{
    if (vs_finish_reload == callback)
        vs_finish_reload = {};
    base_npc::vs_unlink(callback);
}
