#pragma once
// uobject_t<T, U, N>: the class instantiated for every registered kind T.
//
// A thin final class over T that fills, once for every kind, what uobject
// leaves open: the network export and import of the object's state (over
// T's save_network and load_network, through an interpolator of T's
// snapshots with the extrapolation dead zone N ms) and the initial update
// type (0x2000, updates may run on a task-pool worker, when U is 1).
// T's own hit and destructors stand as they are. It also tells the update
// which of its virtual steps T keeps from uobject (uobject::base_steps).

#include <algorithm>
#include <type_traits>

#include "core/memory/u_memory.h"
#include "objects/base/network_interp.h"
#include "objects/base/uobject.h"

namespace uobject_t_detail {

// The class that declares the member `F C::*` names: uobject for a step no
// kind between uobject and T overrides. F picks the overload.
template <class F, class C>
constexpr bool declared_by_uobject(F C::*)
{
    return std::is_same_v<C, uobject>;
}

} // namespace uobject_t_detail

template <class T, u32 U, u32 N>
class uobject_t final : public T {
public:
    using interp = network_interp_t<typename T::network_params, N>;

    static constexpr u32 parallel_update = 0x2000;

    uobject_t()
    {
        this->base_steps = u16(kept_steps() | (U == 1 ? update_step::initial_parallel : 0));
    }

    u32 update_type_initial() const override { return U == 1 ? parallel_update : 0; }

    void net_export(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) override
    {
        T::save_network(out, base);
    }

    // The snapshot is stamped now - age; an age beyond the engine time stamps
    // it at 0 rather than wrapping into the future.
    void net_import(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age) override
    {
        typename T::network_params snapshot{};
        if (!T::load_network(in, base, age, snapshot))
            return;
        if (!this->network_interp)
            this->network_interp = new interp;
        const u32 now = network_interp_now();
        static_cast<interp*>(this->network_interp)->add(snapshot, now - std::min(age, now), now);
    }

    interp* interpolator() const { return static_cast<interp*>(this->network_interp); }

private:
    // Named through this class so that a kind's protected override counts.
    // A name that is ambiguous here (a kind that also derives from another
    // class with a member of that name) counts as overridden.
    static constexpr u16 kept_steps()
    {
        using uobject_t_detail::declared_by_uobject;
        u16 steps = update_step::initial_known;
        if constexpr (requires { requires declared_by_uobject<void(u32, _matrix&)>(&uobject_t::update_xform); })
            steps |= update_step::xform;
        if constexpr (requires { requires declared_by_uobject<void(u32)>(&uobject_t::update_state); })
            steps |= update_step::state;
        if constexpr (requires { requires declared_by_uobject<void(u32)>(&uobject_t::update_dependencies); })
            steps |= update_step::dependencies;
        if constexpr (requires { requires declared_by_uobject<void()>(&uobject_t::update_end); })
            steps |= update_step::end;
        if constexpr (requires { requires declared_by_uobject<u32() const>(&uobject_t::update_type); })
            steps |= update_step::type;
        if constexpr (requires { requires declared_by_uobject<bool() const>(&uobject_t::sleeping); })
            steps |= update_step::sleeping;
        if constexpr (requires { requires declared_by_uobject<bool() const>(&uobject_t::force_update_renderable); })
            steps |= update_step::renderable;
        if constexpr (requires { requires declared_by_uobject<_vector() const>(&uobject_t::center); })
            steps |= update_step::center;
        if constexpr (requires { requires declared_by_uobject<float() const>(&uobject_t::radius); })
            steps |= update_step::radius;
        return steps;
    }
};
