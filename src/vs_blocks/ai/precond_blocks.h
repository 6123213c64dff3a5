#pragma once
// Two blocks that let a level's graph branch on an NPC brain's state.
//
// precond_checker ("triggers/ai/precond checker"): "process" walks the
// objects of "target" at once, on the signalling thread, and for each NPC
// body with a brain signals "matched" when the brain's current set holds
// the precondition "precond", else "not_matched"; other objects get no
// answer. A "precond" past the precondition set (137 or more) answers
// "not_matched" for every NPC: it is kept as read, with one "!G" line when
// the block loads.
//
// trigger_cover_invalid ("triggers/ai/cover invalid"): while on, listens to
// the human brain of each object of "target"; when the brain's cover check
// keeps its cover although its weight dropped by more than "weight_delta"
// (strictly), "Event" fires (human_brain_unit::check_cur_cover). Linking
// one trigger twice to one brain adds two entries, one unlink removes both.
//
// Level data after "posx", "posy" (the trigger: and "active"): "precond"
// (u32, default 0, precond_invalid, which no brain sets); "weight_delta"
// (fp32, default 1000; a value that is not a number keeps the default with
// one "!G" line). Neither has active data of its own.
//
// Game thread.

#include "game/npc/human/human_brain_unit.h"
#include "objects/vs/vs_block.h"
#include "vs_blocks/npc/list_subscriptions.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class precond_checker final : public block {
public:
    target_ref target;
    pin_output matched;
    pin_output not_matched;
    pin_input process{this, on<&precond_checker::on_process>{}};
    u32 precond = 0;

    precond_checker() = default;
    precond_checker(const precond_checker& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    // "target", "matched", "not_matched".
    void enumerate_output_pins(output_enumerator each) override;

    void on_process();
    void do_process(const gtl::weak_ptr<uobject>& object);

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_cover_invalid final : public trigger_base {
public:
    float weight_delta = 1000.0f;

    trigger_cover_invalid() = default;
    trigger_cover_invalid(const trigger_cover_invalid& other) : trigger_base(other), weight_delta(other.weight_delta)
    {
    }

    void do_link(const gtl::weak_ptr<uobject>& object) override;
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;
    u32 entries() const { return m_entries.size(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    struct entry : itrigger_cover_invalid {
        explicit entry(trigger_cover_invalid* owner) : owner(owner) {}
        float weight_delta() const override { return owner->weight_delta; }
        void cover_invalid() override { owner->signal(); }
        const void* listening_block() const override { return owner; }
        trigger_cover_invalid* owner;
    };
    list_subscriptions<human_brain_unit, itrigger_cover_invalid, entry> m_entries{
        &human_brain_unit::cover_invalid_triggers};
};

} // namespace vs
