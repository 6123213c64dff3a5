/*
 * Handles a magazine rifle that can hold either of two cartridge kinds and may also fire a
 * launcher mounted on it. The state byte golden_ammo drives most of it: a special reload moves it
 * to a pending value, try_reload starts the reload, and reload_magazine settles the kind before
 * the base class fills the magazine. The same byte picks cartridge, particles, sounds and
 * cartridge textures. In tube mode a special reload can exchange the grenade kind instead, which
 * animation tags complete in on_event. Cartridge textures are refreshed by a callback queued on
 * the game, and this is withdrawn on unload and destruction.
 */
#include "game/weapons/rifles/weapon_5_45.h"

#include "animation/motion/time_tag.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A target that is no 5.45 rifle (a damaged save) is not called.
void textures_call(void* target)
{
    if (weapon_5_45* rifle = static_cast<uobject*>(target)->dcast_weapon_5_45())
        rifle->do_update_textures();
}

// The variable exists only so that the lambda runs during static initialisation, which ties the
// target's name to its function.
const bool s_5_45_registered = [] {
    serializable_calltarget_registry_instance().append(weapon_5_45::textures_call_target, &textures_call,
                                                       serializable_callback::kind_object);
    return true;
}();

// The unload statistics: plain and "golden_loot" rifles.
constexpr u8 unload_statistic = 128, golden_loot_unload_statistic = 133;
constexpr u8 statistic_mode = 2;
constexpr u32 money_unload_sound = 13;

} // namespace

weapon_5_45::~weapon_5_45()
{
    // The game object may already be gone when the rifle is destroyed. Removal works with a
    // freshly built callback, so textures_callback() must keep producing equal values for the same
    // rifle.
    if (g_game)
        g_game->frame_callbacks.remove(textures_callback());
}

serializable_callback weapon_5_45::textures_callback()
{
    // The cast to uobject* has to match the one in textures_call: a pointer that passes through
    // void* must come back as the type it went in as.
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &textures_call);
}

// ---- the kind loaded -------------------------------------------------------------------------

bool weapon_5_45::carries(u32 key) const
{
    const ::inventory* carried = owner_inventory();
    const inventory_item* ammo = carried ? carried->get_item_sdata_key(s32(key), 1) : nullptr;
    // An item that is present but has no units left counts as not carried.
    return ammo && ammo->units() > 0;
}

bool weapon_5_45::golden_ammo_available() const { return carries(golden_cartridge.ammo_class); }

bool weapon_5_45::normal_ammo_available() const { return carries(current_cartridge.ammo_class); }

inventory_item* weapon_5_45::ammo_item() const
{
    // This asks golden_loaded(), not golden_in_use(): during ga_to_normal the magazine still holds
    // golden cartridges, so their item is the right one until the refill.
    if (!golden_loaded())
        return weapon::ammo_item();
    const ::inventory* carried = owner_inventory();
    return carried ? carried->get_item_sdata_key(int(golden_cartridge.ammo_class), 0) : nullptr;
}

bool weapon_5_45::ammo_available() const
{
    if (in_tube_mode())
        return weapon_magazined::ammo_available();
    // With golden cartridges loaded, none in reserve and 30 normal ones carried, this test fails
    // and the next line still reports ammunition. try_reload then makes the change to normal.
    if (golden_loaded() && golden_ammo_available())
        return true;
    return normal_ammo_available();
}

bool weapon_5_45::can_special_golden() const
{
    // Requiring the settled value ga_normal refuses a second request while a switch is pending.
    return !is_reloading() && golden_ammo == ga_normal && golden_ammo_available();
}

bool weapon_5_45::can_special_normal() const
{
    return !is_reloading() && golden_ammo == ga_golden && normal_ammo_available();
}

