/*
 * Runs the gas mask: its filter time, its wearing states, its record and its saved data. Putting
 * it on loads time from the filter stock, update_state spends it while the mask is worn, and
 * deactivate pours the rest back. When the time runs out, spend asks for a filter change or starts
 * a forced removal, which the bits in flags_active carry through the later updates and animation
 * ends. State changes go mostly through do_state_switch, which remembers the previous state so
 * that on_animation_end can tell which motion has finished. Delayed work goes through the engine's
 * timer queue with callbacks that name the mask as their target.
 */
#include "game/items/gasmask.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/intrusive_ptr.h"
#include "game/hud/chudmanager.h"
#include "game/items/filter.h"
#include "game/player/player_static_params.h"
#include "game/player/ps_actor_flags.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr const char* mask_texture_kind = "texture, str_shared";
constexpr const char* mask_track_kind = "camera_track, str_shared";
// The most filter time a spending step leaves.
constexpr float mask_spend_ceiling = 3000.0f;
// The play flags of the warning: the sound manager's own of this value.
constexpr u32 low_filter_play_flags = 0x1006;
constexpr u32 filter_change_action = 53;
constexpr u32 gasmask_action = 42;
// The debug switch of ps_actor_flags under which no filter time is spent.
constexpr u32 filters_unlimited = 0x80;

str_shared r_mask_texture(u_archive& in, const char* key)
{
    return archive_fields::r_reference(in, 0, key, mask_texture_kind);
}

str_shared r_mask_track(u_archive& in, const char* key)
{
    const str_shared name = archive_fields::r_reference(in, 0, key, mask_track_kind);
    (void)camera_manager::precache_track(name, false);
    return name;
}

// Without a renderer the texture stays unset, so the record can be loaded by a process that draws
// nothing.
void make_mask_texture(urender::texture_ptr& texture, const char* name)
{
    if (g_render)
        urender::create_as_file(texture, name);
}

// The untyped target must be a uobject pointer, just as mask_callback stores it; casting it
// straight to gasmask would be wrong if the two addresses differ. A target that is no mask is
// ignored.
template <void (gasmask::*Method)()>
void call_on_mask(void* target)
{
    if (gasmask* mask = static_cast<uobject*>(target)->dcast_gasmask())
        (mask->*Method)();
}

// Takes part in removal as well as in adding: the queue entry is found again by building the
// callback anew from the same mask and function.
serializable_callback mask_callback(gasmask& mask, void (*call)(void*))
{
    return serializable_callback(static_cast<uobject*>(&mask), serializable_callback::mark_object, call);
}

// Runs during static initialisation for its side effect. The names are the identity of the
// callbacks in the registry, and the second one is appended only if the first succeeded.
const bool s_targets_registered =
    serializable_calltarget_registry_instance().append("gasmask:on_set_off_gasmask", &gasmask::on_set_off_gasmask_cb,
                                                       serializable_callback::kind_object) &&
    serializable_calltarget_registry_instance().append("gasmask:silent_activation_cb", &gasmask::silent_activation_cb,
                                                       serializable_callback::kind_object);

const cplayer::static_params::balance_set_rec* mask_balance_of(const cplayer& player)
{
    const cplayer::static_params* record = player.player_params();
    return record && !record->balance_sets.empty() ? &record->balance_set(player.difficulty_id()) : nullptr;
}

bool mask_is_control_entity(const uobject* object)
{
    return object && g_level && g_level->controlled_entity() == object;
}

// The one clock of this code for queue entries and for take_off_timemark; a mark is meaningful
// only against this time.
u32 mask_queue_time()
{
    return engine.timing().engine_time();
}

} // namespace

// ---- the view model ----------------------------------------------------------------------------

void gasmask_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
{
    device_hud_item::static_params::load(in, model, version);
    camera_track_take_off = r_mask_track(in, "camera_track_take_off");
    snd_take_off = r_sound(in, 0, "snd_take_off");
    camera_gasmask_blink = r_mask_track(in, "camera_gasmask_blink");
}

void gasmask_hud_item::static_params::save(u_archive& out) const
{
    device_hud_item::static_params::save(out);
    out.w_str(0, "camera_track_take_off", mask_track_kind, camera_track_take_off);
    out.w_str(0, "snd_take_off", "sound", snd_take_off.name());
    out.w_str(0, "camera_gasmask_blink", mask_track_kind, camera_gasmask_blink);
}

