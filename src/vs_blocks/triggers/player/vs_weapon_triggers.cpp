/*
 * Turns shots, ammunition counts, money changes and pneumatic-weapon reports into script outputs.
 * The is-fire trigger packs its flags into two bit masks on link, for the shooting weapon to test
 * through the listener interface. The ammunition trigger's check feeds fresh counts into the same
 * trigger method as the player's report, so both answer alike. The money trigger carries a running
 * sum from one spend to the next and stores it with its settings. The pneumo trigger sits in a
 * vector owned by the player, so it must remember whom it joined and leave that list itself. Each
 * loader reads into locals and assigns only after all its reads succeeded.
 */
#include "vs_blocks/triggers/player/vs_weapon_triggers.h"

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "game/items/inventory.h"
#include "game/weapons/rifles/rifles.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

// ---- trigger_is_fire ----

const char* const trigger_is_fire::kind_names[weapon_kinds] = {
    "revolver", "revolver silencer", "uboynicheg", "duplet", "tihar", "helsing", "ubludok", "ubludok silencer",
    "AK 74", "AK 74 silencer", "2012", "2012 silencer", "VSV", "macheta", "dagger", "medved", "flamethrower",
    "ventil", "ashot", "ashot silencer", "padonag", "padonag silencer", "gatling", "saiga", "tumak",
};
// One index serves the name, the flag and the mask bit of a kind. This catches a change in the
// number of tokens, not in their order, so a reordered token list needs the names reordered by
// hand.
static_assert(trigger_is_fire::weapon_kinds == rifle_data::token_count, "one name for each weapon token");

trigger_is_fire::trigger_is_fire()
{
    // The arrays have no initializer in the class, so their values would be indeterminate without
    // these fills. Every kind starts let through in both fire modes.
    primary.fill(true);
    secondary.fill(true);
}

trigger_is_fire::trigger_is_fire(const trigger_is_fire& other)
    : trigger_abstract(other), itrigger_is_fire(), target(other.target), primary(other.primary),
      secondary(other.secondary), dynamite(other.dynamite), launcher(other.launcher), shotgun(other.shotgun)
{
}

void trigger_is_fire::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract::enumerate_output_pins(each);
    each(target, "Target");
}

base_npc* trigger_is_fire::heard() const
{
    // Only an empty target output falls back to the level's player. If a target is named but is
    // gone or is no body, the result is null and link joins nothing.
    if (target_ref::get_targets_count(target, 0) == 0) {
        uobject* player = g_level ? g_level->player() : nullptr;
        return player ? player->dcast_base_npc() : nullptr;
    }
    uobject* first = target_ref::get_target(target, 0, 0, 0).get();
    return first ? first->dcast_base_npc() : nullptr;
}

void trigger_is_fire::link()
{
    if (!is_on())
        return;
    // Bit i stands for kind i, so the 25 kinds fit in a u32: flags set for kinds 0 and 3 alone
    // give 1 + 8 = 9. The masks are made before the trigger joins the list, so a shot never meets
    // it with empty masks. Bits are only added here; a flag cleared while linked keeps its bit
    // until unlink zeroes the masks.
    for (u32 i = 0; i < weapon_kinds; ++i) {
        m_primary_mask |= primary[i] ? 1u << i : 0;
        m_secondary_mask |= secondary[i] ? 1u << i : 0;
    }
    if (base_npc* body = heard())
        body->is_fire_triggers.add(this);
}

void trigger_is_fire::unlink()
{
    itrigger_is_fire::leave();
    m_primary_mask = m_secondary_mask = 0;
}

void trigger_is_fire::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    std::array<bool, weapon_kinds> read_primary = primary, read_secondary = secondary;
    bool complete = true;
    // Stops at the first section that is absent or damaged. The locals filled so far are then
    // dropped, and the flags of all kinds stay as they were.
    for (u32 i = 0; i < weapon_kinds && complete; ++i) {
        const auto kind = in.do_r_section(0, kind_names[i]);
        if (!kind) {
            complete = false;
            break;
        }
        char name[128];
        // The kind's name is in both the section and the field, as "primary_AK 74" inside "AK 74".
        // The longest, "secondary_revolver silencer", takes 28 bytes with its terminator, well
        // within the buffer.
        std::snprintf(name, sizeof name, "primary_%s", kind_names[i]);
        read_primary[i] = kind->r_bool(0, name);
        std::snprintf(name, sizeof name, "secondary_%s", kind_names[i]);
        read_secondary[i] = kind->r_bool(0, name);
        // Each section has its own reader, so its failure is asked here, apart from that of the
        // outer archive below.
        complete = !kind->failed();
    }
    const bool read_dynamite = in.r_bool(0, "enabled_dynamite");
    const bool read_launcher = in.r_bool(0, "enabled_launcher");
    const bool read_shotgun = in.r_bool(0, "enabled_shotgun");
    if (!complete || in.failed()) {
        log_damaged_settings(*this, "is fire trigger settings");
        return;
    }
    primary = read_primary;
    secondary = read_secondary;
    dynamite = read_dynamite;
    launcher = read_launcher;
    shotgun = read_shotgun;
}

