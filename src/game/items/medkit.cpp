/*
 * Keeps a case of ampoules as bits of a mask and spends one per use. The dress step picks a full
 * ampoule at random and plays the motion of that index; the heal tag in the motion leads to
 * inject(), which boosts the player and sends the use over the network, and net_med() is where the
 * bit is cleared. When the motion ends the medkit leaves the hands. On a pick-up the ampoules are
 * poured into a medkit already carried, or the new one is kept with the count that the loot factor
 * gives.
 */
#include "game/items/medkit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "animation/motion/time_tag.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/hud/chudmanager.h"
#include "game/player/sight/cplayer_use.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The statistic category of a pick-up.
constexpr u8 pickup_statistic = 5;

// A count of 3 gives binary 111 and 0 gives 0; a count above the case's size is cut to a full
// case.
u32 lowest_bits(u32 count) { return (1u << std::min(count, medkit::ampoules)) - 1; }

u16 ampule_bone(const gtl::intrusive_ptr<urender::model>& model, const str_shared& prefix, u32 i)
{
    if (prefix.size() == 0)
        return medkit_hud_item::no_bone;
    char name[256];
    // The index is appended without padding and starts at 0: a prefix "amp" gives "amp0", "amp1"
    // and so on.
    std::snprintf(name, sizeof name, "%s%u", prefix.c_str(), i);
    return attp_named(model, str_shared(name));
}

} // namespace

// ---- the view model ----------------------------------------------------------------------------

void medkit_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
{
    device_hud_item::static_params::load(in, model, version);
    bone_ampule_prefix = in.r_str(0, "bone_ampule_prefix");
    // Found anew from the prefix and the model at each load, so save writes the prefix alone.
    for (u32 i = 0; i < ampoules; ++i)
        ampule_bones[i] = ampule_bone(model, bone_ampule_prefix, i);
}

void medkit_hud_item::static_params::save(u_archive& out) const
{
    device_hud_item::static_params::save(out);
    out.w_str(0, "bone_ampule_prefix", "stringz", bone_ampule_prefix);
}

void medkit_hud_item::on_load_static_data()
{
    // This class keeps its own typed record pointer, so the base's one has to be set before the
    // base step runs.
    device_hud_item::params = params;
    device_hud_item::on_load_static_data();
}

void medkit_hud_item::update_ampules(u32 mask)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    if (!skeleton || !params)
        return;
    // Bit i shows or hides bone i. Ampoules without a bone are skipped.
    for (u32 i = 0; i < ampoules; ++i)
        if (params->ampule_bones[i] != no_bone)
            skeleton->bone_visible(params->ampule_bones[i], (mask >> i) & 1u, 1);
}

// ---- the record --------------------------------------------------------------------------------

void medkit::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    regeneration_boost_time = in.r_fp32(0, "regeneration_boost_time");
    regeneration_boost_factor = in.r_fp32(0, "regeneration_boost_factor");
    cost = in.r_u32(0, "cost");
    event_heal = in.r_str(0, "event_heal");
    // One motion per ampoule: play_injection indexes this set with the ampoule's number, so the
    // order of the motions has to match that of the bones.
    chud_item_container::load_motions(anim, in.r_str(0, "anim"), hud_model);
}

void medkit::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_fp32(0, "regeneration_boost_time", "fp32", regeneration_boost_time);
    out.w_fp32(0, "regeneration_boost_factor", "fp32", regeneration_boost_factor);
    out.w_u32(0, "cost", "u32", cost);
    out.w_str(0, "event_heal", "stringz", event_heal);
    out.w_str(0, "anim", "stringz", anim.name);
}

// ---- the ampoules ------------------------------------------------------------------------------

u32 medkit::ampules_num() const { return u32(std::popcount(ampule_mask & full_mask)); }

// Fills the lowest places and drops the old mask, so which ampoules were full before is lost.
void medkit::set_ampules(u32 count) { ampule_mask = lowest_bits(count); }

// Fills the empty places from the lowest up and returns how many went in. A case of three places
// holding 101 that is offered two becomes 111 and returns 1.
u32 medkit::add_ampules(u32 count)
{
    u32 added = 0;
    for (u32 i = 0; i < ampoules && added < count; ++i)
        if ((ampule_mask & (1u << i)) == 0) {
            ampule_mask |= 1u << i;
            ++added;
        }
    return added;
}

