/*
 * Keeps spare filter time as one number of seconds and moves it between found filters, the carried
 * stock and the worn gas mask. For a pick-up, can_be_taken tests the room, use_begin settles how
 * many seconds the item brings, and before_item_take pours them into the stock or lets the item
 * become it. A filter change begins in activate, which marks the worn mask, and ends in
 * on_animation_end or left_hand_end, where the mask draws from the stock. The mask writes the
 * stock's time directly, so the amount here can change without a call to this class.
 */
#include "game/items/filter.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Every pick-up brings at least this much, and needs this much room.
constexpr float least_pick_up = 60.0f;
// The statistics kind of a filter taken.
constexpr u8 filter_statistic = 5;

// The difficulty's "filter" factor of the player's balance set; 1 without
// one.
float filter_factor(const cplayer& player)
{
    const cplayer::static_params* record = player.player_params();
    if (!record || record->balance_sets.empty())
        return 1.0f;
    return cplayer::balance(record->balance_set(player.difficulty_id()).filter);
}

::inventory* inventory_of_body(uobject* body)
{
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

// The body's filter stock other than `incoming` (which is held already
// while it is taken).
filter* stock_besides(uobject* body, const filter* incoming)
{
    const ::inventory* items = inventory_of_body(body);
    if (!items)
        return nullptr;
    // The usual slot is tried first. While the incoming filter itself sits there, the wider search
    // looks for another held filter meant for the same slot, so an item is not poured into itself.
    if (filter* first = filter_stock(items); first && first != incoming)
        return first;
    inventory_item* found = items->find_held(false, [incoming](inventory_item& item, uobject& object) {
        return &object != incoming && item.item_slot() == eslot::filter && object.dcast_filter();
    });
    return found ? found->item_object()->dcast_filter() : nullptr;
}

// The test subtracts instead of adding, so it cannot wrap itself: with b = 10, any a above
// 4294967285 gives the largest u32 instead of a small wrapped number.
u32 saturated_sum(u32 a, u32 b)
{
    return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b;
}

} // namespace

void filter::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    spent_threshold = in.r_fp32(0, "spent_threshold");
}

void filter::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_fp32(0, "spent_threshold", "fp32", spent_threshold);
}

u32 filter::units() const
{
    const float whole = time + 0.5f;
    // Written as a negation so that a not-a-number time also ends here, since each comparison with
    // it is false. A time of 0.4 gives 0.9 and so 0 units; 59.6 gives 60.1 and so 60.
    if (!(whole >= 1.0f))
        return 0;
    // Converting a float beyond the u32 range is undefined in C++, so the largest value is
    // returned before the cast is reached.
    return whole >= 4294967295.0f ? 0xFFFFFFFFu : u32(whole);
}

u32 filter::slot_max_num() const
{
    const uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    const cplayer* player = control ? const_cast<uobject*>(control)->dcast_cplayer() : nullptr;
    // 0xFFFF in the player's field means that no override is set; any other value, 0 included,
    // replaces the record's capacity.
    if (player && player->vs_slot_max_num != 0xFFFF)
        return player->vs_slot_max_num;
    return device::slot_max_num();
}

void filter::load_dynamic(u_archive& in, u16 version)
{
    device::load_dynamic(in, version);
    time = in.r_fp32(0, "timer");
    // The negated test catches a not-a-number value as well as a negative one, either of which
    // would spoil the sums made with the stock later.
    if (!(time >= 0)) {
        rlog("! filter %s: stock time %g is not a positive number, 0 taken", name().c_str(), double(time));
        time = 0;
    }
    if (g_level)
        ++g_level->filters_loaded;
}

void filter::save_dynamic(u_archive& out)
{
    device::save_dynamic(out);
    out.w_fp32(0, "timer", "fp32", time);
}

filter* filter_stock(const ::inventory* items)
{
    inventory_item* item = items ? items->get_item(8, 0) : nullptr;
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_filter() : nullptr;
}

// ---- taking filters ----------------------------------------------------------------------------

float filter::pick_up_limit(const cplayer& player) const
{
    // Asks the player who is taking the filter, while slot_max_num asks the controlled entity. The
    // two can differ when another player does the taking.
    return player.vs_slot_max_num != 0xFFFF ? float(player.vs_slot_max_num) : float(slot_max_num());
}

bool filter::can_be_taken(const cplayer* player, int code, int& out, int force, u32 extra) const
{
    out = 0;
    // The base rules get a scratch variable for their out value, so the caller sees 0 in out
    // whatever they write there.
    int useless = 0;
    if (!device::can_be_taken(player, code, useless, force, extra) || !player)
        return false;
    const ::inventory* items = player->player_inventory();
    const float total = items ? float(items->filters_time()) : 0.0f;
    // With a limit of 300 s, a player carrying 240 s may still take a filter, as exactly 60 s of
    // room are left; at 241 s it is refused.
    return pick_up_limit(*player) - least_pick_up >= total;
}

