#pragma once
// owned_explosive<Owner>: the explosive part of a world-object kind (the
// standalone explosion, the ameba) whose four timer callbacks are call
// targets of that kind ("explosion:do_on_explode", "ameba:do_on_explode",
// ...). Each kind instantiates its own call functions, so a saved timer
// names its kind and loads back onto it; a target that is no explosive (a
// damaged save) is not called.
//
// Threads: the game thread, as cexplosive.

#include <iterator>

#include "core/archive/serializable_callback.h"
#include "game/throwables/explosive.h"
#include "objects/base/uobject.h"

template <class Owner>
class owned_explosive final : public cexplosive {
public:
    explicit owned_explosive(Owner* owner) : cexplosive(owner), m_owner(owner) {}

    // An owner with an on_before_explosion of its own (the ameba hides
    // only its root bone) has it in place of the mix-in's.
    void on_before_explosion() override
    {
        if constexpr (requires(Owner& o) { o.on_before_explosion(); })
            m_owner->on_before_explosion();
        else
            cexplosive::on_before_explosion();
    }

    serializable_callback on_explode_cb() override { return callback(0); }
    serializable_callback on_real_explode_cb() override { return callback(1); }
    serializable_callback on_explode_end_cb() override { return callback(2); }
    serializable_callback stop_light_cb() override { return callback(3); }

    // Registers the kind's four names (Owner::call_targets, in the order
    // explode, real explode, explode end, stop light); once, at start-up.
    static bool register_call_targets()
    {
        static_assert(std::size(Owner::call_targets) == std::size(functions), "one method per call target");
        for (u32 i = 0; i < std::size(functions); ++i)
            serializable_calltarget_registry_instance().append(Owner::call_targets[i], functions[i],
                                                               serializable_callback::kind_object);
        return true;
    }

private:
    template <void (cexplosive::*Method)()>
    static void call(void* target)
    {
        if (cexplosive* part = static_cast<uobject*>(target)->dcast_cexplosive())
            (part->*Method)();
    }
    static constexpr serializable_callback::function_type functions[] = {
        &call<&cexplosive::on_explode>,
        &call<&cexplosive::on_real_explode>,
        &call<&cexplosive::on_explode_end>,
        &call<&cexplosive::stop_light>,
    };

    serializable_callback callback(u32 index) const
    {
        return serializable_callback(static_cast<uobject*>(m_owner), serializable_callback::mark_object,
                                     functions[index]);
    }

    Owner* m_owner;
};