// n counts from 1 and drops only at full places, since the mask test comes first. Mask 110 with n
// = 2 gives index 2; an n beyond the full ones gives no_ampoule.
u32 medkit::nth_full(u32 mask, u32 n)
{
    for (u32 i = 0; i < ampoules; ++i)
        if ((mask & (1u << i)) != 0 && --n == 0)
            return i;
    return no_ampoule;
}

// ---- the use -----------------------------------------------------------------------------------

bool medkit::activate()
{
    // An empty medkit never reaches the device's activation; the flag is cleared so that it does
    // not stay marked as active.
    if (ampules_num() == 0) {
        activated_flag_to(false);
        return false;
    }
    const bool taken = device::activate();
    // The dress state started the injection before the view model was
    // held, so only its time ran; now the view model plays it, with the
    // heal tag.
    if (taken && hud_item())
        play_injection();
    return taken;
}

void medkit::play_anim_dress()
{
    // The early return also keeps the remainder below from dividing by zero.
    const u32 count = ampules_num();
    if (count == 0)
        return;
    const u32 drawn = urandom::primary.draw();
    // The remainder plus 1 lies in 1 to count, as nth_full expects: with 3 full, a draw of 7 gives
    // 7 % 3 + 1 = 2, the second full ampoule.
    used_amp(nth_full(ampule_mask, drawn % count + 1));
    play_injection();
}

void medkit::play_injection()
{
    const static_params* record = medkit_params();
    // An index past the set plays nothing, so a set with too few motions does not read beyond its
    // names.
    if (record && !record->disable_hud_anim && used_amp() < record->anim.count)
        (void)hud_anim_play(hud_visible(), record->anim.names[used_amp()], true, -1);
}

void medkit::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params* record = medkit_params();
    // A record with no heal event never matches a tag here, and the heal tag itself is not handed
    // on to the device.
    if (record && record->event_heal.size() != 0 && tag.name == record->event_heal) {
        inject();
        return;
    }
    device::on_event(tag, time, late);
}

void medkit::on_animation_end(const str_shared& name, s32 tag)
{
    device::on_animation_end(name, tag);
    activated_flag_to(false);
    do_state_switch(state_deactivated, 1);
    // Out of the hands after every injection.
    chud_item_container::deactivate();
}

void medkit::inject()
{
    uobject* holder = parent.get();
    // Nothing is spent once the medkit has lost its holder, or when the holder is not human.
    if (!holder || !holder->dcast_human())
        return;
    const static_params* record = medkit_params();
    // Only a player gets the boost, but the ampoule is used up for any human holder.
    if (cplayer* player = holder->dcast_cplayer(); player && record)
        player->boost_regeneration(record->regeneration_boost_time, record->regeneration_boost_factor);
    play_idle();
    throw_ampule();
}

void medkit::throw_ampule()
{
    // Only sends the use. The mask stays as it is until net_med(), so ampules_num() still counts
    // this ampoule meanwhile.
    if (unet)
        unet->send_use(object_ref(parent.get()), object_ref(this), net_core::use_med, 0);
}

void medkit::net_med()
{
    if (!holder_is_player()) {
        if (const u32 count = ampules_num(); count != 0)
            ampule_mask &= ~(1u << (count - 1));
        return;
    }
    const u32 spent = used_amp();
    if (spent != no_ampoule) {
        // Keeps the shift within the case's places.
        if (spent < ampoules)
            ampule_mask &= ~(1u << spent);
        // Forgotten once spent, so a second call before the next dress step takes no further
        // ampoule.
        used_amp(no_ampoule);
        rlog("medkit %s: ampoule %u injected, %u left", name().c_str(), spent, ampules_num());
    }
    if (chudmanager* hud = game_hud())
        hud->show_medkit(false, false);
}

void medkit::on_boost_end()
{
    if (camera_manager* cameras = g_game ? g_game->cameras : nullptr)
        (void)cameras->stop_tracks(str_shared("medkit_idle"), -1.0f);
}

// ---- the take ----------------------------------------------------------------------------------

