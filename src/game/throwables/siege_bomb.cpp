/*
 * Turns script requests and player uses into bomb states and trigger calls. A request only marks
 * the state and sends an event; the net_ handlers do the actual change, first passing through
 * clear_sappers and then telling the triggers. The use methods ask each trigger's get_active
 * before calling it, so a trigger that declines hears nothing. The user list is filled by
 * use_begin, thinned by use_end and emptied by clear_sappers, and vs_switch_armed picks its actor
 * from it.
 */
#include "game/throwables/siege_bomb.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

// ---- the record ------------------------------------------------------------------------

void siege_bomb::static_params::load(u_archive& in, u16 version)
{
    centity::static_params::load(in, version);
    hr_class = in.r_str(0, "hr_class");
    using_action = in.r_str(0, "using_action");
    if (auto section = in.do_r_section(0, "icon"))
        icon.load(*section);
    // Replaces only the three fit bits and keeps the rest: with a shift of 6, stored flags 0x1C3
    // become 0x043. It runs after the section so that a stored fit cannot win, and also when there
    // is no section.
    icon.flags = u16((icon.flags & ~(7u << ui_item::flag_fit_shift)) | (icon_fit << ui_item::flag_fit_shift));
    font_pos = in.r_vec2f(0, "font_pos");
}

void siege_bomb::static_params::save(u_archive& out) const
{
    centity::static_params::save(out);
    out.w_str(0, "hr_class", "stringz", hr_class);
    out.w_str(0, "using_action", "stringz", using_action);
    if (auto section = out.do_w_section(0, "icon", "section"))
        icon.save(*section);
    out.w_vec2f(0, "font_pos", "vec2f", font_pos);
}

// ---- listeners -------------------------------------------------------------------------

template <class Call>
void siege_bomb::each_listener(Call call)
{
    // The copy keeps the loop's iterators valid when a call changes the list. It is one snapshot:
    // a trigger linked during the walk is first called on the next one.
    const u_vector16<vs::itrigger_use_bomb*> copy = listeners;
    for (vs::itrigger_use_bomb* each : copy)
        call(*each);
}

bool siege_bomb::uses(const object_ref& player) const
{
    // Empty entries, which load_own_active can leave, are passed over, so an empty reference never
    // counts as a user.
    for (const object_ref& each : sappers)
        if (each.get() && each.get() == player.get())
            return true;
    return false;
}

// ---- script requests -------------------------------------------------------------------

void siege_bomb::vs_switch_armed(const object_ref& entity)
{
    // The comparison relies on the enum order: states 2, 3 and 4 all refuse, which also stops a
    // second request while the first is pending.
    if (!unet || !unet->is_host() || bomb_state >= state_explosion_requested)
        return;
    if (sappers.empty()) {
        rlog("! siege_bomb '%s': an arm or disarm request while nobody uses the bomb, refused", name().c_str());
        return;
    }
    uobject* named = entity.get();
    const object_ref actor = named && named->dcast_cplayer() && uses(entity) ? entity : sappers[0];
    // Read before the state is overwritten, since armed() is false in state 4 and a disarm would
    // go out as an arm.
    const bool was_armed = armed();
    bomb_state = state_switch_requested;
    unet->send_use(actor, object_ref(this), was_armed ? net_core::use_disarm : net_core::use_arm, 0);
}

void siege_bomb::vs_turn(int on, u8 team)
{
    each_listener([&](vs::itrigger_use_bomb& each) { each.turn(on, team); });
}

void siege_bomb::vs_destroy()
{
    // armed() is true in state 1 alone, so a pending switch (4) or an earlier explosion request
    // (2) also returns here.
    if (!armed() || destroyer == -1)
        return;
    bomb_state = state_explosion_requested;
    if (unet && unet->is_host())
        unet->send_use(net_player::entity(destroyer), object_ref(this), net_core::use_explode, 0);
}

// ---- the applied use events ------------------------------------------------------------

