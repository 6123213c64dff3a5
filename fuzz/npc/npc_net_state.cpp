// NPC bodies' network states come from the host unchecked: records {u32
// age, u8 length, bytes} imported into one plain body and one network
// human (net_state_records.h): the body's position halves and angle codes,
// then the brain's state word; each body's interpolator is then asked for
// the times around its snapshots. Each whole record's state word is then
// replayed by a fixture brain's cover task, as a client's brain does with
// the newer snapshot (the action index of a cover action's word names an
// entry of the shared action names, or nothing).
#include <cstdint>
#include <cstring>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/cover_task.h"
#include "game/npc/npc_kinds.h"
#include "game/npc/simple.h"
#include "net_state_records.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

namespace npc_net_state_fuzz {

// The brain's client steps hand every word on to the task.
struct replaying_host final : cover_host {
    bool wounded() const override { return false; }
    bool recalc_cover() override { return false; }
    bool can_throw_grenade() const override { return false; }
    bool find_grenade_target(const gtl::weak_ptr<ucover::cover>&) const override { return false; }
    bool grenade_target_empty() const override { return true; }
    bool combat_action_allowed(u32) const override { return false; }
    bool combat_action(u32) override { return false; }
    bool fire_now() override { return false; }
    void hold_fire() override {}
    bool player_grenade_thrown() const override { return false; }
    void on_enter_cover() override {}
    bool has_forced_cover() const override { return false; }
    bool scared_by_threats() const override { return false; }
    bool client_update_types(const ai::state_data&) override { return false; }
    bool client_update_parts(const ai::state_data&) override { return false; }
    void client_update_weapon(u32, const ai::state_data&) override {}
    void weapon_reload() override {}
};

class plain_brain final : public base_brain_unit {};

struct fixture {
    fixture()
    {
        body->health = 100;
        brain.construct(body.get(), nullptr);
        (void)brain.tasks.add_task(&cover);
        cover.set_host(&host);
    }
    gtl::intrusive_ptr<uobject_t<centity, 0, 25>> body{new uobject_t<centity, 0, 25>};
    plain_brain brain;
    cover_task cover;
    replaying_host host;
};

fixture& npc()
{
    static fixture* made = new fixture;
    return *made;
}

// The state word of each record long enough to hold one (bytes 8 to 15).
void replay_words(const uint8_t* data, size_t size)
{
    fixture& f = npc();
    size_t at = 0;
    while (size - at >= 5) {
        const u32 length = data[at + 4];
        at += 5;
        if (length >= 16 && size - at >= 16) {
            ai::state_data state;
            std::memcpy(&state.word, data + at + 8, sizeof(state.word));
            f.cover.client_update(20, state, 0, 0);
        }
        at += length < size - at ? length : size - at;
    }
}

} // namespace npc_net_state_fuzz

FUZZ_TARGET(npc_net_state)(const uint8_t* data, size_t size)
{
    fuzz_net::import_records<uobject_t<simple, 0, 25>, simple::network_params>(data, size);
    fuzz_net::import_records<uobject_t<net_human_kind, 0, 25>, net_human_kind::network_params>(data, size);
    npc_net_state_fuzz::replay_words(data, size);
    return 0;
}
