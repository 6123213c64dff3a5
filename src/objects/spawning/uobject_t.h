#pragma once
// uobject_t<T, U, N>: the class instantiated for every registered kind T.
//
// A thin final class over T that fills, once for every kind, what uobject
// leaves open: the network export and import of the object's state (over
// T's save_network and load_network, through an interpolator of T's
// snapshots with the extrapolation dead zone N ms) and the initial update
// type (0x2000, updates may run on a task-pool worker, when U is 1).
// T's own hit and destructors stand as they are.

#include <algorithm>

#include "core/memory/u_memory.h"
#include "objects/base/network_interp.h"
#include "objects/base/uobject.h"

template <class T, u32 U, u32 N>
class uobject_t final : public T {
public:
    using interp = network_interp_t<typename T::network_params, N>;

    static constexpr u32 parallel_update = 0x2000;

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
};