void gasmask_hud_item::on_load_static_data()
{
    // The params of this class hides the base field of the same name, so base code sees the record
    // only after this copy, which must therefore precede the base call.
    device_hud_item::params = params;
    device_hud_item::on_load_static_data();
}

// Each reaction has its own guard, so a missing camera manager, sound or HUD does not hold back
// the others. The player hears of the removal only while alive.
void gasmask_hud_item::on_take_off(uobject* wearer)
{
    if (params && g_game && g_game->cameras)
        (void)g_game->cameras->play_track(params->camera_track_take_off, true, 1.0f, gtl::weak_ptr<uobject>(), 0, -1.0f);
    uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    if (params && g_sound && !params->snd_take_off.definition.expired()) {
        usound::sound copy = params->snd_take_off;
        g_sound->play(copy, obj_play_params(gtl::weak_ptr<uobject>(control), 0, 0, 0.0f));
    }
    if (chudmanager* hud = game_hud())
        hud->gas_mask_on(false);
    cplayer* player = wearer ? wearer->dcast_cplayer() : nullptr;
    if (player && player->health > 0)
        player->on_gasmask_take_off();
}

// ---- the record --------------------------------------------------------------------------------

void gasmask::static_params::load(u_archive& in, u16 version)
{
    // The base part comes first: the motions below are loaded against hud_model, which is not read
    // here. The order of the reads matches the writes in save, and a new field needs its place in
    // both.
    device::static_params::load(in, version);
    chud_item_container::load_motions(take_off_anim, in.r_str(0, "gasmask_take_off_anim"), hud_model);
    chud_item_container::load_motions(change_filter_anim, in.r_str(0, "gasmask_change_filter_anim"), hud_model);
    after_take_off_time = in.r_fp32(0, "after_take_off_time");
    gasmask_filter_id = in.r_str(0, "gasmask_filter_id");
    gasmask_replace_interval = in.r_u32(0, "gasmask_replace_interval");
    indoor_hud_gasmask = r_mask_texture(in, "indoor_hud_gasmask");
    indoor_hud_gasmask_dist = r_mask_texture(in, "indoor_hud_gasmask_dist");
    outdoor_hud_gasmask = r_mask_texture(in, "outdoor_hud_gasmask");
    outdoor_hud_gasmask_dist = r_mask_texture(in, "outdoor_hud_gasmask_dist");
    event_enable_crash = in.r_str(0, "event_enable_crash");
    event_disable_crash = in.r_str(0, "event_disable_crash");
    mid_usage_time = in.r_fp32(0, "mid_usage_time");
    mid_usage_value = in.r_fp32(0, "mid_usage_value");
    critical_usage_time = in.r_fp32(0, "critical_usage_time");
    critical_usage_value = in.r_fp32(0, "critical_usage_value");
    mp_hit = in.r_fp32(0, "mp_hit");
    mp_hit_apply_speed = in.r_fp32(0, "mp_hit_apply_speed");
    single_hit_apply_speed = in.r_fp32(0, "single_hit_apply_speed");
    particles_bone = in.r_str(0, "particles_bone");
    max_filter_time = in.r_u16(0, "max_filter_time");
    snd_lowfilter = r_sound(in, 0, "snd_lowfilter");
    snd_lowfilter_surv = r_sound(in, 0, "snd_lowfilter_surv");
    // These two textures have fixed names and are not read from the archive, which is why save has
    // no line for them.
    make_mask_texture(hud_gasmask, "$hud_gasmask");
    make_mask_texture(hud_gasmask_dist, "$hud_gasmask_dist");
    // Still reads from the archive, so it must stay behind the last sound, where save writes the
    // same sets. The two calls after it take no archive.
    load_health_sets(in);
    make_surfaces();
    check_curve();
}

