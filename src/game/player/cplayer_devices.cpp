// The player's devices: the gas mask found in its inventory slot, the torch (a lamp the torch link leads to) with the
// civil modes that scripts push to restrict the torch, the weapons and the
// inventory, the small forwarders to the HUD, and the view and vision
// answers the level and the AI ask of the player.
//
// Threads: the game thread; the civil stack is read and written under the
// player's civil_lock (cplayer.h), which nobody holds while a lamp turns or
// the HUD is told: the HUD's own reads of the stack take the lock too.

#include <cfloat>
#include <algorithm>
#include <cmath>

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/name_tables.h"
#include "game/player/player_settings.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/engine_timing.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/world/lamp.h"
#include "game/throwables/kulemet.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 devices_gasmask_slot = 4;
constexpr u32 devices_nightvision_slot = 5;
constexpr u32 devices_charger_slot = 12;
// AI vision's priority: within 20 m, in the aim cone (cosine 0.5).
constexpr float vision_priority_range_sq = 400.0f;
constexpr float vision_priority_cone = 0.5f;
constexpr u32 devices_weapon_slots[] = {1, 2, 16};

chudmanager* devices_hud()
{
    igame_hud* hud = g_game ? g_game->hud : nullptr;
    return hud ? hud->dcast_chudmanager() : nullptr;
}

bool devices_control(const cplayer& player)
{
    return g_level && g_level->controlled_entity() == &player;
}

inventory_item* devices_slot_item(const cplayer& player, u32 slot)
{
    const inventory* items = player.player_inventory();
    return items ? items->get_item(slot, 1) : nullptr;
}

} // namespace

void cplayer::gasmask_screen_values(bool on)
{
    engine_camera& camera = engine.camera();
    if (on) {
        camera.gasmask_target = engine_camera::min_value_gasmask;
        camera.gasmask_current = engine_camera::min_value_gasmask;
        return;
    }
    camera.gasmask_target = camera.gasmask_smoothed = camera.gasmask_current = 0;
}

namespace {

// The lamp turned and updated at once.
void devices_turn(lamp& torch, bool on)
{
    torch.enable(on);
    torch.update_once();
}

} // namespace

// ---- slots ----

gasmask* cplayer::gasmask_item() const
{
    inventory_item* item = devices_slot_item(*this, devices_gasmask_slot);
    return item ? item->dcast_gasmask() : nullptr;
}

bool cplayer::gasmask_activated() const
{
    const gasmask* mask = gasmask_item();
    return mask && mask->activated_item();
}

nightvision* cplayer::nightvision_item() const
{
    inventory_item* item = devices_slot_item(*this, devices_nightvision_slot);
    return item ? item->dcast_nightvision() : nullptr;
}

bool cplayer::nightvision_activated() const
{
    const nightvision* device = nightvision_item();
    return device && device->activated_item();
}

charger* cplayer::charger_item() const
{
    inventory_item* item = devices_slot_item(*this, devices_charger_slot);
    return item ? item->dcast_charger() : nullptr;
}

bool cplayer::charger_activated() const
{
    const charger* device = charger_item();
    return device && device->activated_item();
}

bool cplayer::charger_is_busy() const
{
    const charger* device = charger_item();
    return device && device->is_item_busy();
}

bool cplayer::charger_is_hidding() const
{
    const charger* device = charger_item();
    return device && device->is_hiding();
}

charger* cplayer::charger_in_hands() const
{
    charger* device = charger_item();
    return device && device->is_item_busy() && !device->is_hiding() ? device : nullptr;
}

const str_shared& cplayer::voice_gasmask() const
{
    return gasmask_activated() ? voice() : str_shared::empty;
}

float cplayer::current_filter_time() const
{
    const gasmask* mask = gasmask_item();
    return mask ? mask->current_filter_time() : 0.0f;
}

// ---- the gas mask ----

void cplayer::vs_gasmask_ss(float time, u32 ms)
{
    if (gasmask* mask = gasmask_item())
        mask->vs_gasmask_ss(time, ms);
}

void cplayer::vs_gasmask_effect(float value)
{
    if (gasmask* mask = gasmask_item())
        mask->vs_gasmask_effect(value);
}

