// The human brain's part of a network snapshot: the reload flag and the
// three-bit shot counter that let a client's copy reload and fire as the
// host's body does.

#include "game/npc/human/human_brain_unit.h"

#include "ai/ai_types.h"
#include "game/weapons/weapon.h"
#include "objects/base/human.h"

namespace human_net_state {

constexpr u64 reload_bit = 1ull << 39;
constexpr u32 shots_shift = 44;
constexpr u64 shots_field = 0x7ull << shots_shift;
// The movement field's value during a jump, whose bit 39 is the jump's.
constexpr u32 jumping = 2;
// A brain whose network role leaves its weapon to the host's events.
constexpr u32 host_driven_role = 2;

u8 received_shots(const ai::state_data& state) { return u8((state.word & shots_field) >> shots_shift); }

} // namespace human_net_state


void human_brain_unit::save_network(ai::state_data& state) const
{
    ai_brain_unit::save_network(state);
    if (state.extract_mov_type() != human_net_state::jumping)
        state.word = reloading ? state.word | human_net_state::reload_bit : state.word & ~human_net_state::reload_bit;
    const human* body = object();
    const u64 shots = body ? u64(body->net_shots() & 0x7) : 0;
    state.word = (state.word & ~human_net_state::shots_field) | shots << human_net_state::shots_shift;
}

void human_brain_unit::client_update(u32 delta, const ai::state_data& state, float a, float b)
{
    ai_brain_unit::client_update(delta, state, a, b);
    client_update_weapon(state);
}

void human_brain_unit::client_update_weapon(const ai::state_data& state)
{
    human* body = object();
    if (!body || role_value == human_net_state::host_driven_role)
        return;
    class weapon* gun = body->active_weapon(0);
    if (!gun || !gun->dcast_weapon_magazined()) {
        body->net_shots(human_net_state::received_shots(state));
        return;
    }
    const u8 reload_now = (state.word & human_net_state::reload_bit) != 0;
    if (reload_now && !net_reload) {
        reload();
        reloading = 0;
    } else if (!reload_now && net_reload) {
        (void)part_weapon_reload();
    }
    net_reload = reload_now;
    if (reload_now) {
        (void)gun->net_fire(0);
        return;
    }
    if (!gun->net_fire(body->net_shots_delta(human_net_state::received_shots(state))))
        body->net_shots(human_net_state::received_shots(state));
}