bool medkit::before_item_take(uobject* taker, bool, bool, take_info info, bool quiet)
{
    ::inventory* items = taker ? holder_inventory(taker) : nullptr;
    if (!items)
        return false;
    cplayer* player = taker->dcast_cplayer();
    float loot = 1;
    // get_loot fails for a null player, so from here on player is set, which the statistic at the
    // end relies on.
    if (!get_loot(player, loot))
        return true;
    u32 n = std::min(ampules_num(), info.amount);
    // Rounds to the nearest whole and gives at least one: 1 at a factor of 0.3 becomes trunc(0.8)
    // = 0 and is raised to 1, while 3 at 1.5 becomes 5 if the case holds that many. A quiet take
    // keeps the plain count.
    if (!quiet && n > 0)
        n = std::max(1u, u32(std::clamp(std::trunc(float(n) * loot + 0.5f), 0.0f, float(ampoules))));
    inventory_item* held = items->get_item(eslot::medkit, 0);
    uobject* held_object = held ? held->item_object() : nullptr;
    // The slot may already hold this very medkit; it must not be poured into itself and then
    // emptied.
    medkit* carried = held_object && held_object != this ? held_object->dcast_medkit() : nullptr;
    if (carried) {
        (void)carried->add_ampules(n);
        // Poured out whole: the inventory lets an emptied item go.
        ampule_mask = 0;
    } else {
        set_ampules(n);
    }
    if (!quiet && g_level && taker == g_level->player())
        if (chudmanager* hud = game_hud())
            hud->on_medkit_taken(gtl::weak_ptr<uobject>(taker), n);
    // Counted for quiet takes too, unlike the HUD's notice above.
    player->update_statistic(u8(static_slot()), engine.timing().engine_time(), pickup_statistic, n);
    return carried != nullptr;
}

void medkit::on_item_take(int flag)
{
    if (flag != 0)
        return;
    if (chudmanager* hud = game_hud())
        hud->on_medkit_taken(gtl::weak_ptr<uobject>(parent.get()), ampules_num());
}

bool medkit::can_be_taken(const cplayer* player, int report, int& useless, int force, u32 extra) const
{
    // Cleared first because the tests below may stop before the base class sets it.
    useless = 0;
    return ampules_num() != 0 && player && inventory_item_object::can_be_taken(player, report, useless, force, extra);
}

bool medkit::get_loot(const cplayer* player, float& factor) const
{
    if (!player)
        return false;
    factor = player_loot_medkit(player).factor;
    return true;
}

// ---- the item ----------------------------------------------------------------------------------

void medkit::hud_show()
{
    if (chudmanager* hud = game_hud())
        hud->show_medkit(true, false);
}

void medkit::show_useless_item()
{
    if (chudmanager* hud = game_hud())
        hud->show_medkit(false, true);
}

void medkit::nl_reset()
{
    hud_anim_stop();
    do_state_switch(state_deactivated, 0);
}

void medkit::on_after_hud_item_destroy() { inventory_item_object::inventory_step(parent.get(), eslot::medkit); }

void medkit::on_hud_item_init()
{
    // A new view model knows nothing of the mask, so the spent ampoules are hidden each time one
    // is made.
    chud_item_container::on_hud_item_init();
    // Only a kind's manager hands the view record over, and its view
    // models are medkit_hud_items.
    if (chud_item* view = hud_item(); view && m_view)
        static_cast<medkit_hud_item*>(view)->update_ampules(ampule_mask);
}

// ---- persistence -------------------------------------------------------------------------------

void medkit::load_dynamic(u_archive& in, u16 version)
{
    device::load_dynamic(in, version);
    const u32 count = in.r_u32(0, "ampulas_num");
    if (count > ampoules)
        rlog("! medkit %s: %u ampoules in the level data, cut to %u", name().c_str(), count, ampoules);
    set_ampules(count);
}

void medkit::save_dynamic(u_archive& out)
{
    device::save_dynamic(out);
    // Only the count is saved, so gaps close up on loading: mask 101 is written as 2 and comes
    // back as 011.
    out.w_u32(0, "ampulas_num", "u32", ampules_num());
}

void medkit::load_active(u_archive& in, u16 version)
{
    device::load_active(in, version);
    // The index comes from the device's saved data. no_ampoule is a valid value and passes; any
    // other index past the case is dropped before it can pick a motion or a bit.
    if (used_amp() != no_ampoule && used_amp() >= ampoules) {
        rlog("! medkit %s: injected ampoule %u is past the case, none kept", name().c_str(), used_amp());
        used_amp(no_ampoule);
    }
}
