// The weapon's state machine: the per-frame update, one step toward the
// target state, entering a state, the ends of state motions, friend idle,
// the timer display, special-item changes and the listeners of states.

#include <array>

#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/player/ps_actor_flags.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "animation/motion/time_tag.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"

const weapon_state_token weapon_state_tokens[weapon_state_token_count] = {
    {"e_idle", 0},          {"e_friend_idle", 1},      {"e_aiming", 2},           {"e_aim", 3},
    {"e_aiming_out", 4},    {"e_fire", 5},             {"e_fire", 6},             {"e_aimed_fire", 7},
    {"e_aimed_fire", 8},    {"e_reload", 9},           {"e_reload_out", 10},      {"e_aimed_reload", 11},
    {"e_showing", 12},      {"e_hiding", 13},          {"e_hiding_LH", 42},       {"e_face_palm", 35},
    {"e_face_palm_lighter", 43}, {"e_noobe_in", 30},   {"e_noobe_idle", 31},      {"e_noobe_out", 32},
    {"e_noobe_fire", 33},   {"e_noobe_reload", 34},    {"e_reload_empty", 49},    {"e_noobe_aim_in", 50},
    {"e_noobe_aim", 51},    {"e_noobe_aim_out", 52},   {"e_noobe_fire", 53},      {"e_noobe_empty_fire", 55},
    {"e_fire_LH", 38},      {"e_clip_out_reload", 65}, {"e_clip_out_empty_reload", 66}, {"e_time_in", 16},
    {"e_time", 17},         {"e_time_out", 18},        {"eweapon_states_max", 127},
};

str_shared weapon::state_name(u8 state) const
{
    // Interned once (the first call, on whichever thread): the attachments'
    // selectors ask for a state's name on every lookup.
    static const std::array<str_shared, 256> names = [] {
        std::array<str_shared, 256> table;
        for (const weapon_state_token& token : weapon_state_tokens)
            if (!table[token.value].size())
                table[token.value] = str_shared(token.name);
        return table;
    }();
    return names[state];
}

// ---- listeners ---------------------------------------------------------------------------------

bool weapon::listed(const weapon_state_listener* listener) const
{
    for (const weapon_state_listener* entry : state_listeners)
        if (entry == listener)
            return true;
    return false;
}

void weapon::add_state_listener(weapon_state_listener* listener)
{
    if (listener && !listed(listener))
        (void)state_listeners.push_back(listener);
}

void weapon::remove_state_listener(weapon_state_listener* listener)
{
    for (u32 i = 0; i < state_listeners.size(); ++i)
        if (state_listeners[i] == listener) {
            state_listeners[i] = state_listeners.back();
            state_listeners.pop_back();
            return;
        }
}

void weapon::notify_state(u8 old_state, u8 new_state)
{
    if (old_state == new_state || state_listeners.empty())
        return;
    // The listeners as they stand now, each told only while it is still
    // listed: one may unlink itself or another while being told.
    constexpr u32 inline_room = 16;
    u_hvector<weapon_state_listener*, inline_room> told;
    for (weapon_state_listener* listener : state_listeners)
        (void)told.push_back(listener);
    for (weapon_state_listener* listener : told)
        if (listed(listener))
            listener->on_weapon_state(old_state, new_state);
}

// ---- per frame ---------------------------------------------------------------------------------

void weapon::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    uobject* holder = parent.get();
    const bool rides_bone = holder && att_bone_id != no_bone;
    if (!rides_bone)
        update_held(dt, holder && holder->dcast_human() ? holder : nullptr);
    update_fsm();
    if ((in(0) || in(1)) && can_long_idle()) {
        if (!long_idle_playing && create_hud_item(0)) {
            long_idle_time += float(dt) / 1000.0f;
            if (long_idle_time >= weapon_record().time_before_long_idle) {
                long_idle_time = 0;
                play_anim_long_idle();
            }
        }
    } else {
        long_idle_time = 0;
        stop_anim_long_idle();
    }
    update_visibility();
    update_so(dt);
    if (weapon_record().attach_flags & get_attach_flag(2))
        update_laser();
}

