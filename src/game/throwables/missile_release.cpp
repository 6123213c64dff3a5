// The missile's throw request: counted throws, the copy the thrower keeps,
// the release of the item and the throw performed when the queued detach
// is carried out.

#include "game/items/player_items.h"
#include "game/player/ps_actor_flags.h"
#include "game/throwables/missile_weapon.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

bool missile_weapon::throwing_xform(const uobject* thrower, const str_shared& point, _matrix& out)
{
    // The cast is needed because dcast_cplayer is not const. A null thrower, or one that is no
    // player, gives false and leaves the pose unwritten.
    cplayer* player = thrower ? const_cast<uobject*>(thrower)->dcast_cplayer() : nullptr;
    return player && player->items().arms().throwing_xform(point, out);
}

void missile_weapon::throw_me(const gtl::weak_ptr<uobject>& by, float speed, bool no_count)
{
    // A count of zero stays zero. A negative count stays negative, and save_dynamic stores all
    // negative counts alike.
    if (!no_count && !(ps_actor_flags & ps_actor::unlimited_ammo) && count != 0)
        --count;
    fire_me(by, speed);
}

void missile_weapon::fire_me(const gtl::weak_ptr<uobject>& by, float speed)
{
    const gtl::weak_ptr<uobject> self(&m_owner);
    if (net_core::mp() == 0 && need_clone() && g_level)
        g_level->add_serial_clone(self, m_owner.parent, 1, 0, 0);
    if (inventory_item* item = m_owner.dcast_inventory_item())
        item->release_mark(true);
    // From here can_be_thrown refuses another throw and update_xform skips the flight step, until
    // on_before_independent or a load clears the flag.
    throwing = true;
    if (g_entities)
        (void)g_entities->register_detach_destroy(self, 0);
    // A fly_speed above zero outranks the speed that do_throw is given later.
    initiator = by;
    fly_speed = speed;
    hit_coef = 1.0f;
}

void missile_weapon::on_before_independent(const _vec3<float>& angular_velocity, float speed, bool perform,
                                           bool deactivate_item, u32 timer_ms)
{
    // A detach that no fire_me asked for must not launch the missile.
    if (!throwing)
        return;
    // The result is dropped: a throw refused for want of a physics shell still clears the request
    // below.
    if (perform)
        (void)do_throw(timer_ms, speed, angular_velocity);
    set_collision_group();
    throwing = false;
    inventory_item* item = m_owner.dcast_inventory_item();
    if (deactivate_item && item && !item->is_hidden())
        item->smart_deactivate();
}
