#include "game/throwables/siege_bomb.h"

#include "network/net_core.h"

template <class Call>
void siege_bomb::each_listener(Call call)
{
    const u_vector16<vs::itrigger_use_bomb*> copy = listeners;
    for (vs::itrigger_use_bomb* each : copy)
        call(*each);
}

void siege_bomb::vs_switch_armed(const object_ref& actor)
{
    if (!unet || !unet->is_host() || bomb_state >= state_explosion_requested)
        return;
    const bool was_armed = armed();
    bomb_state = state_switch_requested;
    unet->send_use(actor, object_ref(this), was_armed ? net_core::use_disarm : net_core::use_arm, 0);
}

void siege_bomb::vs_turn(int on, u8 team)
{
    each_listener([&](vs::itrigger_use_bomb& each) { each.turn(on, team); });
}

void siege_bomb::net_arm(const object_ref& actor)
{
    bomb_state = state_armed;
    const u32 slot = unet ? unet->find_player_idx(actor) : 0xFFFFFFFF;
    destroyer = slot == 0xFFFFFFFF ? -1 : s32(slot);
    each_listener([&](vs::itrigger_use_bomb& each) { each.armed(actor, 1); });
}

void siege_bomb::net_disarm(const object_ref& actor)
{
    bomb_state = state_disarmed;
    destroyer = -1;
    each_listener([&](vs::itrigger_use_bomb& each) { each.armed(actor, 0); });
}
