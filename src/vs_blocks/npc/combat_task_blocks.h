#pragma once
// The blocks through which a level's graph switches an NPC's combat
// behaviour. Each action changes one flag or setting of the body, its
// brain or its cover task per target and keeps nothing of its own:
//
//   action_scripted          "actions/make scripted": the body's script
//                            control := "make_scripted"; finishes.
//   action_cover_combat      "actions/cover_combat": the human brain's
//                            cover-combat flag := "make_cover_combat", its
//                            negation on deactivation; finishes on
//                            activation only.
//   action_common_combat     "actions/common_combat": finishes, changes
//                            nothing.
//   action_cover_task_params "actions/cover_task_params": the cover task's
//                            timings (cover_task::set_params); finishes.
//   action_no_combat         "actions/no_combat": the brain's no-combat
//                            mode := "make_no_combat"; finishes.
//   action_wounded           "actions/npc/wounded": the human brain turns
//                            wounded, well again on deactivation; both
//                            finish.
//   action_clear_flinch      "actions/npc/flinch_clear": drops a pending
//                            big flinch (precond_heavy_damage); never
//                            finishes.
//   trigger_wounded          "triggers/wounded": while on, listens to each
//                            human of "target"; "begin" when it becomes
//                            wounded, "end" when it recovers.
//
// "finish" comes at most once per activation (vs::action), for every
// target whether or not the lookup found what the block changes. Level data
// after "posx", "posy": the fields below, in this order; a damaged record
// keeps the defaults with one "!G" line.
//
// Game thread.

#include "objects/vs/player_triggers.h"
#include "objects/vs/vs_action.h"
#include "objects/base/human.h"
#include "vs_blocks/npc/list_subscriptions.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class action_scripted final : public action {
public:
    bool make_scripted = false;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_cover_combat final : public action {
public:
    // Archived as a bool.
    u32 make_cover_combat = 0;

    action_cover_combat() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_common_combat final : public action {
public:
    action_common_combat() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_cover_task_params final : public action {
public:
    u32 enemy_seen_timeout = 5000;
    u32 lookout_min = 500, lookout_max = 1000;
    u32 aim_while_lookout_timeout = 1000;
    u32 lookout_cooldown_min = 250, lookout_cooldown_max = 2000;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_no_combat final : public action {
public:
    bool make_no_combat = false;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_wounded final : public action {
public:
    action_wounded() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

class action_clear_flinch final : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class trigger_wounded final : public trigger_base {
public:
    pin_output end_out;

    trigger_wounded() = default;
    trigger_wounded(const trigger_wounded& other) : trigger_base(other), end_out(other.end_out) {}

    // "target", "begin" (the event), "end".
    void enumerate_output_pins(output_enumerator each) override;
    void do_link(const gtl::weak_ptr<uobject>& object) override;
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    void trigger_enabled() { event.signal(); }
    void trigger_disabled() { end_out.signal(); }
    u32 entries() const { return m_entries.size(); }

private:
    struct entry : itrigger_wounded {
        explicit entry(trigger_wounded* owner) : owner(owner) {}
        void trigger_enabled() override { owner->trigger_enabled(); }
        void trigger_disabled() override { owner->trigger_disabled(); }
        trigger_wounded* owner;
    };
    list_subscriptions<human, itrigger_wounded, entry> m_entries{&human::wounded_triggers};
};

} // namespace vs
