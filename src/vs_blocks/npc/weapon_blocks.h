#pragma once
// The weapon handling blocks (the room's essay: npc_action_base.h).
//
//   action_dispersion    "actions/npc/dispersion": the NPC's scripted
//                        dispersion factor := "amount" while active, 0 (no
//                        override) on deactivation; never "finish".
//   action_hit_power     "actions/npc/hit_power": the NPC's
//                        "hit_power_coef" := "power", then "finish".
//   action_npc_reload    "actions/npc/reload": each human reloads the
//                        magazine weapon in its hands ("if_need": only a
//                        magazine not full); "finish" when the reload
//                        ends. Unlinking takes the callbacks back.
//   trigger_ammo_spend   "trigger/ammo spend": while on, subscribed to each
//                        human of "target"; after every shot of the human's
//                        magazine weapon it fires "above", "between" or
//                        "under" as the cartridges left stand against the
//                        band "min_cnt".."max_cnt" (unsigned, tested one
//                        after the other). "check" reports the last count
//                        again, whatever the state.
//
// Level data after "posx", "posy" (the trigger: and "active"): "amount",
// "power" (fp32; a value that is not finite keeps the default with a "!G"
// line); "if_need" (bool); "min_cnt", "max_cnt" (u32; max below min is raised to it, then
// capped at 1000). The trigger's save data adds "_cur_cnt" (u32,
// 0xFFFFFFFF: nothing reported).
// Game thread.

#include <memory>

#include "core/containers/u_vector.h"
#include "objects/vs/player_triggers.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class action_dispersion final : public action {
public:
    float amount = 0;

    action_dispersion() : action(true) {}
    action_dispersion(const action_dispersion& other) = default;

    void execute(const gtl::weak_ptr<uobject>& target) override;
    void execute_detach(const gtl::weak_ptr<uobject>& target) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_hit_power final : public action {
public:
    float power = 1;

    action_hit_power() = default;
    action_hit_power(const action_hit_power& other) = default;

    void execute(const gtl::weak_ptr<uobject>& target) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_npc_reload final : public action {
public:
    bool if_need = false;

    action_npc_reload() = default;
    action_npc_reload(const action_npc_reload& other) = default;

    void execute(const gtl::weak_ptr<uobject>& target) override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_ammo_spend final : public trigger_base {
public:
    static constexpr u32 nothing_reported = 0xFFFFFFFF;

    pin_input check{this, on<&trigger_ammo_spend::on_check>{}};
    pin_output between;
    pin_output under;
    u32 min_cnt = 0;
    u32 max_cnt = 30;
    u32 cur_cnt = nothing_reported;

    trigger_ammo_spend() = default;
    // A clone subscribes nowhere until it is linked.
    trigger_ammo_spend(const trigger_ammo_spend& other);
    ~trigger_ammo_spend() override;

    void enumerate_input_pins(input_enumerator each) override;
    // "target", "above" (the event), "between", "under".
    void enumerate_output_pins(output_enumerator each) override;
    void do_link(const gtl::weak_ptr<uobject>& object) override;
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    // A shot left `cartridges_left` loaded.
    void trigger(u32 cartridges_left);
    void on_check();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

private:
    // One subscription in one human's list (a human's list holds a
    // listener once, and one link per subscription is what the trigger
    // keeps: two links to one human are two entries).
    struct subscription final : itrigger_ammo_spend {
        trigger_ammo_spend* owner = nullptr;
        const uobject* body = nullptr;
        void trigger(u32 cartridges_left) override { owner->trigger(cartridges_left); }
    };
    void report(u32 count) const;
    u_vector<std::unique_ptr<subscription>> m_subscriptions;
};

} // namespace vs
