#include "game/items/inventory_owner.h"

#include "core/archive/u_archive.h"
#include "game/items/inventory_player.h"

inventory_owner::inventory_owner(human& body)
    : m_body(body), m_kept_state(u8(eslot::no_slot)), m_kept_active_item(inventory_player::no_item)
{
}

inventory_owner::~inventory_owner() = default;

void inventory_owner::create_inventory_player()
{
    if (m_inventory)
        return;
    m_inventory = std::make_unique<inventory_player>(m_body, m_kept_state, m_kept_active_item);
    m_inventory->owner(this);
    if (m_kept_after_load)
        m_inventory->after_load_due();
    m_kept_after_load = false;
}

void inventory_owner::destroy_inventory_player()
{
    if (!m_inventory)
        return;
    m_kept_state = m_inventory->state_byte();
    m_kept_active_item = m_inventory->active_item_id();
    m_kept_after_load = m_inventory->after_load_pending();
    m_inventory.reset();
}

inventory* inventory_owner::owned_inventory() const { return m_inventory.get(); }

void inventory_owner::load_dynamic(u_archive& in)
{
    m_kept_active_item = in.r_u16(0, "active_item");
    if (m_inventory)
        m_inventory->loaded_active_item(m_kept_active_item);
    // A level's own record that names the item in the hands puts it there
    // once the level runs, as a saved game's does.
    if (m_kept_active_item != inventory_player::no_item)
        loaded_active();
}

void inventory_owner::save_dynamic(u_archive& out) const
{
    const u16 id = m_inventory ? m_inventory->active_item_id() : m_kept_active_item;
    out.w_u16(0, "active_item", "u16", id);
}

void inventory_owner::loaded_active()
{
    if (m_inventory)
        m_inventory->after_load_due();
    else
        m_kept_after_load = true;
}

void inventory_owner::update_inventory_owner()
{
    if (m_inventory)
        m_inventory->update();
}

void inventory_owner::unload_inventory()
{
    if (m_inventory)
        m_inventory->unload_dynamic();
}
