// The weapon widget's input: keys pick weapon slots and switch the loaded
// ammunition, mouse gestures and the d-pad pick quick-throw directions, the
// stick steps the ribbon; weapon changes from the wheel or a script. Game
// thread.

#include <cmath>

#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"

namespace {

// Input action ids.
constexpr int in_lstrafe = 3, in_rstrafe = 4, in_wpn_2 = 25, in_wpn_3 = 26, in_wpn_reload = 31, in_special = 64;
constexpr int in_popup_devices = 69, in_popup_weapons = 70, in_fastdrop_prev = 71, in_fastdrop_next = 72;
// The weapon's action that switches its loaded ammunition, pressed.
constexpr u32 in_switch_ammo_action = 32, in_pressed = 1;
// The d-pad codes the mouse gestures send.
constexpr int in_dpad_up = 257, in_dpad_down = 258, in_dpad_left = 259, in_dpad_right = 260;
// The stick's share past which it steps the ribbon.
constexpr float in_stick_step = 0.6f;

// One gesture on an axis: the accumulator moves toward 0 by the
// threshold. A threshold of 0 or less (or not a number) makes none: every
// call would otherwise be a gesture.
bool in_gesture(float& accumulated, float threshold)
{
    if (!(threshold > 0) || !(std::fabs(accumulated) >= threshold))
        return false;
    accumulated += accumulated < 0 ? threshold : -threshold;
    return true;
}

} // namespace

bool cui_weapon::action(int action_id, int key, human* player, int held)
{
    if (!m_active)
        return false;
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    if (m_weapons.change_active())
        return action_id != in_popup_weapons;
    if (m_fastdrop.action(key, player, held, 0))
        return true;
    inventory* items = items_of(player);
    if (action_id == in_wpn_reload) {
        inventory_item* active = items ? items->active_item(1, 0, 0) : nullptr;
        if (weapon_magazined* gun = active ? active->dcast_weapon_magazined() : nullptr) {
            if (gun->can_special_golden() || active->can_special_normal())
                (void)gun->action(in_switch_ammo_action, in_pressed, 0);
            return true;
        }
    }
    if (ranger_mode(player))
        return action_id == in_popup_devices;
    const int slot = action_id == in_special ? 0 : action_id == in_wpn_3 ? 1 : action_id == in_wpn_2 ? 2 : -1;
    if (slot >= 0) {
        if (m_active_slot_id != no_slot)
            m_weapons.select_slot(u32(slot));
        return true;
    }
    if (!g_input || !g_input->gamepad_mode())
        return false;
    if (action_id == in_fastdrop_next)
        m_fastdrop.switch_linear(0, player);
    else if (action_id == in_fastdrop_prev)
        m_fastdrop.switch_linear(1, player);
    else if ((action_id == in_lstrafe || action_id == in_rstrafe) && m_active_slot_id != no_slot)
        (void)m_weapons.select_slot_dir(action_id == in_rstrafe ? 1 : 0, 1);
    return true;
}

void cui_weapon::process_mouse(human* player, float dx, float dy)
{
    if (!m_active)
        return;
    const u32 frame = engine.frame();
    if (m_mouse_frame >= frame) {
        // Movement is dropped until a frame passes without any.
        m_mouse_frame = frame + 1;
        return;
    }
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    if (const int key = mouse_gesture(m_mouse, dx, dy, mouse_sens))
        (void)m_fastdrop.action(key, player, 1, 0);
}

int cui_weapon::mouse_gesture(float (&accumulated)[2], float dx, float dy, const _vec2<float>& sens)
{
    accumulated[0] += dx;
    accumulated[1] += dy;
    const float x = accumulated[0], y = accumulated[1];
    if (in_gesture(accumulated[0], sens.x)) {
        accumulated[1] = 0;
        return x < 0 ? in_dpad_left : in_dpad_right;
    }
    if (in_gesture(accumulated[1], sens.y)) {
        accumulated[0] = 0;
        return y < 0 ? in_dpad_up : in_dpad_down;
    }
    return 0;
}

void cui_weapon::process_pad(human* player, float x, float)
{
    if (std::fabs(x) > in_stick_step)
        (void)action(x < 0 ? in_lstrafe : in_rstrafe, 0, player, 0);
}

void cui_weapon::change_weapon(human* player, int dir, unsigned* usable)
{
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    if (!m_active)
        rebuild_weapons(player);
    const u8 slot = m_weapons.select_slot_dir(dir, 0);
    if (slot != no_slot && !(m_shown && !ranger_mode(player)))
        if (inventory* items = items_of(player))
            items->action_slot(slot, 0, 0);
    if (usable) {
        *usable = 0;
        for (u32 i = 0; i < m_weapons.count; ++i)
            *usable += m_weapons.slots[i].empty == 0;
    }
}

void cui_weapon::next_fastdrop(human* player)
{
    if (!player)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    m_fastdrop.switch_linear(0, player);
}

void cui_weapon::prev_fastdrop(human* player)
{
    if (!player)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    m_fastdrop.switch_linear(1, player);
}
