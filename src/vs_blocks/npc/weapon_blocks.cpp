/*
 * Writes scripted weapon values to an NPC, starts a human's reload, and sorts the cartridges left
 * after a shot into outputs. The actions do nothing when the target they are handed is not of the
 * needed kind. The ammo trigger keeps one owned subscription per link; a shot reaches trigger()
 * through it, which stores the count and, while on, passes it to report(). The load methods run
 * the base first and replace settings only after a good read.
 */
#include "vs_blocks/npc/weapon_blocks.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/weapons/weapon.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

namespace {

// One fp32 field; a damaged record or a value that is not finite leaves
// `value` as it was.
void read_finite(u_archive& in, const block& item, const char* name, const char* what, float& value)
{
    const float read = in.r_fp32(0, name);
    // Infinity and NaN can come from an intact record, so failed() alone would let them through to
    // the NPC.
    if (in.failed() || !std::isfinite(read)) {
        log_damaged(item, what);
        return;
    }
    value = read;
}

} // namespace

// ---- dispersion ----

void action_dispersion::execute(const gtl::weak_ptr<uobject>& target)
{
    if (base_npc* npc = npc_of(target))
        npc->dispersion_override = amount;
}

void action_dispersion::execute_detach(const gtl::weak_ptr<uobject>& target)
{
    // Clears to 0 instead of putting back an earlier factor, since execute keeps none.
    if (base_npc* npc = npc_of(target))
        npc->dispersion_override = 0;
}

void action_dispersion::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    read_finite(in, *this, "amount", "dispersion", amount);
}

void action_dispersion::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "amount", "fp32", amount);
}

// ---- hit power ----

void action_hit_power::execute(const gtl::weak_ptr<uobject>& target)
{
    if (base_npc* npc = npc_of(target)) {
        npc->hit_power_coef = power;
        // Called only when an NPC was found, so a target of another kind gives no finish.
        on_end();
    }
}

void action_hit_power::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    read_finite(in, *this, "power", "hit power", power);
}

void action_hit_power::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "power", "fp32", power);
}

// ---- reload ----

void action_npc_reload::execute(const gtl::weak_ptr<uobject>& target)
{
    if (human* body = human_of(target))
        body->vs_reload(if_need, end_callback());
}

void action_npc_reload::unlink()
{
    // Takes back the callback that execute handed to vs_reload, so that a reload ending later does
    // not call into an unlinked block.
    withdraw_from_targets(target, {end_callback()});
    action::unlink();
}

void action_npc_reload::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool only_needed = in.r_bool(0, "if_need");
    if (in.failed()) {
        log_damaged(*this, "reload");
        return;
    }
    if_need = only_needed;
}

void action_npc_reload::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "if_need", "bool", if_need);
}

// ---- ammunition spend ----

trigger_ammo_spend::trigger_ammo_spend(const trigger_ammo_spend& other)
    : trigger_base(other), between(other.between), under(other.under), min_cnt(other.min_cnt),
      max_cnt(other.max_cnt)
{
}

trigger_ammo_spend::~trigger_ammo_spend() = default;

void trigger_ammo_spend::enumerate_input_pins(input_enumerator each)
{
    trigger_base::enumerate_input_pins(each);
    each(check, "check");
}

void trigger_ammo_spend::enumerate_output_pins(output_enumerator each)
{
    // Lists the inherited target and event itself instead of calling the base, so that the event
    // goes by the name "above".
    each(target, "target");
    each(event, "above");
    each(between, "between");
    each(under, "under");
}

void trigger_ammo_spend::do_link(const gtl::weak_ptr<uobject>& object)
{
    human* body = human_of(object);
    if (!body)
        return;
    auto entry = std::make_unique<subscription>();
    entry->owner = this;
    entry->body = body;
    // The human's list gets a raw pointer; m_subscriptions below owns the entry and keeps it
    // alive.
    if (!body->ammo_spend_triggers.add(entry.get()))
        return;
    if (!m_subscriptions.push_back(std::move(entry))) {
        rlog("!G script [%s]: no room for another ammo spend subscription", dbg_script());
        return;
    }
    // Gives check something to report before the first shot. Several humans share this one count,
    // which is that of the latest link or shot.
    if (const weapon* held = body->active_weapon(0))
        cur_cnt = held->ammo_loaded();
}

void trigger_ammo_spend::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    const human* body = human_of(object);
    if (!body)
        return;
    for (u32 i = 0; i < m_subscriptions.size();) {
        // Only the address is compared. After an erase i stays, because another entry may now
        // stand at that index.
        if (m_subscriptions[i]->body == body)
            m_subscriptions.erase_fast(i);
        else
            ++i;
    }
    // Cleared even when other humans stay subscribed, so check is silent until a shot or a link
    // sets a count again.
    cur_cnt = nothing_reported;
}

void trigger_ammo_spend::trigger(u32 cartridges_left)
{
    // Stored before the state test, so a trigger that is off still has the latest count for check.
    cur_cnt = cartridges_left;
    if (!is_on() || cartridges_left == nothing_reported)
        return;
    report(cartridges_left);
}

void trigger_ammo_spend::on_check()
{
    if (cur_cnt != nothing_reported)
        report(cur_cnt);
}

void trigger_ammo_spend::report(u32 count) const
{
    // With the default band 0..30, a count of 31 fires event, while 30 and 0 fire between; under
    // cannot fire, as no unsigned count is below 0.
    if (max_cnt < count)
        event.signal();
    if (min_cnt <= count && count <= max_cnt)
        between.signal();
    if (count < min_cnt)
        under.signal();
}

void trigger_ammo_spend::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const u32 low = in.r_u32(0, "min_cnt");
    const u32 high = in.r_u32(0, "max_cnt");
    if (in.failed()) {
        log_damaged(*this, "ammo spend band");
        return;
    }
    min_cnt = low;
    // Raised to the low end, then capped, so that a saved band reads back
    // the same (a cap only after the raise would turn a band of 5000..5000
    // into 5000..1000 at the next load).
    max_cnt = std::min(std::max(high, low), 1000u);
}

void trigger_ammo_spend::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_u32(0, "min_cnt", "u32", min_cnt);
    out.w_u32(0, "max_cnt", "u32", max_cnt);
}

void trigger_ammo_spend::load_active(u_archive& in, u16 version)
{
    trigger_base::load_active(in, version);
    const u32 count = in.r_u32(0, "_cur_cnt");
    if (in.failed()) {
        log_damaged(*this, "ammo spend count");
        return;
    }
    // A saved nothing_reported comes back as such and keeps check silent. Restoring the count
    // signals no output.
    cur_cnt = count;
}

void trigger_ammo_spend::save_active(u_archive& out) const
{
    trigger_base::save_active(out);
    out.w_u32(0, "_cur_cnt", "u32", cur_cnt);
}

} // namespace vs