const str_shared& weapon_5_45::flame_particles() const
{
    // Only ga_golden (3) selects the golden effects. In ga_to_normal (2) golden_loaded() is still
    // true, yet the base's particles are already used.
    return golden_in_use() ? rifle_record().golden_flame_particles : weapon_magazined::flame_particles();
}

const str_shared& weapon_5_45::smoke_particles() const
{
    return golden_in_use() ? rifle_record().golden_smoke_particles : weapon_magazined::smoke_particles();
}

void weapon_5_45::update_balance(float& factor)
{
    // With golden cartridges loaded the factor stays exactly as the caller passed it.
    if (!golden_loaded())
        weapon_magazined::update_balance(factor);
}

// ---- the switch ------------------------------------------------------------------------------

bool weapon_5_45::action(u32 kind, u32 flags, u32 key)
{
    // A null step means the action is not one of the three special ones and belongs to the base
    // class.
    void (weapon_5_45::*step)() = kind == special_action  ? &weapon_5_45::special_reload
                                  : kind == golden_action ? &weapon_5_45::special_reload_golden
                                  : kind == normal_action ? &weapon_5_45::special_reload_normal
                                                          : nullptr;
    if (!step)
        return weapon_magazined::action(kind, flags, key);
    // Without bit 0 a special action is dropped here and is not offered to the base class either.
    if (!(flags & 1))
        return false;
    (this->*step)();
    // The action counts as handled even if the step declined, for example because the other kind
    // is not carried.
    return true;
}

void weapon_5_45::special_reload()
{
    // Tube mode alone is not enough: if the launcher's next kind equals its current one, control
    // falls through to the cartridge switch below.
    if (in_tube_mode())
        if (weapon_item_launcher* tube = launcher(true); tube && tube->next_ammo_type() != tube->launcher_base::ammo_type) {
            play_anim_noob_exchange();
            if (attach_available(12, 0))
                if (cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr)
                    (void)play_camera_track(*view, rifle_record().noob_bomb_exchange_track, true,
                                            cweapon_magazined_hud_item::group_reload, 0.0f, -1.0f, -1.0f);
            // The launcher itself has not changed yet. on_event reads this flag to show the coming
            // grenade and then to perform the exchange; golden_ammo is not touched on this path.
            is_noob_special_reload = true;
            hud_anim_remove_gestures(bolt_fixing_channel, 400.0f);
            return;
        }
    switch (golden_ammo) {
    case ga_normal:
        if (!golden_ammo_available())
            return;
        // Only the intent is recorded. golden_loaded() is still false for ga_to_golden, so
        // cartridge() keeps returning the normal cartridge until reload_magazine completes the
        // switch.
        golden_ammo = ga_to_golden;
        break;
    case ga_golden:
        if (!normal_ammo_available())
            return;
        golden_ammo = ga_to_normal;
        break;
    default: return; // a switch is pending
    }
    target_state(49);
    // Kept for try_reload, which toggles aim_latch once if this was set.
    _was_aiming = in(3);
}

void weapon_5_45::special_reload_golden()
{
    if (!can_special_golden())
        return;
    golden_ammo = ga_to_golden;
    target_state(49);
}

void weapon_5_45::special_reload_normal()
{
    if (!can_special_normal())
        return;
    golden_ammo = ga_to_normal;
    target_state(49);
}

void weapon_5_45::play_anim_noob_exchange()
{
    if (!attach_available(12, 0))
        return;
    // hud_anim_play plays nothing while the record disables hud motions.
    (void)hud_anim_play(hud_visible(), rifle_record().anim_noob_bomb_exchange, true, -1);
}

