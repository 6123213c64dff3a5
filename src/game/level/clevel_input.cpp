/*
 * Carries key, mouse and pad events to the controlled object's input queue, and turns some of them
 * into console commands that skip a video or open a menu. The receiver methods check the level's
 * state first, and key records also pass a gate made of two counters, input_disable and
 * input_allow. The connect-point methods are a second path, which offers actions to the level's
 * triggers and feeds stick directions through the same key handler as presses and releases. The
 * stick state kept there also answers queries about an action's current state.
 */
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "game/level/clevel.h"
#include "game/level/input_actions.h"
#include "network/cnet_input.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

namespace {

bool on_menu_level(const clevel& level)
{
    return level.name() == core.menu_level();
}

void open_main_menu()
{
    memory().log_usage(true);
    console()->execute_deferred(engine.network_mode != 0 ? "mainmenu default_mp" : "mainmenu");
}

// Releases, holds, mouse and pad input pass from frame 5 on, or earlier
// while a saved game's active part is being applied.
bool level_input_open(const clevel& level)
{
    return level.frames > igame_level::start_frame - 1 ||
           (g_game && g_game->serial_state == igame::serial_load_active);
}

// The pad's stick direction: its test and the axis it reads.
struct pad_step {
    int action;
    clevel::pad_direction direction;
    bool vertical;
    float sign;
};

// The sign makes the axis positive in the entry's own direction. With x at -0.5, lstrafe gives
// -0.5 * -1 = 0.5 and counts as pressed, while rstrafe gives -0.5 and does not.
constexpr pad_step pad_steps[] = {
    {input_action::lstrafe, clevel::pad_lstrafe, false, -1},
    {input_action::rstrafe, clevel::pad_rstrafe, false, 1},
    {input_action::forward, clevel::pad_forward, true, 1},
    {input_action::back, clevel::pad_back, true, -1},
};

constexpr float pad_epsilon = 1e-7f;

cnet_input* input_queue(const clevel& level)
{
    uobject* controlled = level.controlled_entity();
    return controlled ? controlled->dcast_cnet_input() : nullptr;
}

// Synthetic input passes even while input is disabled. A non-zero input_allow lets through just
// the use and rui actions, so other keys stay blocked.
bool gate_open(const clevel& level, int action, int modifiers)
{
    return level.input_disable == 0 || (modifiers & uinput::input_shift_synthetic) != 0 ||
           (level.input_allow != 0 && (action == input_action::use || action == input_action::rui));
}

// The flags share one word with the action number, so a reader of the record has to separate them.
// Without a controlled object, or when it has no input queue, the event is dropped.
void queue_record(const clevel& level, int action, int key, int modifiers, u32 flags, u32 kind)
{
    cnet_input* queue = input_queue(level);
    if (!queue || !gate_open(level, action, modifiers))
        return;
    queue->netinput_stage({u32(action) | flags, u32(key), u32(modifiers), engine.timing().engine_time(), kind});
}

u32 resent_flag(int resent)
{
    return resent ? cnet_input::resent_bit : 0;
}

} // namespace

// ---- the receiver ------------------------------------------------------------

void clevel::r_on_key_press(int action, int key, int modifiers, int resent)
{
    // A playing video swallows all presses, including the two that skip it, so none of them
    // reaches the menu or the queue.
    if (g_render && g_render->is_video_playing()) {
        if (key == int(uinput::key_escape) || key == int(uinput::key_pad_a))
            console()->execute_deferred("skip_video");
        return;
    }
    // Comes before the frame check, so the pad's start key can open the main menu during the
    // level's first frames too.
    if (process_special_keys(action, key, modifiers, resent))
        return;
    // The network-debug listeners (net_debug_inputs) would hear the key
    // here; no block kind listens.
    if (frames < start_frame)
        return;
    // Presses get here from start_frame on, with no exception for a saved game being applied,
    // unlike releases and holds.
    switch (action) {
    case input_action::pause:
    case input_action::show_pause_menu:
        if (!on_menu_level(*this)) {
            memory().log_usage(true);
            console()->execute_deferred("mainmenu");
        }
        return;
    case input_action::quit:
        console()->execute_deferred("quit");
        return;
    case input_action::changemenumap:
        if (g_benchmark)
            console()->execute_deferred("quit");
        else
            on_changemenumap();
        return;
    case input_action::retranslate:
        console()->execute_deferred("retranslate");
        return;
    default:
        queue_record(*this, action, key, modifiers, resent_flag(resent), cnet_input::kind_press);
    }
}

void clevel::r_on_key_release(int action, int key, int modifiers, int resent)
{
    if (level_input_open(*this))
        queue_record(*this, action, key, modifiers, resent_flag(resent), cnet_input::kind_release);
}

void clevel::r_on_key_hold(int action, int key, int modifiers)
{
    if (level_input_open(*this))
        queue_record(*this, action, key, modifiers, 0, cnet_input::kind_hold);
}

void clevel::r_on_mouse_move(float dx, float dy, int a, int b)
{
    if (!level_input_open(*this))
        return;
    // Disabled input clears only the third argument; the movement itself and b still reach the
    // queue.
    if (cnet_input* queue = input_queue(*this))
        queue->rcv_mouse_move(dx, dy, input_disable == 0 ? a : 0, b);
}

void clevel::r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt)
{
    if (!level_input_open(*this))
        return;
    if (cnet_input* queue = input_queue(*this))
        queue->rcv_pad(lx, ly, rx, ry, lt, rt);
}

bool clevel::r_filter_keys(int action, int key) const
{
    switch (action) {
    case input_action::pause:
    case input_action::quit:
    case input_action::console:
    case input_action::menu_enter:
        return false;
    default:
        return key != int(uinput::key_escape);
    }
}