void cplayer::vs_gasmask_change_filters()
{
    if (gasmask* mask = gasmask_item())
        mask->refresh_filters(1);
}

void cplayer::change_gasmask(int keep)
{
    if (gasmask* mask = gasmask_item(); mask && keep == 0)
        mask->do_state_switch(0, 1);
}

void cplayer::switch_gasmask(int on, int force)
{
    if (gasmask_switch_blocked && !force)
        return;
    if (!gasmask_activated())
        return;
    if (on) {
        const inventory* items = player_inventory();
        if (!items || !items->can_use_gasmask(0, 1))
            return;
    }
    gasmask_screen_values(on != 0);
}

void cplayer::on_replace_gasmask(u32 delay_ms, gasmask* mask)
{
    nearest_item = gtl::weak_ptr<uobject>(static_cast<uobject*>(mask));
    engine.timing().queue().add(player_callback<&cplayer::replace_gasmask>(*this),
                                engine.timing().engine_time() + delay_ms);
}

void cplayer::replace_gasmask()
{
    uobject* found = nearest_item.get();
    if (gasmask* mask = found ? found->dcast_gasmask() : nullptr)
        mask->use_begin_replace(this);
}

void cplayer::replace_gasmask_reset()
{
    (void)engine.timing().queue().remove(player_callback<&cplayer::replace_gasmask>(*this));
    nearest_item = {};
}

void cplayer::do_replace_gasmask(gasmask* mask)
{
    if (inventory* items = player_inventory(); items && mask)
        items->take_task(mask);
    nearest_item = {};
}

void cplayer::destroy_gasmask()
{
    if (m_params)
        start_track(m_params->suffocation_track, 0, -1.0f);
}

void cplayer::update_gasmask_effects()
{
    if (gasmask* mask = gasmask_item(); mask && mask->activated_item())
        mask->update_effects();
}

void cplayer::cancel_texture_update()
{
    if (g_game)
        g_game->frame_callbacks.remove(player_callback<&cplayer::do_update_textures>(*this));
}

void cplayer::force_update()
{
    update_gasmask_effects();
    update_nightvision_effects();
}

// The queued overlay-texture update of a frame: the mask's cracked or
// intact glass for where the player is.
void cplayer::do_update_textures()
{
    const gasmask* mask = gasmask_item();
    if (const gasmask::static_params* record = mask ? mask->mask_params() : nullptr)
        record->assign_textures(indoor_mode, mask->health);
}

void cplayer::play_voice(const str_shared& name)
{
    if (!g_sound)
        return;
    voice_sound.stop();
    g_sound->create(voice_sound, name);
    g_sound->play(voice_sound, obj_play_params(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), 0, 0, 0.0f));
}

void cplayer::on_gasmask_dress()
{
    if (devices_control(*this))
        play_voice(::sounds()->gmSndDressed);
}

void cplayer::on_gasmask_remove()
{
    stop_gasmask_sounds();
    if (devices_control(*this))
        play_voice(::sounds()->gmSndRemoved);
}

void cplayer::on_gasmask_take_off()
{
    stop_gasmask_sounds();
    if (devices_control(*this))
        play_voice(::sounds()->gmSndTakenOff);
}

void cplayer::stop_gasmask_sounds()
{
    for (u32 slot = snd_breathe_00; slot <= snd_border_66_33; ++slot)
        sounds[slot].stop();
    if (devices_control(*this) && m_params)
        stop_track(m_params->suffocation_track, -1.0f);
}

void cplayer::force_filter_timer(u32 ms)
{
    items().timer().force_filter_time(ms);
    items().timer_Oska().force_filter_time(ms);
}

void update_gasmask_effect()
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    cplayer* player = controlled ? controlled->dcast_cplayer() : nullptr;
    const gasmask* mask = player ? player->gasmask_item() : nullptr;
    if (mask && (mask->activated_item() || mask->is_hiding()) && g_game) {
        g_game->frame_callbacks.add(player_callback<&cplayer::do_update_textures>(*player));
        return;
    }
    cplayer::gasmask_screen_values(false);
}

// ---- night vision ----