void trigger_is_fire::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    // Each pair in its section, as the reader opens it (in place in the
    // flat level data).
    for (u32 i = 0; i < weapon_kinds; ++i) {
        const auto kind = out.do_w_section(0, kind_names[i], "section");
        if (!kind)
            return;
        char name[128];
        std::snprintf(name, sizeof name, "primary_%s", kind_names[i]);
        kind->w_bool(0, name, "bool", primary[i]);
        std::snprintf(name, sizeof name, "secondary_%s", kind_names[i]);
        kind->w_bool(0, name, "bool", secondary[i]);
    }
    out.w_bool(0, "enabled_dynamite", "bool", dynamite);
    out.w_bool(0, "enabled_launcher", "bool", launcher);
    out.w_bool(0, "enabled_shotgun", "bool", shotgun);
}

// ---- trigger_low_ammo ----

void trigger_low_ammo::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const bool read = in.r_bool(0, "once");
    if (in.failed()) {
        log_damaged_settings(*this, "low ammo trigger settings");
        return;
    }
    once_only = read;
}

void trigger_low_ammo::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "once", "bool", once_only);
}

// ---- trigger_ammo_absent ----

void trigger_ammo_absent::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_ammo_absent::enumerate_output_pins(output_enumerator each)
{
    each(absent, "Ammo absent");
    each(present, "Ammo present");
    each(no_weapon, "No weapon");
}

cplayer* trigger_ammo_absent::heard() const { return g_level ? trigger_holder(*this) : nullptr; }

void trigger_ammo_absent::trigger(u32 carried, u32 loaded_count)
{
    // The sum is made in 64 bits so that two large counts cannot wrap. The limit itself is not
    // enough: with min_ammo_count 8, 6 carried and 2 loaded make 8, "Ammo absent"; one more makes
    // 9, "Ammo present". With loaded off, only the 6 carried count.
    const u64 count = u64(carried) + (loaded ? loaded_count : 0);
    fire_while_on(count > min_ammo_count ? present : absent);
}

void trigger_ammo_absent::on_check()
{
    const cplayer* player = is_on() ? heard() : nullptr;
    if (!player)
        return;
    u32 carried = 0, loaded_count = 0;
    // False means there are no counts to compare, which is a different answer from a count of 0.
    // The output is signalled directly because is_on was tested above.
    if (!player->active_ammo_counts(carried, loaded_count)) {
        no_weapon.signal();
        return;
    }
    trigger(carried, loaded_count);
}

void trigger_ammo_absent::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u16 read_count = in.r_u16(0, "min_ammo_count");
    const bool read_loaded = in.r_bool(0, "loaded");
    if (in.failed()) {
        log_damaged_settings(*this, "ammo absent trigger settings");
        return;
    }
    min_ammo_count = read_count;
    loaded = read_loaded;
}

void trigger_ammo_absent::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u16(0, "min_ammo_count", "u16", min_ammo_count);
    out.w_bool(0, "loaded", "bool", loaded);
}

// ---- trigger_money ----

namespace {

u32 money_of(const cplayer& player)
{
    const inventory* items = player.player_inventory();
    // A player without an inventory counts as having no money, which still meets a limit of 0.
    return items ? items->money() : 0;
}

} // namespace

void trigger_money::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_money::enumerate_output_pins(output_enumerator each)
{
    each(bill_out, "Bill out");
    each(spend_out, "Spend out");
    each(check_ok, "Money check ok");
    each(check_fail, "Money check fail");
}

cplayer* trigger_money::heard() const { return g_level ? trigger_holder(*this) : nullptr; }

void trigger_money::trigger(u32 amount)
{
    if (!is_on())
        return;
    // The top bit only marks the kind of report. For a pick-up the rest of the amount is not read:
    // the player's whole money is compared with bill_money, and the spend sum stays untouched.
    if (amount & pick_up_bit) {
        const cplayer* player = heard();
        if (player && money_of(*player) >= bill_money) {
            bill_signalled = true;
            bill_out.signal();
        }
        return;
    }
    // The sum holds at the top instead of wrapping back under the limit.
    current_spend_money = u32(std::min<u64>(u64(current_spend_money) + amount, 0xFFFFFFFFu));
    // The sum is not reset after firing, so later spends fire as well. With spend_money 100,
    // spends of 60 and 50 fire at 110, and a further 5 fires again at 115.
    if (current_spend_money >= spend_money) {
        spend_signalled = true;
        spend_out.signal();
    }
}

