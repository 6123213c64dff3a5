// The container's borrowing and giving back of its hud item
// (objects/base/chud_item.h): a shown item is registered with the HUD at
// once; giving it back waits for the game's serial step, when no draw is
// using it, and the HUD keeps it alive until its own serial copy.

#include "objects/base/chud_item.h"

#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"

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
    if (!m_hud_item)
        m_hud_item = do_create_hud_item();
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
    m_hud_item->init();
    m_hud_item->active = true;
}

void chud_item_container::on_hud_item_deinit()
{
    m_hud_item_shown = false;
    m_hud_item->active = false;
    m_hud_item->deinit();
}

serializable_callback chud_item_container::serial_destroy_callback()
{
    // The container is not always a world object (the player's arms are
    // not): the entry is never saved, and a loaded game borrows again in
    // its first update_state.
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
    if (g_game)
        g_game->serial_callbacks.remove(serial_destroy_callback());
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
    m_hud_item.reset();
}

void chud_item_container::unload_dynamic()
{
    unqueue_destroy();
    on_serial_destroy_hud_item();
    m_hud_mode = false;
}

bool chud_item_container::holder_hud_visible(uobject* holder) const
{
    const human* viewer = holder ? holder->dcast_human() : nullptr;
    return viewer && viewer->hud_visible();
}

void chud_item_container::update_state(uobject* holder)
{
    m_hud_mode = holder_hud_visible(holder) && !is_hidden();
    if (m_hud_mode) {
        (void)create_hud_item(1);
        return;
    }
    if (m_hud_item)
        destroy_hud_item();
}