void filter::use_begin(const object_ref& user)
{
    uobject* body = user.get();
    const cplayer* player = body ? body->dcast_cplayer() : nullptr;
    // A user that is no player leaves the time unscaled and does not reach the base use either.
    if (!player)
        return;
    const ::inventory* items = player->player_inventory();
    const float total = items ? float(items->filters_time()) : 0.0f;
    // Scaling and the 60 s minimum come before the cut to the room, so the room wins. An 80 s
    // filter with factor 2 brings 160 s; under a limit of 300 s with 200 s carried, 100 s remain.
    const float brought = std::fmax(filter_factor(*player) * time, least_pick_up);
    time = std::fmax(0.0f, std::fmin(brought, pick_up_limit(*player) - total));
    device::use_begin(user);
}

bool filter::get_loot(const cplayer* player, float& factor) const
{
    if (!player)
        return false;
    factor = filter_factor(*player);
    return true;
}

bool filter::before_item_take(uobject* taker, bool, bool, take_info limit, bool quiet)
{
    // Works in whole seconds: units rounds this item's time, and the caller's limit caps it.
    const u32 n = std::min(units(), limit.amount);
    // A stock found also proves that taker is not null, since the search gives null for a null
    // body; the later use of taker relies on that.
    if (filter* stock = stock_besides(taker, this)) {
        stock->units(saturated_sum(stock->units(), n));
        on_filter_taken(taker, 0, n, quiet);
        // The statistic counts whole minutes of this item's own time, so it must be recorded
        // before the time is cleared: 150 s count as 2.
        if (cplayer* body = taker->dcast_cplayer())
            body->update_statistic(u8(item_slot()), engine.timing().engine_time(), filter_statistic,
                                   u32(std::fmax(0.0f, time) / 60.0f));
        // Poured in whole: the emptied item goes.
        time = 0;
        return true;
    }
    // No other stock exists, so this item stays as the stock, holding just the seconds accepted.
    units(n);
    on_filter_taken(taker, n, n, quiet);
    return false;
}

void filter::on_filter_taken(uobject* taker, u32, u32 taken, bool quiet) const
{
    if (quiet)
        return;
    if (chudmanager* hud = game_hud())
        hud->on_filter_taken(gtl::weak_ptr<uobject>(taker), taken, false);
}

void filter::show_useless_item()
{
    if (chudmanager* hud = game_hud())
        hud->show_gasmask(2, true);
}

// ---- the filter change -------------------------------------------------------------------------

gasmask* filter::worn_mask() const
{
    // The holding inventory, else the holder player's (a stock loaded with
    // the level is its player's child before any inventory held it).
    const ::inventory* items = holding_inventory() ? holding_inventory() : inventory_of_body(parent.get());
    inventory_item* item = items ? items->get_item(eslot::gasmask, 0) : nullptr;
    gasmask* mask = item ? item->dcast_gasmask() : nullptr;
    // A mask that is carried but not in its activated state does not count as worn, so a filter
    // change leaves it alone.
    return mask && mask->activated_state() ? mask : nullptr;
}

bool filter::activate()
{
    // The mark goes on before the motion starts, so the mask spends nothing from the first moment
    // of the change.
    if (gasmask* mask = worn_mask())
        mask->filter_change_pending = true;
    return device::activate();
}

void filter::change_done()
{
    do_state_switch(state_activated, 1);
    inventory_item_object::inventory_step(parent.get(), eslot::filter);
}

void filter::on_animation_end(const str_shared& name, s32 tag)
{
    // The activated flag is dropped for whichever motion ended. Left set, it would make
    // restore_worn start the stock item again after a load.
    activated_flag_to(false);
    if (current_state() != state_dressing) {
        device::on_animation_end(name, tag);
        return;
    }
    if (gasmask* mask = worn_mask()) {
        // Kept only for the log: the reload overwrites the mask's time, and the difference tells
        // how much came from the stock.
        const float before = mask->current_time;
        (void)mask->refresh_filters(1);
        mask->filter_change_pending = false;
        rlog("filter %s: the gas mask took %g s, %g s in it, %g s left in the stock", this->name().c_str(),
             double(mask->current_time - before), double(mask->current_time), double(time));
    }
    change_done();
}

void filter::left_hand_end()
{
    activated_flag_to(false);
    // The reload is forced, because an unforced one adds nothing to a mask that still holds time.
    if (gasmask* mask = worn_mask())
        (void)mask->refresh_filters(1);
    change_done();
}

bool filter::is_hidden() const
{
    return deactivated_state() || current_state() == state_removing || current_state() == state_activated;
}
