// A packet of game events read as the network core reads it (read_events);
// its first throw event (start point, velocity, fuse time left, five flags,
// a half-float speed) unpacked and applied to a held hand grenade as the
// network core applies it. Values that are not finite are refused and
// leave the grenade in the hand; any other event throws it with a finite
// matrix, its fuse set only from a time the grenade takes.
#include <cmath>
#include <cstdint>

#include "core/fs/compression.h"
#include "fuzz_check.h"
#include "game/throwables/grenades/dynamite.h"
#include "network/net_event_reader.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

namespace {

using grenade = uobject_t<dynamite, 1, 25>;

struct event {
    _vec3<float> origin, angles;
    u32 time = 0;
    u8 flags = 0;
    float speed = 0;
};

event unpack(const net_event& thrown)
{
    const net_events::throw_record r = net_events::read_throw(thrown);
    event e;
    e.origin = {r.position[0], r.position[1], r.position[2]};
    e.angles = {r.velocity[0], r.velocity[1], r.velocity[2]};
    e.time = r.id == 0xFFFF ? 0xFFFFFFFFu : r.id;
    e.flags = r.flags;
    e.speed = compression::decompress::half2float(r.half);
    return e;
}

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const _matrix& m)
{
    for (const _vector* row : {&m.i, &m.j, &m.k, &m.c})
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z))
            return false;
    return true;
}

int flag(u8 bits, u32 i) { return (bits >> i) & 1; }

} // namespace

FUZZ_TARGET(throw_event)(const uint8_t* data, size_t size)
{
    u_vector<net_event> events;
    (void)net_events::read_events(data, u32(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size), events);
    if (events.empty() || events[0].type() != net_events::thrw)
        return 0;
    check(events[0].size() == net_events::head_size(net_events::thrw));
    const event e = unpack(events[0]);
    static const dynamite::static_params record;
    gtl::intrusive_ptr<cplayer> holder(new cplayer);
    holder->health = 1;
    gtl::intrusive_ptr<grenade> g(new grenade);
    g->params = &record;
    g->on_load_static_data();
    g->health = 1;
    g->parent = gtl::weak_ptr<uobject>(holder.get());
    const u8 b = e.flags;
    if (!g->can_be_thrown(holder.get(), flag(b, 0), flag(b, 1), flag(b, 2), flag(b, 3), flag(b, 4)))
        return 0;
    g->net_throw(gtl::weak_ptr<uobject>(holder.get()), e.origin, e.angles, e.time, flag(b, 0), flag(b, 1),
                 flag(b, 2), flag(b, 3), flag(b, 4), e.speed);
    const bool sound = finite(e.origin) && finite(e.angles) && std::isfinite(e.speed);
    check(g->throwing == sound);
    if (!sound) {
        check(g->explode_time() == dynamite::no_time);
        return 0;
    }
    check(finite(g->throw_xform));
    check(g->current_state() == (flag(b, 2) ? dynamite::e_attack_1 : dynamite::e_attack_0));
    if (e.time > dynamite::max_net_fuse && flag(b, 3))
        check(g->explode_time() == dynamite::no_time);
    return 0;
}