// ---- one step toward the target ----------------------------------------------------------------

void weapon::update_fsm()
{
    if (in(14))
        return;
    if (is_friend_idle() && !state_in({1, 2, 3, 4, 13, 17}) && !target_in({2, 3, 4, 35}) &&
        (target_state() != 0 || left_hand_slot == slot_none))
        target_state(1);
    const u32 next = special_targets.empty() ? slot_none : special_targets[0];
    if (left_hand_slot != next) {
        const u8 s = current_state(), t = target_state();
        if (s == t && (s == 0 || s == 1 || s == 31))
            target_state(37);
        else if (s == 5 && t == 5) {
            left_hand_slot = next;
            target_state(38);
        }
    }
    const u8 s = current_state(), t = target_state();
    if (s == t || t == no_state)
        return;
    auto from = [s](std::initializer_list<u8> states) {
        for (u8 x : states)
            if (x == s)
                return true;
        return false;
    };
    // The rows of target 0 (target 60 takes them too).
    auto toward_idle = [&](u8 from_state) {
        if (from_state == 1)
            switch_to(19);
        else if (from_state == 3) {
            if (need_aim_toggle() && _was_aiming) {
                input_state(3, false);
                update_target_state();
                _was_aiming = false;
            } else {
                aim_end();
            }
        } else if (from_state == 5)
            switch_to(0);
        else if (from_state == 6) {
            if (!long_fire())
                do_state_switch(0, 0);
        } else if (from_state == 17)
            switch_to(18);
        else if (from_state == 20) {
            (void)cancel_call(call_friend_idle_on);
            switch_to(0);
        } else if (from_state == 37)
            switch_lh2_idle();
        else if (from_state == 41) {
            if (!long_fire())
                do_state_switch(37, 0);
        } else if (from_state == 57)
            target_state(58);
    };
    switch (t) {
    case 0:
        toward_idle(s);
        break;
    case 1:
        if (from({0, 5})) {
            if (!prepare_to_fire())
                switch_to(20);
        } else if (s == 3) {
            input_state(3, false);
            _was_aiming = false;
        }
        break;
    case 3:
        if (from({0, 1, 19, 20, 26, 31, 34, 37})) {
            if (inventory_item* item = left_hand_item()) {
                if (item->no_hud_idle())
                    (void)left_hand_out();
            } else {
                aim_start();
            }
        } else if (s == 8 && !long_fire())
            switch_to(3);
        break;
    case 5:
    case 28:
    case 48:
        if (from({0, 4, 26}))
            fire_start();
        else if (s == 1)
            switch_to(19);
        else if (s == 3)
            aim_end();
        else if (s == 7)
            switch_to(3);
        else if (s == 20) {
            (void)cancel_call(call_friend_idle_on);
            switch_to(0);
        } else if (s == 37)
            fire_start_LH();
        else if (s == 57)
            target_state(58);
        break;
    case 6:
        if (s == 0)
            fire_start();
        else if (s == 1)
            switch_to(19);
        else if (s == 3 || s == 4)
            aim_end();
        else if (s == 20) {
            (void)cancel_call(call_friend_idle_on);
            switch_to(0);
        }
        break;
    case 7:
    case 8:
        if (s == 0)
            aim_start();
        else if (s == 1)
            switch_to(19);
        else if (s == 2 || s == 3)
            fire_start();
        else if (s == 5) {
            if (t == 7)
                fire_end();
            else
                switch_to(0);
        } else if (s == 20) {
            (void)cancel_call(call_friend_idle_on);
            fire_start();
        }
        break;
    case 17:
        if (s == 0)
            switch_to(16);
        break;
    case 22:
        if (from({0, 5}))
            switch_to(21);
        break;
    case 35:
        if (from({0, 1}))
            switch_to(35);
        else if (s == 3)
            aim_end();
        else if (s == 37)
            (void)lh2_fp();
        break;
    case 36:
        if (s == 0) {
            switch_to(35);
            fire_start();
        } else if (s == 35)
            fire_start();
        break;
    case 37:
        if (from({0, 1, 31})) {
            left_hand_slot = next;
            if (left_hand_slot != slot_none)
                switch_idle2_lh();
            else {
                // Nothing queued for the left hand: the request cancels itself.
                input_state(s, false);
                update_target_state();
            }
        } else if (s == 60)
            switch_to(61);
        break;
    case 38:
    case 41:
    case 63:
    case 64:
        if (from({0, 5})) {
            switch_to(37);
            target_state(38);
        } else if (from({37, 60}))
            fire_start();
        break;
    case 40:
        if (s == 39)
            fire_start();
        break;
    case 46:
    case 47:
        if (s == 2)
            fire_start();
        break;
    case 58:
        if (from({16, 17, 18, 37}))
            switch_to(56);
        else if (s == 57)
            restore_after_changing();
        break;
    case 60:
        if (s == 37)
            switch_to(59);
        toward_idle(current_state());
        break;
    default:
        break;
    }
}