void cplayer::switch_nightvision(bool on)
{
    nightvision* device = nightvision_item();
    const inventory* items = player_inventory();
    // Worn: the hands' state says so, or the device itself when its own
    // action put it on (N goes to the device, and the hands' state hears
    // nothing of it) or its dress ended before the hands' phase moved on.
    if (!device || !items || !(items->is_nightvision() || device->is_activated()))
        return;
    // The dress end and the fade-in's end both switch it on: the scripts
    // hear each change once.
    const bool changed = device->switched() != on;
    device->switch_bit(on);
    device->effect_disabled(on ? 1 : 0);
    if (changed)
        notify_nightvision(on ? 1 : 0);
    nv_civil_torch(on ? 1 : 0);
}

void cplayer::switch2_nightvision()
{
    const inventory* items = player_inventory();
    if (items && items->is_nightvision())
        switch_nightvision(true);
    else
        action_nightvision();
}

void cplayer::update_nightvision_effects()
{
    nightvision* device = nightvision_item();
    if (!device || !device->is_activated() || !device->switched() || !devices_control(*this))
        return;
    device->update_effects();
}

void notify_nightvision_added(uobject* object)
{
    if (!object || !g_level || g_level->controlled_entity() != object)
        return;
    if (cplayer* player = object->dcast_cplayer())
        player->notify_nightvision_added();
}

void notify_pneumo_activated(uobject* object, int kind, int shown)
{
    if (cplayer* player = object ? object->dcast_cplayer() : nullptr)
        player->notify_pneumo(u32(kind), shown != 0);
}

// ---- the torch and the civil modes ----

cplayer::civil_owner cplayer::civil_owner::of(const vs::block* block)
{
    civil_owner owner;
    if (block && !vs::block::serialize(owner.entity, owner.name, owner.graph, owner.index, block))
        owner.address = u64(reinterpret_cast<std::uintptr_t>(block));
    return owner;
}

lamp* cplayer::torch_lamp() const
{
    const entity_link& link = links[torch];
    uobject* object = link.object.get();
    // A link read before its torch loaded (a save's load) names it by id.
    if (!object && link.id != uobject::no_id)
        object = a_find_entity(link.id).get();
    return object ? object->dcast_lamp() : nullptr;
}

bool cplayer::torchlignt_activated() const
{
    const lamp* torch = torch_lamp();
    return torch && torch->enabled();
}

bool cplayer::civil_top(custom_civil_rec& out) const
{
    threading::scoped_lock<threading::spin_lock> guard(civil_lock);
    if (custom_civil.empty())
        return false;
    out = custom_civil.back();
    return true;
}

bool cplayer::torch_allowed_now() const
{
    if (torch_nv_suppressed())
        return false;
    custom_civil_rec top;
    return !civil_top(top) || top.torch_allowed;
}

bool cplayer::torch_available() const
{
    return torch_lamp() && torch_allowed_now();
}

int cplayer::civil_torch() const
{
    if (torch_nv_suppressed())
        return 1;
    custom_civil_rec top;
    return civil_top(top) && !top.torch_allowed ? 1 : 0;
}

void cplayer::switch_torch()
{
    if (!torch_available())
        return;
    devices_turn(*torch_lamp(), !torchlignt_activated());
    notify_torch(torchlignt_activated());
}

// What the torch does when a mode begins or ends, with A the torch allowed
// now, L the lamp lit, R the restore flag and K = A and restore and R:
//   begin, the mode forbids the torch while lit:   out, R set;
//   begin, the mode allows it, unlit, K:           on, R cleared;
//   end, K:                                        on when unlit, R cleared;
//   end, not K, not A and lit:                     out, R set;
//   anything else leaves the torch.
void cplayer::civil_torch(lamp* torch, int on, int torch_allowed, int restore, const vs::block* owner,
                          const char* name)
{
    (void)owner, (void)name;
    if (!torch)
        return;
    const bool allowed = torch_allowed_now();
    const bool lit = torch->enabled();
    const bool relight = allowed && restore && torch_restore;
    if (on) {
        if (!torch_allowed && lit) {
            devices_turn(*torch, false);
            torch_restore = true;
        } else if (torch_allowed && !lit && relight) {
            devices_turn(*torch, true);
            torch_restore = false;
        }
        return;
    }
    if (relight) {
        if (!lit)
            devices_turn(*torch, true);
        torch_restore = false;
    } else if (!allowed && lit) {
        devices_turn(*torch, false);
        torch_restore = true;
    }
}