void trigger_money::on_check()
{
    // With money_check 0 neither output fires; otherwise money equal to the limit passes.
    const cplayer* player = is_on() && money_check != 0 ? heard() : nullptr;
    if (player)
        (money_of(*player) >= money_check ? check_ok : check_fail).signal();
}

void trigger_money::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    // The seven fields are read in the order save_dynamic writes them; a new field must go in the
    // same place in both.
    const u32 read_bill = in.r_u32(0, "bill_money");
    const u32 read_spend = in.r_u32(0, "spend_money");
    const u32 read_current_bill = in.r_u32(0, "current_bill_money");
    const u32 read_current_spend = in.r_u32(0, "current_spend_money");
    const u32 read_check = in.r_u32(0, "money_check");
    const bool read_bill_signalled = in.r_bool(0, "bill_signalled");
    const bool read_spend_signalled = in.r_bool(0, "spend_signalled");
    if (in.failed()) {
        log_damaged_settings(*this, "money trigger settings");
        return;
    }
    bill_money = read_bill;
    spend_money = read_spend;
    current_bill_money = read_current_bill;
    current_spend_money = read_current_spend;
    money_check = read_check;
    bill_signalled = read_bill_signalled;
    spend_signalled = read_spend_signalled;
}

void trigger_money::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "bill_money", "u32", bill_money);
    out.w_u32(0, "spend_money", "u32", spend_money);
    out.w_u32(0, "current_bill_money", "u32", current_bill_money);
    out.w_u32(0, "current_spend_money", "u32", current_spend_money);
    out.w_u32(0, "money_check", "u32", money_check);
    out.w_bool(0, "bill_signalled", "bool", bill_signalled);
    out.w_bool(0, "spend_signalled", "bool", spend_signalled);
}

// ---- trigger_pneumo ----

namespace {

constexpr u32 primary_slot_1 = 2;

} // namespace

// m_joined is left out on purpose: the clone is in no player's list, and a copied pointer would
// make its unlink search a list it never joined.
trigger_pneumo::trigger_pneumo(const trigger_pneumo& other)
    : trigger_abstract(other), cplayer::pneumo_listener(), check(other.check), railgun(other.railgun),
      railgun_inside(other.railgun_inside), railgun_outside(other.railgun_outside), hidden(other.hidden)
{
}

// The player's vector holds this object's address, so it must be taken out before the object goes.
trigger_pneumo::~trigger_pneumo() { unlink(); }

void trigger_pneumo::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_pneumo::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract::enumerate_output_pins(each);
    each(railgun, "Railgun");
    each(railgun_inside, "Railgun Inside :)");
    each(railgun_outside, "Railgun Outside :)");
    each(hidden, "Pneumo Hide");
}

void trigger_pneumo::check_subj()
{
    const cplayer* player = is_on() ? trigger_holder(*this) : nullptr;
    if (!player)
        return;
    const inventory* items = player->player_inventory();
    inventory_item* item = items ? items->get_item(primary_slot_1, 0) : nullptr;
    uobject* object = item ? item->item_object() : nullptr;
    // An empty slot, an item without an object and any other weapon all answer "Railgun Outside
    // :)".
    fire_while_on(object && object->dcast_weapon_hellbreath() ? railgun_inside : railgun_outside);
}

void trigger_pneumo::link()
{
    if (!is_on())
        return;
    cplayer* player = trigger_holder(*this);
    if (!player)
        return;
    // One player's list at a time: a relink after the holder changed
    // leaves the old one first.
    unlink();
    // The player is remembered only if the vector took the entry, so unlink has nothing to undo
    // after a failed join.
    if (player->pneumo_listeners.push_back(this))
        m_joined = gtl::weak_ptr<uobject>(player);
}

void trigger_pneumo::unlink()
{
    // The weak pointer gives null once the player is gone, and its list with it; leaving is then
    // skipped. Clearing m_joined at the end makes a second unlink, such as the destructor's, do
    // nothing.
    uobject* joined = m_joined.get();
    if (cplayer* player = joined ? joined->dcast_cplayer() : nullptr)
        leave_list<cplayer::pneumo_listener>(player->pneumo_listeners, this);
    m_joined = gtl::weak_ptr<uobject>();
}

} // namespace vs