void gasmask::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_str(0, "gasmask_take_off_anim", "stringz", take_off_anim.name);
    out.w_str(0, "gasmask_change_filter_anim", "stringz", change_filter_anim.name);
    out.w_fp32(0, "after_take_off_time", "fp32", after_take_off_time);
    out.w_str(0, "gasmask_filter_id", "stringz", gasmask_filter_id);
    out.w_u32(0, "gasmask_replace_interval", "u32", gasmask_replace_interval);
    out.w_str(0, "indoor_hud_gasmask", mask_texture_kind, indoor_hud_gasmask);
    out.w_str(0, "indoor_hud_gasmask_dist", mask_texture_kind, indoor_hud_gasmask_dist);
    out.w_str(0, "outdoor_hud_gasmask", mask_texture_kind, outdoor_hud_gasmask);
    out.w_str(0, "outdoor_hud_gasmask_dist", mask_texture_kind, outdoor_hud_gasmask_dist);
    out.w_str(0, "event_enable_crash", "stringz", event_enable_crash);
    out.w_str(0, "event_disable_crash", "stringz", event_disable_crash);
    out.w_fp32(0, "mid_usage_time", "fp32", mid_usage_time);
    out.w_fp32(0, "mid_usage_value", "fp32", mid_usage_value);
    out.w_fp32(0, "critical_usage_time", "fp32", critical_usage_time);
    out.w_fp32(0, "critical_usage_value", "fp32", critical_usage_value);
    out.w_fp32(0, "mp_hit", "fp32", mp_hit);
    out.w_fp32(0, "mp_hit_apply_speed", "fp32", mp_hit_apply_speed);
    out.w_fp32(0, "single_hit_apply_speed", "fp32", single_hit_apply_speed);
    out.w_str(0, "particles_bone", "stringz", particles_bone);
    out.w_u16(0, "max_filter_time", "u16", max_filter_time);
    out.w_str(0, "snd_lowfilter", "sound", snd_lowfilter.name());
    out.w_str(0, "snd_lowfilter_surv", "sound", snd_lowfilter_surv.name());
    save_health_sets(out);
}

// ---- filter time -------------------------------------------------------------------------------

cplayer* gasmask::wearer_player() const
{
    uobject* wearer = parent.get();
    return wearer ? wearer->dcast_cplayer() : nullptr;
}

human* gasmask::wearer_human() const
{
    uobject* wearer = parent.get();
    return wearer ? wearer->dcast_human() : nullptr;
}

float gasmask::max_filter_time() const
{
    const cplayer* player = wearer_player();
    // An override of 0 or more wins, so 0 really means a mask that can hold nothing; a negative
    // value means no override. Without an override or a record the limit is 0.
    if (player && player->vs_max_filter_time >= 0)
        return float(player->vs_max_filter_time);
    const static_params* record = mask_params();
    return record ? float(record->max_filter_time) : 0.0f;
}

::inventory* gasmask::wearer_inventory() const
{
    // The inventory that holds the mask has precedence. The player's own is the fallback for a
    // mask that has a player as parent but is held by no inventory yet.
    if (::inventory* items = holding_inventory())
        return items;
    const cplayer* player = wearer_player();
    return player ? player->player_inventory() : nullptr;
}

filter* gasmask::current_filter() const
{
    return filter_stock(wearer_inventory());
}

// Reports 0 when there is no stock item, even if the mask itself still holds time.
float gasmask::current_filter_time() const
{
    return current_filter() ? current_time : 0.0f;
}

// Compares only the fill of the mask with its limit, with a small tolerance for float error. It
// does not ask whether the stock has any seconds to give.
bool gasmask::can_refresh_filters() const
{
    return current_filter() && std::fabs(current_time - max_filter_time()) >= 0.00001f;
}

float gasmask::filter_fraction() const
{
    // An unloaded mask (total 0) breathes as an empty one.
    if (!(total_time > 0))
        return 0.0f;
    // Measured against the fill at the last loading, not against the limit: a mask loaded with 120
    // s that has 60 s left gives 0.5, even if it could hold 300 s.
    const float f = current_time / total_time;
    return std::isfinite(f) ? f : 0.0f;
}