bool weapon_5_45::try_reload()
{
    bool available = false;
    switch (golden_ammo) {
    case ga_golden:
        // The base reload serves as long as golden cartridges remain, or when there is nothing to
        // change to. With 0 golden and 60 normal carried, the state goes from 3 to 2 and the
        // reload below becomes a switch.
        if (golden_ammo_available() || !normal_ammo_available())
            return weapon_magazined::try_reload();
        golden_ammo = ga_to_normal;
        available = true;
        break;
    // Availability is tested again because the inventory may have changed since the switch was
    // requested.
    case ga_to_normal: available = normal_ammo_available(); break;
    case ga_to_golden: available = golden_ammo_available(); break;
    default: return weapon_magazined::try_reload();
    }
    if (_was_aiming) {
        // The flag is cleared with the toggle, so a later try does not flip the latch back.
        aim_latch ^= 1;
        _was_aiming = false;
    }
    if (available || unlimited_ammo()) {
        // The mask drops bit 7, so 49 stays 49 and 177 also gives 49. This must come before the
        // next line, which overwrites the target state.
        do_state_switch(target_state() & 0x7F, 1);
        target_state(is_friend_idle() ? 1 : 0);
        return true;
    }
    target_state(0);
    switch_state_idle(1);
    return false;
}

u32 weapon_5_45::reload_magazine(u32 count, int view, int dry)
{
    if (dry) {
        // The unload must precede any change of golden_ammo, because unload_magazine reads it to
        // decide how to return the cartridges and which sound to play.
        if (!firearm_record().need_clip_out)
            unload_magazine(0, 1);
        // Read after the unload, so that cartridges just handed back are counted.
        const bool golden = golden_ammo_available(), normal = normal_ammo_available();
        const bool pending = golden_ammo == ga_to_golden || golden_ammo == ga_to_normal;
        // update_ammo: the box of the kind to come must be there.
        const u8 coming = golden_ammo == ga_to_golden ? ga_golden : ga_normal;
        const ::inventory* carried = owner_inventory();
        const u32 coming_key = coming == ga_golden ? golden_cartridge.ammo_class : current_cartridge.ammo_class;
        // A pending switch completes only if the item of the coming kind is there. Otherwise the
        // branches below decide: in ga_to_golden with the golden item gone and normal cartridges
        // carried, the result is ga_normal. If no branch applies, the state stays as it was.
        if (pending && carried && carried->get_item_sdata_key(int(coming_key), 0))
            golden_ammo = coming;
        else if (!normal && golden)
            golden_ammo = ga_golden;
        else if (normal && !golden)
            golden_ammo = ga_normal;
    }
    // By now cartridge() and ammo_item() answer for the settled kind, whichever the base class
    // asks for.
    return weapon_magazined::reload_magazine(count, view, dry);
}

void weapon_5_45::unload_magazine(int full, int chamber)
{
    (void)chamber;
    cplayer* player = owner_player();
    // A rifle without an owning player unloads to the level's player. With neither, the method
    // ends before touching the magazine.
    if (!player && g_level && g_level->player())
        player = g_level->player()->dcast_cplayer();
    if (!player)
        return;
    // Recorded before the unload, while ammo_loaded() still gives the number of cartridges about
    // to leave.
    if (full)
        player->update_statistic((bp_flags_c & golden_loot_flag) ? golden_loot_unload_statistic : unload_statistic,
                                 engine.timing().engine_time(), statistic_mode, ammo_loaded());
    const bool pending = golden_ammo == ga_to_golden || golden_ammo == ga_to_normal;
    if (process_unload_ammo(player, ammo_sdata_key(), golden_in_use() ? false : full != 0, pending) != 0) {
        if (golden_in_use())
            on_play_money_reload();
        else
            on_play_snd_unload();
    }
    // ammo_loaded() is asked again here so that the visible magazine follows the count left after
    // unloading.
    update_oboyma_visibility(ammo_loaded());
    if (full)
        update_oboyma_anim(ammo_loaded());
}

void weapon_5_45::on_play_money_reload()
{
    play_sound(money_unload_sound, firearm_record().snd_reload_ai_type, 0, 1, "magazined::unload", 0.0f);
}

