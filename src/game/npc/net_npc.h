#pragma once
// net_npc<B>: the network layer of an NPC body B (base_npc for the monster
// kinds and the plain bodies, human for the human NPCs), one code for both.
//
// In a network game the host writes, in every snapshot, one 16-byte record
// per body: the body's eight bytes (position halves, yaw and pitch codes,
// base_npc::save_network) and its brain's packed state as two u32, low word
// first. A client queues the records in the body's interpolator (made by
// the first import, uobject_t's network_interp_t with lead 25, window 110
// and 10 inline), shows the body 50 ms in the past, and hands the brain
// the state of the newer snapshot so that it mirrors the host's scripts.
// On the host and in single play the body runs its own AI and physics.
//
// A network client is a process whose network core has a session in which
// the local slot is not 0 (net_core::is_client).
//
//   register_manager<object_manager<rat, 0, 25>>(CLSID_RAT);  // rat : simple : net_npc<base_npc>
//
// Threads: imports run in the network core's dispatcher on the main
// thread, after the game half that updates the bodies has finished; the
// interpolator takes no lock, so the two never overlap for one body.

#include <algorithm>
#include <atomic>

#include "ai/ai_types.h"
#include "ai/brain/base_brain_unit.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/network_interp.h"

namespace net_npc_detail {

// The record's size on the wire: the body's eight bytes and the state.
inline constexpr u32 record_bytes = 16;
// The brain's state before the brain fills it: no object (top 16 bits).
inline constexpr u64 no_object_state = 0xFFFF000000000000ull;
// At most one line a second about damaged records.
inline constexpr u32 log_interval_ms = 1000;

bool network_client();
// "!" line for a record of `length` bytes, at most once a log interval.
void bad_record(u32 length, u32 now);

} // namespace net_npc_detail

template <class B>
class net_npc : public B {
public:
    // One snapshot: the body's record and the brain's packed state.
    struct network_params {
        typename B::network_params body;
        ai::state_data state{net_npc_detail::no_object_state};

        // The body's blend; the state is the newer snapshot's. A failed
        // blend writes nothing (network_interp.h).
        int interpolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t)
        {
            if (!body.interpolate(a.body, b.body, f, ta, tb, t))
                return 0;
            state = b.state;
            return 1;
        }
        int extrapolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t)
        {
            if (!body.extrapolate(a.body, b.body, f, ta, tb, t))
                return 0;
            state = b.state;
            return 1;
        }
    };

    u32 net_type() const override { return 2; }

    // The body's eight bytes, then the brain's state as two u32, low first.
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
    {
        B::save_network(out, base);
        ai::state_data state{net_npc_detail::no_object_state};
        if (const base_brain_unit* brain = this->base_brains())
            brain->save_network(state);
        out->w_u32(u32(state.word));
        out->w_u32(u32(state.word >> 32));
    }

    // One record of exactly 16 bytes; any other length queues nothing (one
    // rate-limited line) and the core skips to the frame's end.
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out)
    {
        const u32 length = u32(in->elapsed());
        if (length != net_npc_detail::record_bytes) {
            net_npc_detail::bad_record(length, network_interp_now());
            return false;
        }
        network_params read = out;
        if (!B::load_network(in, base, age, read.body))
            return false;
        const u64 low = in->r_u32();
        const u64 high = in->r_u32();
        read.state.word = low | (high << 32);
        out = read;
        return true;
    }

    void ai_update(u32 dt, _matrix& xform) override
    {
        if (net_npc_detail::network_client())
            client_update(dt, xform);
        else
            B::ai_update(dt, xform);
    }

    // A client keeps what the physics simulated as the pending position:
    // the network state moves the body, not the simulation.
    bool on_after_simulation(_vec3<float>& position, const _vec3<float>& a, const _vec3<float>& b) override
    {
        if (!net_npc_detail::network_client())
            return B::on_after_simulation(position, a, b);
        this->ai_pos = position;
        this->npc_flags |= base_npc_flag::ai_pos_pending;
        return true;
    }

    // The body moved towards the network state of 50 ms ago, then the
    // brain told the blended snapshot's state and the motion it shows.
    void client_update(u32 dt_ms, _matrix& xform)
    {
        const float step = std::clamp(float(dt_ms) / 1000.0f, 0.002f, 1.0f);
        network_params base, result;
        int extrapolated = 0;
        if (!this->network_physics(step, xform, base, result, extrapolated))
            return;
        float speed = 0, angle = 0, turn = 0;
        if (!this->network_speed_angle(xform, speed, angle, turn))
            return;
        if (base_brain_unit* brain = this->base_brains())
            brain->update(dt_ms, &result.state, &speed, &angle);
    }
};