// Moves time from the stock into the mask. The result tells only whether there is a stock item: 1
// can come back with nothing moved. A nonzero force tops up a mask that still holds time;
// otherwise only a practically empty one is filled.
int gasmask::refresh_filters(int force)
{
    filter* stock = current_filter();
    if (!stock)
        return 0;
    const float t = current_time;
    const float capacity = float(stock->slot_max_num());
    // The unforced call on a mask with time left adds nothing. It only keeps mask and stock
    // together within the stock's capacity: 100 s in the mask and 250 s in stock with a capacity
    // of 300 s cut the stock to 200 s.
    if (force == 0 && t >= 0.001f) {
        if (t + stock->time > capacity)
            stock->time -= t + stock->time - capacity;
        return 1;
    }
    const float room = max_filter_time() - t;
    // With a limit of 300 s, 20 s in the mask and 100 s in stock, the room is 280 s and all 100 s
    // move, giving 120 s. A mask already above its limit has negative room, and the outer bound
    // turns that into taking nothing.
    const float take = std::fmax(0.0f, std::fmin(room, stock->time));
    stock->time -= take;
    // Both times get the same value, so filter_fraction starts again at 1 after a loading.
    total_time = current_time = t + take;
    apply_pp();
    return 1;
}

void gasmask::on_refresh_filter()
{
    if (current_state() == 9)
        do_state_switch(state_activated, 1);
}

// Sets how fast filter time is spent: x is the present multiplier, y its target and z the change
// per second. A time of 2000 ms gives z = 0.5, so going from 1 to 3 takes 4 s. A time of 0 gets a
// huge z in place of a division by zero, and the target is reached almost at once.
void gasmask::vs_gasmask_ss(float multiplier, u32 time)
{
    active_vec.y = multiplier;
    active_vec.z = float(time) > 0.001f ? 1000.0f / float(time) : 999999.94f;
}

void gasmask::update_effects()
{
    if (!activated_item())
        return;
    (void)refresh_filters(0);
    switch_on_effect();
}

// ---- the update --------------------------------------------------------------------------------

void gasmask::update_state(u32 dt)
{
    device::update_state(dt);
    apply_pp();
    cplayer* player = wearer_player();
    const bool worn = current_state() == state_activated;
    // The flag is set before the action is sent, so later updates do not ask for the same removal
    // again. It also tells on_animation_end to drop the mask when the motion is over.
    if (worn && !is_alive() && !(flags_active & broken_removal) && player) {
        const auto* balance = mask_balance_of(*player);
        if (balance && balance->gasmask_remove_on_death) {
            flags_active |= broken_removal;
            player->action_gasmask();
            return;
        }
    }
    // Once a forced removal has begun there is nothing left to spend or decide, and going on could
    // start it a second time.
    if (!worn || (flags_active & take_off_started))
        return;
    // A removal put off by spend because the inventory was busy is tried again on each update
    // until the inventory is free.
    if (take_off_pending) {
        ::inventory* items = wearer_inventory();
        if (items && items->busy(1, 0))
            return;
        take_off_block(player);
        take_off_pending = false;
        return;
    }
    // Time stands still under the debug switch, after a removal was sent, without a player or with
    // the player's spending turned off, and during a filter change.
    if ((ps_actor_flags & filters_unlimited) || (flags_active & take_off_sent) || !player || !player->spend_filters ||
        filter_change_pending)
        return;
    spend(dt, *player);
}