// ---- entering a state --------------------------------------------------------------------------

void weapon::do_state_switch(u8 state, int flag)
{
    const u8 old = current_state();
    if (old != state && (old == 5 || old == 7 || old == 28))
        fire_end();
    operable_item::do_state_switch(state, flag);
    entry_action(state, flag);
    if (old != state) {
        notify_state(old, state);
        // The holder's hands may wait for this change.
        if (::inventory* items = owner_inventory())
            items->on_item_state_changed(state);
    }
}

void weapon::entry_action(u8 state, int flag)
{
    switch (state) {
    case 0:
        switch2_idle(true);
        if (create_hud_item(0)) {
            if (is_reloading())
                view_model()->on_reload_end();
            if (flag && !(target_byte() & quiet_flag) && g_input)
                g_input->resend_key_press();
        }
        break;
    case 1: switch2_idle(false); break;
    case 2: switch2_aim_in(); break;
    case 3: aim(); break;
    case 4: switch2_aim_out(); break;
    case 5: case 6: case 7: case 8: case 28: case 36: case 38: case 40: case 41: case 46: case 47: case 48:
    case 63: case 64:
        switch2_fire();
        break;
    case 9: switch2_reload(); break;
    case 12: switch2_showing(); break;
    case 13: switch2_hiding(); break;
    case 14: switch2_hidden(); break;
    case 16: switch2_time_in(false, 16); break;
    case 17: timing(false, 17); break;
    case 18: switch2_time_out(false, 18); break;
    case 19: call_later(call_friend_idle_off, weapon_record().delay_friend_off); break;
    case 20: call_later(call_friend_idle_on, weapon_record().delay_friend_on); break;
    case 21: switch2_flame_in(); break;
    case 22: switch2_flame_idle(); break;
    case 23: switch2_flame_out(); break;
    case 35: switch2_gasmask(); break;
    case 37: switch2_LH(); break;
    case 39: switch_LH2_idle(); break;
    case 42:
        fire_end();
        play_sound(6, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::switch2_hiding", 0.0f);
        if (left_hand_item())
            play_anim_hide_lh();
        else
            play_anim_hide();
        break;
    case 43: switch_lh2_fp(); break;
    case 49: switch2_reload_empty(); break;
    case 56: switch2_change_special(); break;
    case 59: switch2_time_in(true, 59); break;
    case 60: timing(true, 60); break;
    case 61: switch2_time_out(true, 61); break;
    case 62: switch2_hiding_lh(true); break;
    default: break;
    }
}

// ---- ends of state motions ---------------------------------------------------------------------

void weapon::on_animation_end(const str_shared&, s32 tag)
{
    do_tag_end(tag);
    do_state_end();
}

void weapon::do_tag_end(s32 tag)
{
    const u8 input = u8(input_state() & 0x7F);
    switch (tag) {
    case 2:
    case 46:
        if (input == 46) {
            input_state(7, false);
            update_target_state();
            switch_to(7);
        } else {
            switch_to(3);
        }
        break;
    case 4:
        if (input == 47) {
            input_state(5, false);
            update_target_state();
            switch_to(5);
        } else if (is_friend_idle()) {
            target_state(1);
            switch_to(1);
        } else {
            switch_to(0);
        }
        stop_comp_track();
        aim_latch = 0;
        break;
    case 12:
        switch_state_idle(1);
        if (is_friend_idle())
            target_state(1);
        report_hands_motion_end();
        break;
    case 39: {
        if (inventory_item* item = left_hand_item())
            item->smart_deactivate();
        left_hand_slot = slot_none;
        auto left_hand_state = [](u8 s) { return s == 35 || s == 37 || s == 39 || s == 43; };
        if (left_hand_state(target_state()))
            target_state(0);
        if (left_hand_state(input))
            input_state(0, (input_state() & quiet_flag) != 0);
        if (is_left_hand_fire(input)) {
            input_state(5, (input_state() & quiet_flag) != 0);
            update_target_state();
        }
        operable_item::do_state_switch(0, 1);
        if (!wish_pump() && g_input)
            g_input->resend_key_press();
        break;
    }
    case 42:
        if (inventory_item* item = left_hand_item())
            item->smart_deactivate();
        [[fallthrough]];
    case 13:
        on_hidding_end();
        switch_to(14);
        for (usound::sound& sound : sounds)
            sound.stop_deferred(1.0f);
        report_hands_motion_end();
        break;
    case 62:
        switch_to(42);
        break;
    default:
        break;
    }
}

void weapon::report_hands_motion_end()
{
    if (!reports_own_hands_motions())
        inventory_item_object::inventory_step(parent.get(), slot_none);
}

void weapon::do_state_end()
{
    switch (current_state()) {
    case 0: stop_anim_long_idle(); break;
    case 3: play_anim_idle(false); break;
    case 16: switch_to(17); break;
    case 18: switch_to(0); break;
    case 21: switch_to(22); break;
    case 23: switch_to(0); break;
    case 25: switch_to(26); break;
    case 35:
    case 36:
        switch_to(0);
        target_state(0);
        weapon2_reload();
        break;
    case 37:
    case 38:
    case 40:
        left_hand_end();
        weapon2_reload();
        break;
    case 43:
        input_state(37, false);
        update_target_state();
        switch_to(37);
        break;
    case 56: activate_special_item(); break;
    case 59: switch_to(60); break;
    case 61:
        switch_to(37);
        left_hand_end();
        break;
    default: break;
    }
}

void weapon::switch_state_idle(int flag)
{
    const u8 s = current_state();
    switch (s) {
    case 1: case 31: break;
    case 6: do_state_switch(0, 0); break;
    case 7: case 8: do_state_switch(3, flag); break;
    case 11: switch_aim_reload2_idle(flag, select_aim_track_accrue()); break;
    case 26: case 28: do_state_switch(26, flag); break;
    case 33: case 34: do_state_switch(31, flag); break;
    case 36: operable_item::do_state_switch(35, 1); break;
    case 38: case 41: operable_item::do_state_switch(37, 1); break;
    case 40: operable_item::do_state_switch(39, 1); break;
    case 46: operable_item::do_state_switch(2, 1); break;
    case 53: case 54: do_state_switch(50, flag); break;
    default: do_state_switch(0, s == 48 ? 0 : flag); break;
    }
}

void weapon::switch_aim_reload2_idle(int flag, float time)
{
    if (input_in({2, 3, 4, 7, 8})) {
        do_state_switch(3, flag);
        if (weapon_hud_item* view = view_model())
            view->on_aim_start(state2_track(2), str_shared(), time);
        return;
    }
    if (weapon_hud_item* view = view_model())
        view->stop_comp_track(str_shared());
    do_state_switch(0, flag);
}

// ---- friend idle -------------------------------------------------------------------------------

void weapon::friend_idle_on()
{
    if (in(20))
        switch_to(1);
    (void)cancel_call(call_friend_idle_on);
}

void weapon::friend_idle_off()
{
    if (!state_in({12, 13, 14}))
        do_state_switch(0, (target_byte() & quiet_flag) ? 0 : 1);
    (void)cancel_call(call_friend_idle_off);
}

void weapon::activate_friend_idle() { call_later(call_friend_idle_on, weapon_record().delay_friend_on); }
void weapon::deactivate_friend_idle() { call_later(call_friend_idle_off, weapon_record().delay_friend_off); }
void weapon::reset_friend_idle() { (void)cancel_call(call_friend_idle_on); }

void weapon::switch2_friend()
{
    if (!in(12) && !in(13) && !prepare_to_fire())
        switch_to(20);
}

void weapon::friend_in()
{
    if (target_state() != 35)
        target_state(1);
}

void weapon::friend_out()
{
    if (is_left_hand())
        target_state(current_state());
    else if ((input_state() & 0x7F) == no_state)
        target_state(0);
    else if (target_state() != 35)
        update_target_state();
}

void weapon::to_friend_mode()
{
    if (is_friend_idle())
        target_state(1);
}

// ---- timer display, special items, flames, movement ---------------------------------------------

void weapon::time_start()
{
    if (in(0) || in(1))
        target_state(17);
    else if (in(37))
        target_state(60);
}

void weapon::time_end()
{
    if (in(16) || in(17))
        target_state(0);
    else if (in(59) || in(60))
        target_state(37);
}

void weapon::restore_after_changing()
{
    const ::inventory* items = owner_inventory();
    const inventory_item* next = items && !special_targets.empty() ? items->get_item(special_targets[0], 1) : nullptr;
    if (!next || !next->activated_item())
        return;
    left_hand_slot = slot_none;
    clear_special_targets();
    input_state(0, false);
    update_target_state();
    switch_to(12);
}

void weapon::vs_out_flames()
{
    if (in(22) || in(23))
        switch_to(23);
}

void weapon::on_movement_changed(u32 code)
{
    if (code == 2048) {
        if (const inventory_item* item = left_hand_item(); item && item->no_hud_idle()) {
            input_state(0, false);
            update_target_state();
        }
    }
    if (long_fire())
        return;
    if (in(1) && (code == 15 || code == 2048))
        play_anim_friend_idle();
    else if (in(0) && (code == 15 || code == 64 || code == 256 || code == 2048))
        play_anim_idle(false);
}

// ---- time tags ---------------------------------------------------------------------------------

void weapon::on_event(const uskeleton::time_tag& tag, float, float)
{
    ::inventory* items = owner_inventory();
    const static_params& record = weapon_record();
    using operation = void (::inventory::*)(u32);
    const struct {
        const str_shared* name;
        operation call;
    } rows[] = {
        {&record.prepare_hud, &::inventory::prepare_hud},
        {&record.prepare_hud_drop, &::inventory::prepare_hud_drop},
        {&record.action_hud_drop, &::inventory::action_hud_drop},
        {&record.action_hud_deactivate, &::inventory::action_hud_deactivate},
        {&record.special_on, &::inventory::action_special_on},
        {&record.special_off, &::inventory::action_special_off},
    };
    for (const auto& row : rows)
        if (row.name->size() != 0 && *row.name == tag.name) {
            if (items)
                (items->*row.call)(left_hand_slot);
            return;
        }
}
