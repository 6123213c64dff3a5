/*
 * Picks the cover for a network respawn and supplies the steps that the respawn blocks share.
 * "activate" resolves the object behind "instead_of" and passes it to on_cover_spawn, which calls
 * calc_cover through the block's spawner and then either sends the clone request or signals
 * "fail".
 */
#include "vs_blocks/motion/vs_net_respawn.h"

#include "ai/cover/ucover.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Squared distance, enough for comparing and without a root: an offset of (3, 4, 0) gives 25.
float distance2(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Nobody holds the cover and its reservation is over.
bool open_cover(const ucover::cover& place, u32 now)
{
    // A next_lock of 0 means no reservation. One of 5000 still blocks at time 4999 and is over at
    // 5000.
    return !living_object(place.owner) && (place.next_lock == 0 || place.next_lock <= now);
}

} // namespace

int cover_spawn::calc_cover(const net_player* place, u8 selector, net_player::eteam team, int flag,
                            const gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& found,
                            int option) const
{
    (void)place, (void)selector, (void)team, (void)flag, (void)option;
    found = {};
    const uobject* respawned = living_object(object);
    if (!respawned || !ucover_manager)
        return 0;
    const u32 now = engine.timing().engine_time();
    float best = 0;
    u32 best_index = 0xFFFFFFFFu;
    for (u32 i = 0; i < ucover_manager->covers.size(); ++i) {
        const ucover::cover& place_here = ucover_manager->covers[i];
        if (!open_cover(place_here, now))
            continue;
        const float d = distance2(place_here.position, respawned->xform.c);
        // The index sentinel lets the first open cover in at whatever distance. The strict
        // comparison keeps the earlier cover on a tie.
        if (best_index == 0xFFFFFFFFu || d < best) {
            best = d;
            best_index = i;
        }
    }
    if (best_index == 0xFFFFFFFFu)
        return 0;
    // Callers get a weak reference looked up by id, not a pointer into the array; a lookup that
    // finds nothing counts as no cover.
    found = ucover_manager->find(ucover_manager->covers[best_index].cover_id);
    return found.get() ? 1 : 0;
}

const net_player* place_player(const action_clone_base& block)
{
    if (!unet || block.place_out.size() == 0)
        return nullptr;
    return unet->find_player(target_ref::get_target(block.place_out, 0, 0, 0));
}

gtl::weak_ptr<uobject> action_net_respawn_base::source() const
{
    return target_ref::get_target(place_out, 0, 0, 0);
}

bool action_net_respawn_base::position(gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& cover)
{
    object = {};
    cover = {};
    return false;
}

void action_net_respawn_base::on_activate()
{
    on_cover_spawn(*this, source(), selector);
}

void action_net_respawn_base::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
}

void action_net_respawn_base::enumerate_output_pins(output_enumerator each)
{
    each(place_out, "instead_of");
    each(parent_out, "parent");
    each(ok, "ok");
    each(fail, "fail");
    each(cloned_out, "cloned");
}

} // namespace vs