// dt is in milliseconds and the times are in seconds: 50 ms at multiplier 1 cost 0.05 s. The
// caller has already checked that the mask is worn and that spending is allowed.
void gasmask::spend(u32 dt, cplayer& player)
{
    const float s = float(dt) / 1000.0f;
    _vec3<float>& v = active_vec;
    const float d = v.y - v.x;
    // Close enough to the target counts as arrived; x and y are made equal and the change stops.
    if (std::fabs(d) < 1e-7f) {
        v.y = v.x;
        v.z = 0;
    } else {
        const float step = std::copysign(v.z * s, d > 0 ? 1.0f : -1.0f);
        // The last step lands on the target instead of passing it, or the multiplier would swing
        // around it. With x = 1, y = 2, z = 0.5 and 100 ms, the step is 0.05 and x becomes 1.05.
        v.x = std::fabs(d) < std::fabs(step) ? v.y : v.x + step;
    }
    // Taken before the spending, so the player gets the fraction from both before and after this
    // step.
    const float f0 = filter_fraction();
    const float spent = s * v.x;
    player.notify_filter_spend(spent);
    current_time = std::fmin(current_time - spent, mask_spend_ceiling);
    // In a network game the floor of 0.001 s lies above the threshold of the next test, so the
    // mask does not run out there. Otherwise the time stops at 0.
    current_time = std::fmax(current_time, engine.network_mode != 0 ? 0.001f : 0.0f);
    if (std::fabs(current_time) < 1e-7f && player.health > 0) {
        const filter* stock = current_filter();
        // Spare time in stock leads to a filter change, and only if the balance set allows it;
        // without that the mask stays on, empty. With no spare time the mask comes off, at once or
        // when the inventory is free.
        if (stock && stock->time >= 1e-7f) {
            const auto* balance = mask_balance_of(player);
            // The filter change of the player's inventory (action 53).
            ::inventory* items = wearer_inventory();
            if (balance && balance->change_filter_on_end && items)
                (void)items->action(filter_change_action, 1);
        } else if (::inventory* items = wearer_inventory(); items && items->busy(1, 0)) {
            take_off_pending = true;
        } else {
            take_off_block(&player);
        }
    }
    const float f1 = filter_fraction();
    warn_low_filter();
    chudmanager* hud = game_hud();
    // The effects of the falling fraction are meant for the entity under control, while it is
    // alive and its HUD is not disabled.
    if (mask_is_control_entity(&player) && (!hud || hud->hud_disabled() == 0) && player.health > 0)
        player.on_gasmask_update_state(f0, f1);
}

// Warns once for each fall below the critical time. With a critical time of 30 s, the warning
// comes at 29.9 s and is armed again only above 30 s; at exactly 30 s nothing changes. It counts
// as given even when no sound could be played.
void gasmask::warn_low_filter()
{
    const static_params* record = mask_params();
    if (!record)
        return;
    if (current_time < record->critical_usage_time && !low_filter_warned) {
        usound::sound warning = net_core::net_survival_mode() ? record->snd_lowfilter_surv : record->snd_lowfilter;
        if (g_sound && !warning.definition.expired()) {
            usound::play_params how;
            how.flags = low_filter_play_flags;
            g_sound->play(warning, how);
        }
        low_filter_warned = true;
    } else if (current_time > record->critical_usage_time) {
        low_filter_warned = false;
    }
}

void gasmask::take_off_block(cplayer* player)
{
    // Set before the player's action, because view_take_off shows the removal only with this bit.
    // The bit stays until the mask reaches its deactivated state through do_state_switch.
    flags_active |= take_off_started;
    const static_params* record = mask_params();
    // The spent mask gets the record's small remainder as its new fill, and deactivate adds what
    // the mask holds to the stock.
    total_time = current_time = record ? record->after_take_off_time : 0.0f;
    if (player)
        player->action_gasmask();
    // Keeps update_state from spending until the removal motion has ended, where on_animation_end
    // clears it.
    flags_active |= take_off_sent;
}

// ---- wearing and taking off --------------------------------------------------------------------

void gasmask::hud_gas_mask_on(bool on) const
{
    if (chudmanager* hud = game_hud())
        hud->gas_mask_on(on);
}

// The unforced loading fills an empty mask from the stock and leaves a partly used one as it is. A
// mark left by an interrupted filter change is cleared, since with it the mask would spend
// nothing.
bool gasmask::activate()
{
    (void)refresh_filters(0);
    filter_change_pending = false;
    return device::activate();
}

bool gasmask::activate_silent()
{
    (void)refresh_filters(0);
    switch_on_effect();
    return device::activate_silent();
}

void gasmask::view_take_off()
{
    // Only a removal forced by spent filters has this view; an ordinary one does not set the bit.
    // The cast relies on the mask's view models being gasmask_hud_item.
    if (flags_active & take_off_started)
        if (device_hud_item* view = device_hud())
            static_cast<gasmask_hud_item*>(view)->on_take_off(parent.get());
}

