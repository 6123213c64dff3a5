// Single play's throw events: queued as the wire carries them, applied in
// the serial step to the thrown object's can_be_thrown and net_throw.

#include <utility>

#include "core/fs/compression.h"
#include "core/log/log.h"
#include "game/startup/single_play_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The time travels in 16 bits; its all-ones value stands for "none left".
u32 wire_time(u32 time)
{
    // 70000 is cut to 4464. Both 65535 and 0xFFFFFFFF are cut to 0xFFFF and come out as
    // 0xFFFFFFFF.
    const u16 cut = u16(time);
    return cut == 0xFFFF ? 0xFFFFFFFFu : cut;
}

u8 flag_bits(int f0, int f1, int f2, int f3, int f4)
{
    const int flags[5] = {f0, f1, f2, f3, f4};
    u8 bits = 0;
    // Flag i goes to bit i, the order apply_throw reads them back in. Any non-zero value counts as
    // set: f0 = 1 and f2 = 5 give 5, and f2 comes back as 1.
    for (u32 i = 0; i < 5; ++i)
        bits |= u8(flags[i] != 0 ? 1u << i : 0u);
    return bits;
}

int flag(u8 bits, u32 i) { return (bits >> i) & 1; }

} // namespace

u32 single_play_core::send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                                 const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1,
                                 int f2, int f3, int f4, float speed)
{
    if (state())
        return net_core::send_throw(thrower, thrown, origin, angles, time, f0, f1, f2, f3, f4, speed);
    const uobject* player = g_level ? g_level->player() : nullptr;
    // The test for a missing player matters: without it, a dead thrower's null would equal a null
    // player and pass.
    if (mp() != 1 && (!player || thrower.get() != player))
        return 0;
    // The speed is rounded here, before queueing. Between 8 and 16 a half float moves in steps of
    // 1/128, so 10.1 does not survive exactly.
    const throw_event event{thrower,
                            thrown,
                            origin,
                            angles,
                            wire_time(time),
                            flag_bits(f0, f1, f2, f3, f4),
                            compression::decompress::half2float(compression::compress::float2half(speed))};
    threading::scoped_lock<threading::spin_lock> hold(m_throw_lock);
    if (!m_throws.push_back(event)) {
        rlog("! net: no room for a throw event, dropped");
        return 0;
    }
    // One means queued, not thrown: the serial step can still drop the event.
    return 1;
}

void single_play_core::apply_throws()
{
    u_vector<throw_event> due;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_throw_lock);
        std::swap(due, m_throws);
    }
    for (const throw_event& event : due)
        apply_throw(event);
}

void single_play_core::apply_throw(const throw_event& event)
{
    // Both objects must still be there: a thrower gone since the throw was
    // sent throws nothing.
    uobject* thrown = event.thrown.get();
    if (!thrown || !event.thrower.get())
        return;
    const u8 b = event.flags;
    // Asked at this point, not on sending, because uses and earlier throws applied in the same
    // step may have changed the answer.
    if (!thrown->can_be_thrown(event.thrower.get(), flag(b, 0), flag(b, 1), flag(b, 2), flag(b, 3), flag(b, 4)))
        return;
    thrown->net_throw(event.thrower, event.origin, event.angles, event.time, flag(b, 0), flag(b, 1), flag(b, 2),
                      flag(b, 3), flag(b, 4), event.speed);
}

void single_play_core::clear_throws()
{
    // Reaches only throws still queued; those apply_throws has already swapped into its local list
    // still run.
    threading::scoped_lock<threading::spin_lock> hold(m_throw_lock);
    m_throws.clear();
}

u32 single_play_core::throws_queued()
{
    threading::scoped_lock<threading::spin_lock> hold(m_throw_lock);
    return m_throws.size();
}