void cplayer::nv_civil_torch(int on)
{
    lamp* torch = torch_lamp();
    if (!torch)
        return;
    if (on)
        flags2 |= player_flags2::civil_torch;
    else
        flags2 &= u8(~player_flags2::civil_torch);
    civil_torch(torch, on, 0, on, nullptr, "nightvision");
}

void cplayer::set_custom_civil(int on, int torch_allowed, u32 mask, const vs::block* owner, int weapons_allowed)
{
    const civil_owner who = civil_owner::of(owner);
    bool tell = false;
    u32 tell_mask = mask;
    bool tell_no_weapons = false;
    {
        threading::scoped_lock<threading::spin_lock> guard(civil_lock);
        if (on) {
            bool known = false;
            for (const custom_civil_rec& rec : custom_civil)
                known = known || rec.owner == who;
            if (!known) {
                tell = custom_civil.push_back(
                    {who, mask, torch_allowed != 0, weapons_allowed != 0});
                if (!tell)
                    rlog("!G civil mode: the player's civil stack is full");
                tell_no_weapons = weapons_allowed == 0;
            }
        } else if (!custom_civil.empty()) {
            // The newest record goes, whoever pushed it; an empty stack has
            // nothing to pop and leaves the HUD as it is.
            custom_civil.pop_back();
            tell = true;
            if (!custom_civil.empty()) {
                tell_mask = custom_civil.back().inventory_mask;
                tell_no_weapons = !custom_civil.back().weapons_allowed;
            }
        }
    }
    // Told after the lock is released: the HUD's own reads take it.
    if (igame_hud* hud = g_game ? g_game->hud : nullptr; hud && tell)
        hud->allow_inventory(int(tell_mask), tell_no_weapons ? 1 : 0);
}

bool cplayer::civil_inventory_ui() const
{
    custom_civil_rec top;
    return civil_top(top) && top.inventory_mask == 0;
}

// ---- the HUD ----

void cplayer::next_weapon()
{
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->force_next_weapon();
}

void cplayer::prev_weapon()
{
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->force_prev_weapon();
}

void cplayer::next_fastdrop()
{
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->force_next_fastdrop();
}

void cplayer::prev_fastdrop()
{
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->force_prev_fastdrop();
}

void cplayer::on_empty_weapon_fire()
{
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->show_ammo();
}

namespace {

// A listener may leave the list, or take another out, from its call: the
// walk goes over the list as it stood and tells only those still listed,
// each once (a walk by index would tell one twice when an earlier one
// leaves).
template <class F>
void tell_pneumo(const u_vector16<cplayer::pneumo_listener*>& listeners, F tell)
{
    constexpr u32 inline_room = 16;
    u_hvector<cplayer::pneumo_listener*, inline_room> told;
    for (cplayer::pneumo_listener* listener : listeners)
        (void)told.push_back(listener);
    for (cplayer::pneumo_listener* listener : told)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            tell(*listener);
}

} // namespace

void cplayer::notify_pneumo(u32 kind, bool shown)
{
    tell_pneumo(pneumo_listeners, [&](pneumo_listener& listener) {
        if (!shown)
            listener.on_hide_weapon();
        else if (kind != 0)
            listener.railgun_check();
        else
            listener.trigger();
    });
}

void cplayer::notify_railgun()
{
    tell_pneumo(pneumo_listeners, [](pneumo_listener& listener) { listener.check_subj(); });
}

void cplayer::make_fucking_hell(const _vector& point, u32 key)
{
    flame_fire_pos = point;
    flame_fire_pending = true;
    if (::inventory* items = player_inventory())
        items->make_fucking_hell(s32(key));
}

bool cplayer::flamethrower_fire_pos(_vector& point)
{
    if (!flame_fire_pending)
        return false;
    point = flame_fire_pos;
    flame_fire_pending = false;
    return true;
}

void cplayer::on_low_ammo()
{
    if (chudmanager* hud = devices_hud())
        hud->show_ammo();
}

void cplayer::hide_popup_weapons()
{
    if (chudmanager* hud = devices_hud())
        hud->deactivate_popup_weapons();
}

