// The container's borrowing and giving back of its hud item
// (objects/base/chud_item.h): a shown item is registered with the HUD at
// once; giving it back waits for the game's serial step, when no draw is
// using it, and the HUD keeps it alive until its own serial copy.

#include "objects/base/chud_item.h"

#include "animation/player/animated_control.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace {

void on_serial_destroy_target(void* target)
{
    if (chud_item_container* container = static_cast<uobject*>(target)->dcast_chud_item_container())
        container->on_serial_destroy_hud_item();
}

[[maybe_unused]] const bool s_serial_destroy_registered = serializable_calltarget_registry_instance().append(
    "chud_item_container:on_serial_destroy_hud_item", &on_serial_destroy_target, serializable_callback::kind_object);

} // namespace

chud_item_container::~chud_item_container()
{
    unqueue_destroy();
    if (m_hud_item)
        stop_listening();
    if (m_hud_item_shown)
        on_hud_item_deinit();
}

chud_item* chud_item_container::create_hud_item(int flag)
{
    if (!m_hud_item) {
        chud_item* lent = do_create_hud_item();
        {
            threading::scoped_lock<threading::spin_lock> hold(m_hud_item_lock);
            m_hud_item = lent;
        }
        // A view model shared by its kind may have waited since its last
        // borrower: its motions go on from the moment it is lent, so the
        // first one does not jump ahead by the pause (nor its saved age
        // differ from the time it has been held).
        if (animated_control* player = view_player())
            player->restart_tracks_time();
    }
    if (m_hud_item && flag != 0 && !m_hud_item_shown) {
        // A giving-back still queued would take the item shown now.
        unqueue_destroy();
        on_hud_item_init();
    }
    return m_hud_item.get();
}

void chud_item_container::on_hud_item_init()
{
    m_hud_item_shown = true;
    chud_item& item = *m_hud_item;
    item.init();
    // The container's values are the master copy: the item takes them.
    size_params();
    for (u32 i = 0; i < item.param_values.size() && i < m_params.size(); ++i)
        item.param_values[i] = m_params[i];
    item.listener = dcast_animated_callback();
    item.sequence_owner = this;
    item.active = true;
    if (!g_hud_items)
        return;
    // A motion asked before this item was lent (a device's dress motion
    // comes before its activation lends the item) starts here: its end is
    // timed from now.
    uskeleton::plan plan;
    g_hud_items->anim_play(&item, m_anim_name, 1.0f, true, &plan, true);
    time_guessed_motion(plan);
}

void chud_item_container::on_hud_item_deinit()
{
    m_hud_item_shown = false;
    chud_item& item = *m_hud_item;
    item.deinit();
    item.listener = nullptr;
    item.sequence_owner = nullptr;
    item.active = false;
}

serializable_callback chud_item_container::serial_destroy_callback()
{
    // A world object's giving-back is saved with the game and runs after
    // the load. A container that is no world object (the player's arms)
    // queues a temporary entry: a loaded game borrows again in its first
    // update_state.
    if (uobject* object = container_object()) {
        m_world_object = object;
        return serializable_callback(object, serializable_callback::mark_object, &on_serial_destroy_target);
    }
    return serializable_callback::bind<&chud_item_container::on_serial_destroy_hud_item>(
        this, serializable_callback::mark_temporary);
}

void chud_item_container::destroy_hud_item()
{
    if (!m_hud_item)
        return;
    // Only a shown item may still be drawn this frame; one lent but never
    // shown (and any without a game) goes back at once.
    if (!g_game || !m_hud_item_shown) {
        unqueue_destroy();
        on_serial_destroy_hud_item();
        return;
    }
    // One entry at most: a second request replaces the first.
    g_game->serial_callbacks.remove(serial_destroy_callback());
    g_game->serial_callbacks.add(serial_destroy_callback());
}

void chud_item_container::unqueue_destroy()
{
    if (!g_game)
        return;
    g_game->serial_callbacks.remove(serial_destroy_callback());
    // The destructor no longer sees the world object the entry names.
    if (m_world_object)
        g_game->serial_callbacks.remove(
            serializable_callback(m_world_object, serializable_callback::mark_object, &on_serial_destroy_target));
}

void chud_item_container::on_serial_destroy_hud_item()
{
    if (!m_hud_item)
        return;
    const gtl::intrusive_ptr<chud_item> item = m_hud_item;
    stop_listening();
    if (m_hud_item_shown) {
        on_hud_item_deinit();
        if (g_hud_items)
            g_hud_items->destroy_item(item.get());
    }
    do_destroy_hud_item();
    {
        // `item` keeps it past the lock: no item dies under a spin lock.
        threading::scoped_lock<threading::spin_lock> hold(m_hud_item_lock);
        m_hud_item.reset();
    }
    // A motion still running has no view model left to report its end:
    // the hud update ends it at its time.
    m_timed_end = true;
    on_after_hud_item_destroy();
}

void chud_item_container::unload_dynamic()
{
    m_running = m_notify = false;
    m_vs_finish = serializable_callback();
    unqueue_destroy();
    on_serial_destroy_hud_item();
    m_hud_mode = false;
}

bool chud_item_container::holder_hud_visible(uobject* holder) const
{
    const human* viewer = holder ? holder->dcast_human() : nullptr;
    return viewer && viewer->hud_visible();
}

void chud_item_container::hud_mode(bool on)
{
    m_hud_mode = on;
    if (on)
        (void)create_hud_item(1);
    else
        destroy_hud_item();
}

void chud_item_container::update_state(uobject* holder)
{
    // A long frame may carry the motion past a time tag and its end at
    // once: the view model catches up first, so that the tag is told before
    // the end. A tag's handler may have started another motion, timed anew.
    if (m_running && engine.timing().engine_time() > m_anim_end_time) {
        advance_view_motions(true);
        if (m_running && engine.timing().engine_time() > m_anim_end_time)
            hud_anim_stop();
    }
    m_hud_mode = holder_hud_visible(holder) && !is_hidden();
    if (m_hud_mode) {
        (void)create_hud_item(1);
        return;
    }
    if (m_hud_item)
        destroy_hud_item();
}

void chud_item_container::update_held(u32 dt, uobject* holder)
{
    // A shown item whose holder no longer sees through the hud (another
    // player took the view, the holder died or left the first-person eye)
    // is dropped by update_state, which also ends its motion at its time:
    // the HUD's sequences report no end of their own.
    if (m_hud_mode || m_hud_item_shown || holder_hud_visible(holder))
        update_state(holder);
    update_hud(dt, holder);
}