void gasmask::deactivate()
{
    if (deactivated_state())
        return;
    clear_effect();
    device::deactivate();
    view_take_off();
    // The unspent time goes back, cut to the capacity: 120 s from the mask and 250 s in stock with
    // a capacity of 300 s leave 300 s. Without a stock item the rest is lost.
    if (filter* stock = current_filter()) {
        const cplayer* owner = wearer_player();
        const float cap = owner && owner->vs_slot_max_num != 0xFFFF ? float(owner->vs_slot_max_num)
                                                                     : float(stock->slot_max_num());
        stock->time = std::fmax(0.0f, std::fmin(current_time + stock->time, cap));
    }
    // Must follow the return above, which reads current_time. Clearing it keeps the same seconds
    // from existing in both mask and stock.
    current_time = total_time = 0;
}

bool gasmask::deactivate_silent()
{
    // A mask that is already off counts as success. This path does not pour the mask's time into
    // the stock, unlike deactivate.
    if (deactivated_state())
        return true;
    clear_effect();
    return device::deactivate_silent();
}

bool gasmask::net_activate()
{
    (void)refresh_filters(0);
    // Puts the mask straight into its worn state, with no dress motion to wait for, and then gives
    // the dress reaction by hand.
    on_active(1);
    on_dress(0);
    return device::net_activate();
}

void gasmask::net_deactivate()
{
    if (deactivated_state())
        return;
    clear_effect_of_control();
    device::net_deactivate();
    view_take_off();
    on_remove();
    // Calls the base switch directly, past the override in this class, so last_state is not
    // touched. The override's notices do not run either, hence the clearing of the effect above
    // and the two notices to the wearer below.
    device::do_state_switch(state_deactivated, 1);
    if (human* wearer = wearer_human()) {
        wearer->notify_gasmask_begin(0);
        wearer->notify_gasmask(0);
    }
}

// Puts the work off to the next tick of the queue's clock. Any earlier entry is removed first, so
// repeated calls leave one activation waiting, not several.
void gasmask::silent_activation()
{
    timer_queue& queue = engine.timing().queue();
    const serializable_callback call = mask_callback(*this, &silent_activation_cb);
    (void)queue.remove(call);
    queue.add(call, mask_queue_time() + 1);
}

void gasmask::finish_silent_activation()
{
    cplayer* player = wearer_player();
    // The player's timer gets milliseconds made from rounded whole seconds: 59.6 s become 60 and
    // then 60000. A negative time counts as 0.
    if (player)
        player->force_filter_timer(u32(std::fmax(0.0f, current_time + 0.5f)) * 1000);
    hud_gas_mask_on(true);
    do_state_switch(state_activated, 0);
    inventory_item_object::inventory_step(parent.get(), eslot::gasmask, 0, 0, 0, 1);
    if (player)
        player->notify_gasmask(1);
}

void gasmask::on_set_off_gasmask()
{
    // Acts only once the clock has passed the mark: with a mark of 5000 nothing happens at 5000,
    // and 5001 takes the mask off. The mark is then cleared, so a repeated call does nothing.
    if (take_off_timemark == no_mark || take_off_timemark >= mask_queue_time())
        return;
    (void)action(gasmask_action, 2, 0);
    take_off_timemark = no_mark;
}

void gasmask::on_set_off_gasmask_cb(void* target)
{
    call_on_mask<&gasmask::on_set_off_gasmask>(target);
}

void gasmask::silent_activation_cb(void* target)
{
    call_on_mask<&gasmask::finish_silent_activation>(target);
}

void gasmask::do_state_switch(u8 state, int flag)
{
    // Must be read before the base switches, or it would hold the new state. on_animation_end uses
    // it to tell the end of a removal from the end of a dressing.
    last_state = current_state();
    device::do_state_switch(state, flag);
    human* wearer = wearer_human();
    if (wearer_player() && (state == state_removing || state == state_dressing))
        log_wearing(state == state_dressing);
    if (state == state_removing && wearer)
        wearer->notify_gasmask_begin(0);
    else if (state == state_dressing && wearer)
        wearer->notify_gasmask_begin(1);
    else if (state == state_deactivated) {
        // The forced removal is over, so the next wearing can spend time and be forced off again.
        flags_active &= ~take_off_started;
        clear_effect_of_control();
    }
}

// A person at the window (and its checks) learns from the log that the key
// put the mask on or took it off, and with how much filter time.
void gasmask::log_wearing(bool on) const
{
    const filter* stock = current_filter();
    const double left = stock ? double(stock->time) : 0.0;
    if (on)
        rlog("gasmask %s: put on with %g s, %g s left in the stock", name().c_str(), double(current_time), left);
    else
        rlog("gasmask %s: taken off with %g s, %g s in the stock", name().c_str(), double(current_time), left);
}