void weapon_5_45::on_play_snd_unload()
{
    if (golden_in_use())
        on_play_money_reload();
    else
        weapon_magazined::on_play_snd_unload();
}

// ---- the launcher in tube mode -----------------------------------------------------------------

weapon_item_launcher* weapon_5_45::launcher(bool working) const
{
    weapon_item* item = noobe(working);
    return item ? item->dcast_weapon_item_launcher() : nullptr;
}

namespace {

// The attachment word with the grenade models of `kind` shown or hidden.
u64 grenade_flags(u64 flags, u8 kind, bool shown)
{
    // Both bits are cleared first, so at most one model shows: with bit 31 set, asking for kind 1
    // leaves only bit 34 of the two. Any kind above 1 hides both, and all other attachment bits
    // pass through.
    flags &= ~(weapon_5_45::grenade_0_flag | weapon_5_45::grenade_1_flag);
    if (kind == 0 && shown)
        flags |= weapon_5_45::grenade_0_flag;
    else if (kind == 1 && shown)
        flags |= weapon_5_45::grenade_1_flag;
    return flags;
}

} // namespace

void weapon_5_45::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    weapon_item_launcher* tube = in_tube_mode() ? launcher(true) : nullptr;
    if (!tube) {
        weapon_magazined::on_event(tag, time, late);
        return;
    }
    const static_params& r = rifle_record();
    // A name missing from the record is empty and must match no tag, not even an unnamed one.
    const auto is = [&](const str_shared& name) { return name.size() != 0 && tag.name == name; };
    if (is(r.shells_reload)) {
        // During an exchange the launcher still reports its old kind, since it changes only at
        // finish_reload, so the model shown has to come from the next kind.
        u8 kind = is_noob_special_reload ? tube->next_ammo_type() : tube->launcher_base::ammo_type;
        if (weapon_item_launcher* installed = launcher(false)) {
            if (kind == 255)
                kind = installed->launcher_base::ammo_type;
            set_attaches(grenade_flags(attach_flags(), kind, true));
        }
    } else if (is(r.finish_reload)) {
        // The exchange goes before the refill so that the launcher is loaded with the new kind.
        if (is_noob_special_reload)
            tube->special_reload();
        (void)tube->reload_magazine(0x7FFFFFFF, 1, 0);
        is_noob_special_reload = false;
    }
}

void weapon_5_45::update_noob_bombs_visibility(u32 count, u8 kind)
{
    weapon_item_launcher* installed = launcher(false);
    if (!installed)
        return;
    if (kind == 255)
        kind = installed->launcher_base::ammo_type;
    if (count == 0xFFFFFFFF)
        count = installed->ammo_loaded();
    set_attaches(grenade_flags(attach_flags(), kind, count != 0));
}

void weapon_5_45::fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag)
{
    // The base's shot runs first, so the loaded count read on the next line already includes its
    // effect.
    weapon_magazined::fire_trace(point, direction, side, flag);
    update_noob_bombs_visibility(0xFFFFFFFF, 255);
    if (in_tube_mode() && has_view_model())
        (void)hud_anim_add_gesture(rifle_record().anim_noob_bolt_fixing, bolt_fixing_channel, 1.0f);
}

void weapon_5_45::do_state_switch(u8 state, int flag)
{
    weapon_magazined::do_state_switch(state, flag);
    if (state == 34 && in_tube_mode())
        hud_anim_remove_gestures(bolt_fixing_channel, 400.0f);
}

void weapon_5_45::update_oboyma_anim(u32 loaded)
{
    if (!in_tube_mode())
        weapon_magazined::update_oboyma_anim(loaded);
}

void weapon_5_45::update_oboyma_visibility(u32 loaded)
{
    if (!in_tube_mode())
        weapon_magazined::update_oboyma_visibility(loaded);
}

void weapon_5_45::update_on_show_anim(u32 loaded)
{
    if (!in_tube_mode())
        weapon_magazined::update_on_show_anim(loaded);
}

