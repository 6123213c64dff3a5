// The human's script triggers and its side of speech (human.h, "the
// script triggers it tells" and "speech"): the notices its brain, tasks,
// weapons and the speech manager raise, the allowed speech groups and the
// three danger-activity slots with their queue behind a primary dialog.
//
// Game thread.
#include "ai/brain/base_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/kinds/interest_info.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

void human::on_alert_search_begin()
{
    alert_search_triggers.tell([](vs::itrigger_alert_search& t) { t.begin(); });
}

void human::on_alert_search_end()
{
    alert_search_triggers.tell([](vs::itrigger_alert_search& t) { t.end(); });
}

void human::on_new_interest(const gtl::weak_ptr<uobject>& target)
{
    new_interest_triggers.tell([&](vs::itrigger_auto_interest& t) { t.check(target); });
}

void human::trigger_assault_taran()
{
    assault_taran_triggers.tell([](vs::itrigger_taran& t) { t.trigger(); });
}

void human::trigger_wounded_enabled()
{
    wounded_triggers.tell([](vs::itrigger_wounded& t) { t.trigger_enabled(); });
}

void human::trigger_wounded_disabled()
{
    wounded_triggers.tell([](vs::itrigger_wounded& t) { t.trigger_disabled(); });
}

void human::on_begin_dialog()
{
    dialog_triggers.tell([](vs::itrigger_npc_begin_end_dialog& t) { t.on_event(true); });
}

void human::on_end_dialog()
{
    // One queued activity is played per dialog end, and the rest wait for the next one. It leaves
    // the queue before it is played, and mode 1 makes danger_activity play it at once rather than
    // queue it again.
    if (!activities_queue.empty()) {
        const u8 next = activities_queue[0];
        activities_queue.erase(0u);
        danger_activity(next, 1, 1);
    }
    dialog_triggers.tell([](vs::itrigger_npc_begin_end_dialog& t) { t.on_event(false); });
}

void human::init_ammo_spend(u32& out) const
{
    // Without a magazined weapon as child 0, out keeps the caller's value.
    uobject* held = active_child(0);
    if (const weapon_magazined* gun = held ? held->dcast_weapon_magazined() : nullptr)
        out = gun->ammo_loaded();
}

// ---- speech ----

void human::set_speech_groups(const char* text)
{
    allowed_speech_groups_text = str_shared(text ? text : "");
    (void)speech::split(',', allowed_speech_groups_text.c_str(), allowed_speech_groups, name().c_str());
}

namespace {

u32 now_ms() { return engine.timing().engine_time(); }

// The deadline `ms` from now, the largest time when it would pass it.
u32 until_after(u32 ms)
{
    const u32 now = now_ms();
    // The cap is 0xFFFFFFFE because 0xFFFFFFFF marks an unused slot. With now at 0xFFFFFFF0 and ms
    // at 0x20, only 0xE is left, so the result is 0xFFFFFFFE.
    return ms > 0xFFFFFFFEu - now ? 0xFFFFFFFEu : now + ms;
}

} // namespace

void human::danger_activity(u8 id, int interrupt, u8 mode)
{
    base_npc::danger_activity(id, interrupt, mode);
    speech::manager& talk = speech::instance();
    const speech::activity* entry = talk.find(id);
    if (!entry)
        return;
    // False only in a primary dialog whose dialog_name is empty; mode 2 then queues the id, while
    // mode 1 plays regardless.
    const bool dialog_allows = !is_primary_dialog || dialog_name.size() != 0;
    if (interrupt == 0 || mode == 0) {
        // The plain case uses the activity's own slot, wrapped to the three there are (slot 5 goes
        // to 2); the interrupting case below takes slot 0, which the lookup reads first.
        danger_activities[entry->slot % 3] = {entry->name, until_after(entry->duration_ms)};
        talk.primary_activity(id, gtl::weak_ptr<uobject>(this), 0);
    } else if (dialog_allows || mode == 1) {
        danger_activities[0] = {entry->name, until_after(entry->duration_ms)};
        talk.primary_activity(id, gtl::weak_ptr<uobject>(this), 1);
    } else if (mode == 2) {
        (void)activities_queue.push_back(id);
    }
}

str_shared human::danger_activity() const
{
    constexpr u32 unused = 0xFFFFFFFFu;
    const bool in_dialog = dialog_name.size() != 0;
    // In a named primary dialog a used slot 0 answers even after its deadline has passed.
    if (in_dialog && is_primary_dialog && danger_activities[0].until != unused)
        return danger_activities[0].name;
    const u32 now = now_ms();
    const activity_slot* latest = nullptr;
    for (const activity_slot& slot : danger_activities) {
        if (slot.until == unused)
            continue;
        // Slots are tried in index order, so a running slot 0 hides a running slot 1 whichever
        // ends later.
        if (slot.until >= now)
            return slot.name;
        if (!latest || slot.until < latest->until)
            latest = &slot;
    }
    return in_dialog && latest ? latest->name : str_shared();
}

namespace {

int interest_kind_of(const uobject* interest)
{
    const interest_info* info = interest ? interest->interest() : nullptr;
    // The kind is read as signed, so a stored 255 comes out as -1; a missing target or record
    // gives 0.
    return info ? int(s8(info->interest_type)) : 0;
}

} // namespace

void human::update_speech_state(speech::state& out)
{
    const base_brain_unit* brain = base_brains();
    // The pair shifts only on a real change: with last 2 and the brain at 5, prev becomes 2 and
    // last 5. Repeated calls in one state keep the previous one.
    if (brain && brain->mental_state != last_mental) {
        prev_mental = last_mental;
        last_mental = brain->mental_state;
    }
    out.interest_kind = interest_kind_of(brain ? brain->look.look_target().get() : nullptr);
    out.team = team_id();
    out.mental = last_mental;
    // 255 stands for no earlier state, and the current one is then reported as the previous.
    out.prev_mental = prev_mental == 255 ? last_mental : prev_mental;
    out.mental_age_ms = now_ms() - mental_state_time;
    out.activity = danger_activity();
}
