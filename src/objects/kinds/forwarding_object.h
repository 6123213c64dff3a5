#pragma once
// forwarding_object<Base>: the script operations of an object that stands
// for others (a proxy for its members, a zone for the objects inside it).
// Each request is passed to the targets the holder names, in their order,
// in one of three ways:
//
//   execute and record  the action's own execute on each living target,
//                       then a record in the forwarder (vs_play_sound,
//                       vs_play_motion, vs_hit, vs_destroy, ...)
//   detach and forget   execute_detach on each living target, then every
//                       record of the action goes (vs_stop_sound, ...)
//   direct              the target's own operation with the same block
//                       (vs_play_cameraeffect_inc, vs_play_cameraeffect_dec)
//
// Only the action travels: a target receives the request again from the
// action's execute, with the action's own callbacks and values. With the
// forwarder's self-motion flag the motion requests also play on the holder.
// A request that comes back to a holder while it forwards is refused (see
// vs::proxy). Game thread.

#include "core/containers/u_hvector.h"
#include "objects/base/uobject.h"
#include "objects/vs/iaction_explode.h"
#include "objects/vs/iaction_hit.h"
#include "objects/vs/iaction_play_cameraeffect.h"
#include "objects/vs/iaction_play_coloranim.h"
#include "objects/vs/iaction_play_particles.h"
#include "objects/vs/iaction_play_sound.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_proxy.h"
#include "u_character/iaction_force.h"

namespace forwarding {

using target_list = u_hvector<uobject::object_ref, 16>;

// The three ways; `holder` names the object for the refusal line, `act`
// may be null (a request without an action block passes nothing on).
void execute_and_record(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act);
void detach_and_forget(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act);

} // namespace forwarding

template <class Base>
class forwarding_object : public Base {
public:
    vs::proxy forwarder;

    void vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback&,
                       const serializable_callback&) override
    {
        record(action ? action->action_block() : nullptr);
    }
    void vs_stop_sound(const vs::iaction_play_sound* action) override
    {
        forget(action ? action->action_block() : nullptr);
    }
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override
    {
        record(action ? action->action_block() : nullptr);
        if (forwarder.flags & vs::proxy::flag_self_motion)
            uobject::vs_play_motion(action, callback);
    }
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override
    {
        forget(action ? action->action_block() : nullptr);
        if (forwarder.flags & vs::proxy::flag_self_motion)
            uobject::vs_play_motion_detach(action);
    }
    void vs_play_particles(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex*,
                           const serializable_vs_callback&) override
    {
        record(action ? action->action_block() : nullptr);
    }
    void vs_play_coloranim(const vs::iaction_play_coloranim* action, const coloranim* const&) override
    {
        record(action ? action->action_block() : nullptr);
    }
    void vs_stop_coloranim(const vs::iaction_play_coloranim* action) override
    {
        forget(action ? action->action_block() : nullptr);
    }
    void vs_turn_light(const vs::iaction_turn_light* action, const serializable_vs_callback&) override
    {
        record(action);
    }
    void vs_play_cameraeffect(const vs::iaction_play_cameraeffect* action, const serializable_vs_callback&) override
    {
        record(action);
    }
    void vs_play_cameraeffect_detach(const vs::iaction_play_cameraeffect* action,
                                     const serializable_vs_callback&) override
    {
        forget(action);
    }
    void vs_play_cameraeffect_inc(const vs::iaction_play_cameraeffect* action,
                                  const serializable_vs_callback& callback) override
    {
        direct(action, callback, &uobject::vs_play_cameraeffect_inc);
    }
    void vs_play_cameraeffect_dec(const vs::iaction_play_cameraeffect* action,
                                  const serializable_vs_callback& callback) override
    {
        direct(action, callback, &uobject::vs_play_cameraeffect_dec);
    }
    void vs_net_prop(const vs::block* action, u32, u32, int, const str_shared&, int) override { record(action); }
    void vs_hit(const vs::iaction_hit* action) override { record(action ? action->action_block() : nullptr); }
    void vs_explode(const vs::iaction_explode* action, const serializable_vs_callback&) override { record(action); }
    void vs_destroy(const vs::action_destroy* action, const serializable_vs_callback&) override { record(action); }
    void vs_pforce_add(const vs::iaction_force* action) override { record(action ? action->action_block() : nullptr); }
    void vs_pforce_remove(const vs::iaction_force* action) override
    {
        forget(action ? action->action_block() : nullptr);
    }
    void vs_attraction_add(const vs::iaction_attraction* action) override
    {
        record(action ? action->action_block() : nullptr);
    }
    void vs_attraction_remove(const vs::iaction_attraction* action) override
    {
        forget(action ? action->action_block() : nullptr);
    }
    void vs_scheduler_reg(const vs::iaction_scheduler_register* action) override
    {
        record(action ? action->action_block() : nullptr);
    }

protected:
    // The living objects the holder stands for now, in order.
    virtual void forward_targets(forwarding::target_list& out) = 0;

private:
    void record(const vs::block* action)
    {
        forwarding::target_list targets;
        forward_targets(targets);
        forwarding::execute_and_record(*this, forwarder, targets, action);
    }
    void forget(const vs::block* action)
    {
        forwarding::target_list targets;
        forward_targets(targets);
        forwarding::detach_and_forget(*this, forwarder, targets, action);
    }
    using cameraeffect_step = void (uobject::*)(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&);
    void direct(const vs::iaction_play_cameraeffect* action, const serializable_vs_callback& callback,
                cameraeffect_step operation)
    {
        vs::proxy::pass pass(forwarder, this->name().c_str());
        if (pass.refused())
            return;
        forwarding::target_list targets;
        forward_targets(targets);
        for (const uobject::object_ref& target : targets)
            if (uobject* object = target.get())
                (object->*operation)(action, callback);
    }
};
