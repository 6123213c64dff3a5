// The player's devices: the gas mask found in its inventory slot, the torch (a lamp the torch link leads to) with the
// civil modes that scripts push to restrict the torch, the weapons and the
// inventory, the small forwarders to the HUD, and the view and vision
// answers the level and the AI ask of the player.
//
// Threads: the game thread; the civil stack is read and written under the
// player's civil_lock (cplayer.h), which nobody holds while a lamp turns or
// the HUD is told: the HUD's own reads of the stack take the lock too.

#include <algorithm>

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/world/lamp.h"
#include "objects/base/cplayer.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 devices_gasmask_slot = 4;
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
    uobject* object = links[torch].object.get();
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

// ---- view and vision ----

void cplayer::init_view()
{
    human::init_view();
    if (base_npc_cameras* set = cameras())
        set->cam_set(0, 0, 0.0f);
}

void cplayer::deinit_view()
{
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
