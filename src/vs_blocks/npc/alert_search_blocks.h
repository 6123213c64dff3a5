#pragma once
// The blocks that connect level scripts with the alert search of human
// NPCs (ai/tasks/search_task.h).
//
//   action_alert_search   "actions/alert search enable": activation allows
//                         each human of "target" to start the alert search
//                         (the human brain's "search_enabled") and
//                         finishes, once per activation, for any target;
//                         deactivation forbids it again, without "finish".
//   trigger_alert_search  "triggers/alert_search": while on, listens to each
//                         human of "target"; "Begin" when one of them
//                         starts a search (its leader gets its search
//                         path), "End" when a search run ends. It does not
//                         tell which human it was.
//
// Neither has level data of its own. Game thread; the humans tell the
// trigger from their brain's update, which runs on the game thread.

#include "objects/vs/player_triggers.h"
#include "objects/vs/vs_action.h"
#include "objects/base/human.h"
#include "vs_blocks/npc/list_subscriptions.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

namespace vs {

class action_alert_search final : public action {
public:
    action_alert_search() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

class trigger_alert_search final : public trigger_abstract_oe {
public:
    target_ref target;

    trigger_alert_search() { allow_end = true; }
    trigger_alert_search(const trigger_alert_search& other) : trigger_abstract_oe(other), target(other.target) {}

    // "Begin", "End" (or "Event" alone without allow_end), "target".
    void enumerate_output_pins(output_enumerator each) override;
    // While on: an entry in every target human's list; unlink: every entry
    // out of the humans the targets named when last resolved.
    void link() override;
    void unlink() override;
    u32 entries() const { return m_entries.size(); }

private:
    struct entry : itrigger_alert_search {
        explicit entry(trigger_alert_search* owner) : owner(owner) {}
        void begin() override { owner->event.signal(); }
        void end() override { owner->end_out.signal(); }
        trigger_alert_search* owner;
    };
    void link_one(const gtl::weak_ptr<uobject>& object);
    void unlink_one(const gtl::weak_ptr<uobject>& object);

    list_subscriptions<human, itrigger_alert_search, entry> m_entries{&human::alert_search_triggers};
};

} // namespace vs