void gasmask::on_active(int full)
{
    if (human* wearer = wearer_human())
        wearer->notify_gasmask(1);
    // With full set the base switch is used and last_state stays as it was; otherwise the override
    // runs and records it. A mask already in the activated state is not switched again, but the
    // HUD and the effects are still refreshed.
    if (current_state() != state_activated) {
        if (full)
            device::do_state_switch(state_activated, 1);
        else
            do_state_switch(state_activated, 1);
    }
    if (hud_item())
        hud_gas_mask_on(true);
    apply_pp();
    switch_on_effect();
}

void gasmask::on_animation_end(const str_shared& name, s32 tag)
{
    // The base comes first and may change the state, so the tests below see the state it leaves.
    device::on_animation_end(name, tag);
    if (current_state() == 9 || current_state() == 8) {
        // Remembered before the switch, because current_state gives the activated state
        // afterwards. Both motions return to wearing, but only this one starts the idle animation
        // again.
        const bool idle = current_state() == 8;
        do_state_switch(state_activated, 1);
        if (idle)
            play_anim_idle(false);
    }
    human* wearer = wearer_human();
    // The removal motion has finished: the wearer is told that the mask is off, and spending is no
    // longer blocked by the sent bit.
    if (last_state == state_removing && wearer) {
        wearer->notify_gasmask(0);
        flags_active &= ~take_off_sent;
        // A removal begun by update_state because is_alive was false ends with the mask leaving
        // the inventory. Without an inventory the drop is left out, and the state and flags are
        // settled all the same.
        if (flags_active & broken_removal) {
            if (::inventory* items = wearer_inventory())
                items->drop_task(this, gtl::weak_ptr<uobject>(), false);
            do_state_switch(state_deactivated, 1);
            flags_active &= ~broken_removal;
            flags_active ^= broken_dropped;
        }
    }
    if (last_state == state_dressing)
        on_active(0);
}

void gasmask::on_dress(int by_event)
{
    device::on_dress(by_event);
    if (cplayer* player = wearer_player(); player && player->health > 0)
        player->on_gasmask_dress();
}

void gasmask::on_remove()
{
    device::on_remove();
    // The player's reaction needs a living player, but the HUD overlay is switched off in any
    // case, so it does not stay on after a death.
    if (cplayer* player = wearer_player(); player && player->health > 0)
        player->on_gasmask_remove();
    hud_gas_mask_on(false);
}

bool gasmask::is_hidden() const
{
    // Worn and put away masks are both hidden from the hand view; the states in between, such as
    // dressing and removing, show it.
    return deactivated_state() || current_state() == state_activated;
}

void gasmask::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    // Every view model a mask kind's manager lends is a gasmask_hud_item.
    if (auto* view = static_cast<device_hud_item*>(hud_item())) {
        // The view model can appear when a motion is already under way, so it is told which one to
        // play; in any other state it gets no call.
        if (current_state() == state_dressing)
            view->on_dress();
        else if (current_state() == state_removing)
            view->on_remove();
    }
    update_hud_crash_bones();
}

void gasmask::on_after_hud_item_destroy()
{
    inventory_item_object::inventory_step(parent.get(), eslot::gasmask, 0, 1, 1);
}

void gasmask::inventory_hud_destroy()
{
    // When the view goes in the middle of a motion, the mask jumps to the state that motion leads
    // to, so it is not left dressing or removing.
    if (current_state() == state_dressing)
        do_state_switch(state_activated, 1);
    else if (current_state() == state_removing)
        do_state_switch(state_deactivated, 1);
}

// ---- persistence -------------------------------------------------------------------------------

void gasmask::clamp_times(const char* where)
{
    const float cap = max_filter_time();
    // The total is bounded first because the current time is then bounded by it: 350 s of 400 s
    // with a limit of 300 s become 300 of 300. Infinite and not-a-number values become 0.
    const float total = std::isfinite(total_time) ? std::fmin(std::fmax(total_time, 0.0f), cap) : 0.0f;
    const float current = std::isfinite(current_time) ? std::fmin(std::fmax(current_time, 0.0f), total) : 0.0f;
    // Logged before the fields are overwritten, so the line shows the bad values as they were
    // read.
    if (total != total_time || current != current_time)
        rlog("! gasmask %s: filter time %g of %g out of [0, %g] in its %s data, clamped", name().c_str(),
             double(current_time), double(total_time), double(cap), where);
    total_time = total;
    current_time = current;
}