// ---- the world object --------------------------------------------------------------------------

void weapon_5_45::on_load_static_data()
{
    weapon_magazined::on_load_static_data();
    golden_cartridge = rifle_record().golden_cartridge;
}

bool weapon_5_45::activate()
{
    update_noob_bombs_visibility(0xFFFFFFFF, 255);
    return weapon_magazined::activate();
}

void weapon_5_45::deactivate()
{
    // The magazine was not refilled, so the state returns to what it holds: 1 becomes 0 and 2
    // becomes 3. golden_loaded() gives the same answer before and after.
    if (golden_ammo == ga_to_golden)
        golden_ammo = ga_normal;
    else if (golden_ammo == ga_to_normal)
        golden_ammo = ga_golden;
    weapon_magazined::deactivate();
}

void weapon_5_45::update_state(u32 dt)
{
    weapon_magazined::update_state(dt);
    // One copy per processing: queued again only once the last has run
    // (the list would otherwise grow every frame while the game step is
    // held, and drop callbacks once full).
    // Only a weapon that has or wants a view model (a player's): one lying
    // in the level would take its record's view model every frame.
    if (g_game && has_view_model()) {
        const serializable_callback copy = textures_callback();
        if (!g_game->frame_callbacks.exist(copy))
            g_game->frame_callbacks.add(copy);
    }
}

void weapon_5_45::unload_dynamic()
{
    weapon_magazined::unload_dynamic();
    if (g_game)
        g_game->frame_callbacks.remove(textures_callback());
}

void weapon_5_45::load_dynamic(u_archive& in, u16 version)
{
    golden_cartridge = rifle_record().golden_cartridge;
    weapon_magazined::load_dynamic(in, version);
    // The flag word is tested after the base's load, and the kind is set before copy_textures,
    // which chooses by it.
    golden_ammo = (bp_flags_c & golden_loot_flag) ? ga_golden : ga_normal;
    copy_textures();
}

void weapon_5_45::load_active(u_archive& in, u16 version)
{
    weapon_magazined::load_active(in, version);
    const u8 kind = in.r_u8(0, "_golden_ammo");
    const bool exchange = in.r_bool(0, "_is_noob_special_reload");
    // Both values are read before this check, so a failed archive leaves the two members
    // unchanged.
    if (in.failed())
        return;
    if (kind > ga_golden)
        rlog("!G weapon_5_45 %u: saved golden ammunition %u is no kind: normal cartridges", id, u32(kind));
    // Pending values 1 and 2 are accepted, so a game saved in the middle of a switch resumes it. A
    // stored 7 becomes 0.
    golden_ammo = kind > ga_golden ? u8(ga_normal) : kind;
    is_noob_special_reload = exchange;
}

void weapon_5_45::save_active(u_archive& out)
{
    weapon_magazined::save_active(out);
    out.w_u8(0, "_golden_ammo", "u8", golden_ammo);
    out.w_bool(0, "_is_noob_special_reload", "bool", is_noob_special_reload);
}

void weapon_5_45::do_update_textures()
{
    if (has_view_model())
        copy_textures();
}

// The destination textures are shared by name, so the last copy wins; this is why update_state
// keeps queuing the copy for a rifle with a view model. The surface and bump pairs are
// independent, and a missing texture leaves its destination as it was.
void weapon_5_45::copy_textures()
{
    // rifle_record() dereferences params, so this has to come first.
    if (!params)
        return;
    const static_params& r = rifle_record();
    const urender::texture_ptr& surface = golden_loaded() ? r.golden_bullet : r.normal_bullet;
    const urender::texture_ptr& bump = golden_loaded() ? r.golden_bullet_bump : r.normal_bullet_bump;
    if (r.patron && surface)
        r.patron->copy_surface(surface.get());
    if (r.patron_bump && bump)
        r.patron_bump->copy_surface(bump.get());
}