void siege_bomb::clear_sappers(const object_ref& player, u8 state)
{
    // The state is swapped for the length of the calls so that set() and any trigger reading the
    // bomb see the caller's choice. The old value is put back at the end, and the net_ handlers
    // then store the final one.
    const u8 old = bomb_state;
    bomb_state = state;
    const int is_set = set() ? 1 : 0;
    // A separate list of the users, because a trigger called below may change sappers while the
    // loop runs.
    u_vector<object_ref> users;
    for (const object_ref& each : sappers)
        (void)users.push_back(each);
    for (const object_ref& entry : users) {
        if (entry.get() && entry.get() == player.get())
            continue;
        const u32 count = sappers.size();
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(entry, is_set, count))
                each.end(entry, is_set);
        });
        // A second walk with count 0, the value of a plain query: a trigger that acts only for a
        // given number of users may answer differently from the first.
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(entry, is_set, 0))
                each.cant_use(entry, is_set);
        });
    }
    // Emptied before the acting player's own end call, which therefore already finds no users.
    sappers.clear();
    if (uobject* alive = player.get(); alive && alive->is_alive())
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(player, is_set, 0))
                each.end(player, is_set);
        });
    bomb_state = old;
}

namespace {

uobject::object_ref as_player(const uobject::object_ref& entity)
{
    // An actor that is no player becomes an empty reference, so clear_sappers spares nobody and
    // skips its last end call.
    uobject* object = entity.get();
    return object && object->dcast_cplayer() ? entity : uobject::object_ref();
}

} // namespace

void siege_bomb::net_arm(const object_ref& actor)
{
    // Users are released under the state the bomb is leaving, so an arm gives them 0 here and the
    // armed call after it gives 1.
    clear_sappers(as_player(actor), state_disarmed);
    bomb_state = state_armed;
    const u32 slot = unet ? unet->find_player_idx(actor) : 0xFFFFFFFF;
    // With no network or an unknown actor the index is -1, and vs_destroy then does nothing.
    destroyer = slot == 0xFFFFFFFF ? -1 : s32(slot);
    each_listener([&](vs::itrigger_use_bomb& each) { each.armed(actor, 1); });
}

void siege_bomb::net_disarm(const object_ref& actor)
{
    clear_sappers(as_player(actor), state_armed);
    bomb_state = state_disarmed;
    destroyer = -1;
    each_listener([&](vs::itrigger_use_bomb& each) { each.armed(actor, 0); });
}

void siege_bomb::net_explode(const object_ref& actor)
{
    clear_sappers(as_player(actor), state_explosion_requested);
    bomb_state = state_exploded;
    each_listener([&](vs::itrigger_use_bomb& each) { each.destroyed(actor, 1); });
}

// ---- the use ---------------------------------------------------------------------------

void siege_bomb::use_action(const cplayer* player, str_shared& action, str_shared& caption)
{
    (void)caption;
    // An action text already filled in by the caller is kept.
    if (busy() || action.size() != 0)
        return;
    const object_ref who(const_cast<cplayer*>(player));
    const int is_armed = armed() ? 1 : 0;
    bool given = false;
    each_listener([&](vs::itrigger_use_bomb& each) {
        // The walk cannot stop early, so this flag makes the first matching trigger in list order
        // win.
        if (given)
            return;
        const str_shared text = each.get_action();
        if (text.size() != 0 && each.get_active(who, is_armed, 0)) {
            action = text;
            given = true;
        }
    });
    if (!given)
        action = bomb_params().using_action;
}

bool siege_bomb::triggered_use(const cplayer* player, int hold) const
{
    if (busy() || listeners.empty())
        return false;
    const object_ref who(const_cast<cplayer*>(player));
    const int is_armed = armed() ? 1 : 0;
    // Copied by hand because each_listener is not const and could not return from the middle.
    const u_vector16<vs::itrigger_use_bomb*> copy = listeners;
    // get_reload is asked only for a held use; with hold 0 an active trigger is enough.
    for (vs::itrigger_use_bomb* each : copy)
        if (each->get_active(who, is_armed, 0) && (hold == 0 || each->get_reload()))
            return true;
    return false;
}