// Queued callbacks point at this mask, so both kinds are taken out of the queue; one left behind
// would fire for an unloaded object.
void gasmask::unload_dynamic()
{
    device::unload_dynamic();
    timer_queue& queue = engine.timing().queue();
    (void)queue.remove(mask_callback(*this, &on_set_off_gasmask_cb));
    (void)queue.remove(mask_callback(*this, &silent_activation_cb));
}

void gasmask::load_dynamic(u_archive& in, u16 version)
{
    // Run-time state from an earlier life of the object is reset before the base loads, so no
    // half-finished removal or old mark carries over.
    take_off_timemark = no_mark;
    flags_active &= ~(take_off_started | take_off_sent | broken_removal | broken_dropped);
    net_use_active = false;
    last_hit_time = 0;
    device::load_dynamic(in, version);
    current_time = in.r_fp32(0, "current_time");
    total_time = in.r_fp32(0, "total_time");
    hit_force = in.r_fp32(0, "hit_force");
    vs_effect = in.r_fp32(0, "vs_effect");
    current_filter_id = in.r_u16(0, "current_filter");
    update_bone_visibility();
    // Multiplier and target are both 1 and the change is 0, so a freshly loaded mask spends one
    // second for each second worn.
    active_vec = {1, 1, 0};
    // Needs both times already read, since it bounds one by the other.
    clamp_times("level");
    low_filter_warned = false;
}

void gasmask::save_dynamic(u_archive& out)
{
    device::save_dynamic(out);
    out.w_fp32(0, "current_time", "fp32", current_time);
    out.w_fp32(0, "total_time", "fp32", total_time);
    out.w_fp32(0, "hit_force", "fp32", hit_force);
    out.w_fp32(0, "vs_effect", "fp32", vs_effect);
    out.w_u16(0, "current_filter", "u16", current_filter_id);
}

void gasmask::load_active(u_archive& in, u16 version)
{
    device::load_active(in, version);
    current_time = in.r_fp32(0, "current_time");
    total_time = in.r_fp32(0, "total_time");
    last_state = in.r_u32(0, "LAST_STATE");
    const u32 mark = in.r_u32(0, "_take_off_timemark");
    // The archive holds the time left, not a clock value, because the clock may stand elsewhere
    // after a load: 2000 ms left, read at time 500, give a mark of 2500. The no_mark value passes
    // through unchanged.
    take_off_timemark = mark == no_mark ? no_mark : mask_queue_time() + mark;
    clamp_times("saved");
    update_bone_visibility();
}

void gasmask::save_active(u_archive& out)
{
    device::save_active(out);
    out.w_fp32(0, "current_time", "fp32", current_time);
    out.w_fp32(0, "total_time", "fp32", total_time);
    out.w_u32(0, "LAST_STATE", "u32", last_state);
    const u32 now = mask_queue_time();
    // A mark of 12000 at time 10000 is written as 2000. One already passed is written as 0, since
    // the unsigned subtraction would wrap to a huge delay.
    const u32 mark = take_off_timemark == no_mark ? no_mark : (take_off_timemark > now ? take_off_timemark - now : 0);
    out.w_u32(0, "_take_off_timemark", "u32", mark);
}

void gasmask::on_after_child(const object_ref& new_parent, const parent_context& context)
{
    // The base goes first so that the new parent is in place: the loading below finds the stock
    // through the holder. Only a mask that arrives already worn needs it.
    device::on_after_child(new_parent, context);
    if (current_state() == state_activated) {
        (void)refresh_filters(0);
        apply_pp();
    }
}

void gasmask::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    // The effect is cleared only if the mask leaves the entity whose view is shown; a mask lost by
    // somebody else must not change that picture.
    if (g_level && old_parent.get() && g_level->viewed_entity() == old_parent.get())
        clear_effect();
    device::on_before_independent(old_parent, context);
}