bool clevel::process_special_keys(int, int key, int, int)
{
    // Returning false on the menu level lets the start key go on through the normal press
    // handling.
    if (key != int(uinput::key_pad_start) || on_menu_level(*this))
        return false;
    open_main_menu();
    return true;
}

void clevel::on_changemenumap()
{
    // A dead controlled object blocks the menu, but having no controlled object does not.
    uobject* object = controlled_entity();
    if (object && !object->is_alive())
        return;
    if (!on_menu_level(*this))
        open_main_menu();
}

// ---- connect points ------------------------------------------------------------

bool clevel::on_key_connect_point(int action, u32 kind, int key, const gtl::weak_ptr<uobject>& object, int repeat)
{
    // A trigger may unlink itself while it runs: walk a copy.
    const u_vector<vs::trigger_input*> triggers = input_triggers;
    // The result is only collected, never used to stop early: one trigger handling the action does
    // not keep it from the others.
    bool handled = false;
    for (vs::trigger_input* trigger : triggers)
        if (trigger->trigger(action, kind, object, repeat | int(kind & 4)))
            handled = true;
    // Bit 2 marks a release, as on_pad_connect_point sends it, and navigation is not told of
    // those.
    if ((kind & 2) == 0 && on_navi_key_connect_point(action, kind, key))
        handled = true;
    return handled;
}

void clevel::on_pad_connect_point(float& x, float& y, const gtl::weak_ptr<uobject>& object)
{
    // Navigation goes first and takes the axes by reference, so the directions below are worked
    // out from whatever it leaves in them.
    on_navi_pad_connect_point(x, y);
    for (const pad_step& step : pad_steps) {
        float& axis = step.vertical ? y : x;
        const bool pressed = axis * step.sign > pad_epsilon;
        u8& state = pad_states[step.direction];
        // Repeat is 1 when the direction has not changed since the last call. A stick pushed
        // forward sends kind 1 with repeat 0, then repeat 1 while held, then kind 2 with repeat 0
        // on letting go; at rest it keeps sending kind 2 with repeat 1.
        const int repeat = state == u8(pressed) ? 1 : 0;
        const bool handled = on_key_connect_point(step.action, pressed ? 1 : 2, 0, object, repeat);
        // A handled direction uses the axis up.
        if (pressed && handled)
            axis = 0;
        // Stored after the triggers ran, so get_async_action_state still reports the previous
        // state to them. It uses the value tested before the axis was cleared, so a handled
        // direction still counts as held next time.
        state = u8(pressed);
    }
}

u32 clevel::get_async_action_state(int action) const
{
    // A held stick direction answers first; otherwise the key bound to the action decides, and an
    // unbound action gives 0.
    for (const pad_step& step : pad_steps)
        if (step.action == action && pad_states[step.direction] != 0)
            return pad_states[step.direction];
    if (!g_input)
        return 0;
    const int key = g_input->find_action_bind(action, false);
    return key < 0 ? 0 : u32(g_input->get_async_key_state(key));
}

void clevel::on_menu_event(umainmenu::emenu_events event, const gtl::weak_ptr<uobject>& object)
{
    // Fixed before the first call, so that no trigger is called twice
    // however the list changes meanwhile.
    u_vector<vs::trigger_menu_event*> chosen;
    for (vs::trigger_menu_event* trigger : menu_event_triggers)
        if (trigger->check_event(event))
            grown(chosen.push_back(trigger), "menu-event triggers");
    for (vs::trigger_menu_event* trigger : chosen)
        trigger->trigger(event, object);
}

// ---- navigation ---------------------------------------------------------------------

bool clevel::on_navi_key_connect_point(int action, u32, int key)
{
    bool handled = false;
    // The size is read again on each pass, so a trigger appended during the walk is reached as
    // well.
    for (u32 i = 0; i < navigation_triggers.size(); ++i)
        if (navigation_triggers[i]->key_connect_point(action, key))
            handled = true;
    return handled;
}

void clevel::on_navi_pad_connect_point(float& x, float& y)
{
    for (u32 i = 0; i < navigation_triggers.size(); ++i)
        navigation_triggers[i]->pad_connect_point(x, y);
}

void clevel::on_menu_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                   bool flag)
{
    for (u32 i = 0; i < navigation_triggers.size(); ++i)
        navigation_triggers[i]->navi_item_interest(object, item, flag);
}

void clevel::navi_object_select(const gtl::weak_ptr<uobject>& object, u32 index)
{
    for (u32 i = 0; i < navigation_triggers.size(); ++i)
        navigation_triggers[i]->on_navi_item_select(object, index);
}

void clevel::on_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                   bool flag)
{
    uobject* user = object.get();
    // This only sends a use request for a living user; the local navi_use triggers are run by
    // do_navi_item_interest.
    if (!user || !user->is_alive() || !unet)
        return;
    unet->send_use(object, item, net_core::euse_mode(flag ? 10 : 9), 0);
}

void clevel::do_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                   bool flag)
{
    if (!flag)
        return;
    for (u32 i = 0; i < navi_use_triggers.size(); ++i)
        navi_use_triggers[i]->navi_use(object, item, true);
}

void clevel::force_use(bool on)
{
    // Calls nest: after two with true and one with false, input_allow is 1 and use still passes
    // the gate. An extra false at zero changes nothing.
    if (on)
        ++input_allow;
    else if (input_allow > 0)
        --input_allow;
}

void clevel::enable_input()
{
    if (input_disable == 0)
        return;
    // Disabling is counted, so going from 2 to 1 leaves input off. The resend waits for zero
    // because gate_open would drop the presses before that.
    if (--input_disable == 0 && g_input)
        g_input->resend_key_press();
}