void cplayer::hide_popup_devices()
{
    if (chudmanager* hud = devices_hud())
        hud->deactivate_popup_devices();
}

void cplayer::on_money_changed()
{
    if (chudmanager* hud = devices_hud())
        hud->on_money_changed();
}

void cplayer::on_take_ammo() { notify_ammo_ready(false); }

void cplayer::on_item_activate() { notify_ammo_ready(true); }

void cplayer::on_low_battery()
{
    if (chudmanager* hud = devices_hud())
        hud->on_low_battery();
}

void cplayer::on_gasmask(bool on, bool quiet)
{
    if (on && quiet)
        return;
    if (chudmanager* hud = devices_hud(); hud && devices_control(*this))
        hud->show_gasmask(u8(on ? 4 : 3), false);
}

void cplayer::clear_mask()
{
    if (igame_hud* hud = g_game ? g_game->hud : nullptr)
        hud->stop_all_hud_particles(254, false);
}

void cplayer::vs_unlimited_ammo(int on)
{
    const inventory* items = player_inventory();
    if (!items)
        return;
    for (u32 slot : devices_weapon_slots)
        if (inventory_item* item = items->get_item(slot, 1))
            if (weapon_magazined* gun = item->dcast_weapon_magazined())
                gun->vs_unlimited_ammo(on != 0);
}

bool cplayer::vs_long_idle()
{
    weapon* gun = active_weapon(0);
    return gun && gun->vs_long_idle();
}

bool cplayer::is_LH_idle() const
{
    const weapon* gun = active_weapon(0);
    return gun && gun->is_left_hand();
}

void cplayer::on_fire_money()
{
    const inventory* items = player_inventory();
    inventory_item* held = items ? items->active_item(0, 0, 0) : nullptr;
    weapon_magazined* gun = held ? held->dcast_weapon_magazined() : nullptr;
    if (!gun)
        return;
    const inventory_item* ammo = items->get_item_sdata_key(int(gun->ammo_sdata_key()), 0);
    if (ammo && ammo->is_money())
        if (chudmanager* hud = devices_hud())
            hud->on_fire_money();
}

kulemet* cplayer::station_kulemet(bool strict) const
{
    uobject* holder = parent.get();
    kulemet* gun = holder ? holder->dcast_kulemet() : nullptr;
    return gun && (strict || gun->crosshair) ? gun : nullptr;
}

bool cplayer::need_crosshair() const
{
    uobject* holder = parent.get();
    if (const kulemet* gun = holder ? holder->dcast_kulemet() : nullptr; gun && gun->crosshair)
        return true;
    return human::need_crosshair();
}

// ---- view and vision ----

void cplayer::init_view()
{
    human::init_view();
    if (base_npc_cameras* set = cameras())
        set->cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
}

void cplayer::deinit_view()
{
    gasmask_screen_values(false);
    human::deinit_view();
}

bool cplayer::vision_ghost(u32& max, u32& strict, u32& danger) const
{
    if ((engine.network_mode != 0 && engine.network_mode != 3) || !devices_control(*this) || !m_params)
        return false;
    max = m_params->ghost_max_time;
    strict = m_params->ghost_strict_time;
    danger = m_params->ghost_danger_time;
    return true;
}

bool cplayer::vision_priority(const uobject& object, u32& priority) const
{
    (void)priority;
    if (!object.is_alive())
        return false;
    const _vector centre = object.center(), eye = eye_position();
    const _vector to = {centre.x - eye.x, centre.y - eye.y, centre.z - eye.z, 0};
    const float distance_sq = to.x * to.x + to.y * to.y + to.z * to.z;
    if (distance_sq > vision_priority_range_sq)
        return false;
    // The aim cone around the view (yaw 0 looks along +z, pitch up is
    // negative).
    const float pitch = head.x, yaw = head.y;
    const float cosine_pitch = std::cos(pitch);
    const _vector view = {std::sin(yaw) * cosine_pitch, -std::sin(pitch), std::cos(yaw) * cosine_pitch, 0};
    const float along = to.x * view.x + to.y * view.y + to.z * view.z;
    if (along <= 0 || along * along < vision_priority_cone * vision_priority_cone * distance_sq)
        return false;
    return const_cast<uobject&>(object).dcast_base_npc() != nullptr && is_enemy(&object);
}