void siege_bomb::use_begin(const object_ref& user)
{
    if (!busy()) {
        const int is_armed = armed() ? 1 : 0;
        // Taken before the user is added, so the first user is announced with 0 and the second
        // with 1.
        const u32 count = sappers.size();
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(user, is_armed, count))
                each.begin(user, is_armed);
        });
        if (!sappers.push_back(user))
            rlog("! siege_bomb '%s': no room for another user", name().c_str());
    }
    centity::use_begin(user);
}

void siege_bomb::use_end(const object_ref& user)
{
    for (u32 i = 0; i < sappers.size(); ++i)
        if (sappers[i].get() == user.get()) {
            sappers[i] = sappers[sappers.size() - 1];
            (void)sappers.resize(sappers.size() - 1);
            break;
        }
    // set() also gives 1 while a request is pending (state 4), where armed() would give 0.
    const int is_set = set() ? 1 : 0;
    // Counted after the removal, so like use_begin it leaves this user out: a lone user ends with
    // 0.
    const u32 count = sappers.size();
    each_listener([&](vs::itrigger_use_bomb& each) {
        if (each.get_active(user, is_set, count))
            each.end(user, is_set);
    });
    centity::use_end(user);
    if (g_level)
        g_level->request_use_refresh(engine.timing().engine_time(), engine.timing().delta_ms());
}

void siege_bomb::use_selected(const object_ref& user, int on)
{
    if (on && !busy()) {
        const int is_armed = armed() ? 1 : 0;
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(user, is_armed, 0))
                each.can_use(user, is_armed);
        });
    }
    centity::use_selected(user, on);
}

void siege_bomb::use_unselected(const object_ref& user, int on)
{
    if (on) {
        const int is_set = set() ? 1 : 0;
        each_listener([&](vs::itrigger_use_bomb& each) {
            if (each.get_active(user, is_set, 0))
                each.cant_use(user, is_set);
        });
    }
    centity::use_unselected(user, on);
}

const str_shared& siege_bomb::use_caption() const
{
    const str_shared& caption = bomb_params().hr_class;
    return caption.size() == 0 ? centity::use_caption() : caption;
}

float siege_bomb::usage_distance(human* who) const
{
    // A distance of zero or less counts as not given: 0 yields 3.0, while 2.5 stays 2.5.
    const float distance = centity::usage_distance(who);
    return distance > 0 ? distance : default_usage_distance;
}

// ---- persistence -----------------------------------------------------------------------

void siege_bomb::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    set_object_flag(object_flag::visible, true);
    sappers.clear();
    destroyer = -1;
    bomb_state = state_disarmed;
}

void siege_bomb::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    load_own_active(in);
}

void siege_bomb::load_own_active(u_archive& in)
{
    u_vector<u16> ids;
    in.r_u16_array(0, "_sappers", ids);
    sappers.clear();
    if (in.failed() || ids.size() > max_sappers) {
        rlog("! siege_bomb '%s': the saved users do not read, none kept", name().c_str());
    } else {
        // A dead or unknown player is stored as an empty reference, so the list keeps the saved
        // length.
        for (u16 id : ids) {
            object_ref found = id == no_entity ? object_ref() : a_find_entity(id);
            uobject* object = found.get();
            if (!object || !object->dcast_cplayer() || !object->is_alive())
                found = object_ref();
            if (!sappers.push_back(found))
                break;
        }
    }
    // The cast undoes the one in save_own_active: -1 is stored as 0xFFFFFFFF and reads back as -1.
    destroyer = s32(in.r_u32(0, "_destroyer"));
    bomb_state = in.r_u8(0, "_bomb_state");
}

void siege_bomb::save_active(u_archive& out)
{
    centity::save_active(out);
    save_own_active(out);
}

void siege_bomb::save_own_active(u_archive& out) const
{
    u_vector<u16> ids;
    for (const object_ref& each : sappers) {
        const uobject* object = each.get();
        (void)ids.push_back(object ? object->id : no_entity);
    }
    out.w_u16_array(0, "_sappers", "u16_array", ids);
    out.w_u32(0, "_destroyer", "u32", u32(destroyer));
    out.w_u8(0, "_bomb_state", "u8", bomb_state);
}
