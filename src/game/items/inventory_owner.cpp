#include "game/items/inventory_owner.h"

#include "game/items/inventory_player.h"

inventory_owner::inventory_owner(human& body) : m_body(body), m_kept_state(u8(eslot::no_slot)) {}

inventory_owner::~inventory_owner() = default;

void inventory_owner::create_inventory_player()
{
    if (!m_inventory)
        m_inventory = std::make_unique<inventory_player>(m_body, m_kept_state);
}

void inventory_owner::destroy_inventory_player()
{
    if (!m_inventory)
        return;
    m_kept_state = m_inventory->state_byte();
    m_inventory.reset();
}

inventory* inventory_owner::owned_inventory() const { return m_inventory.get(); }

void inventory_owner::unload_inventory()
{
    if (m_inventory)
        m_inventory->unload_dynamic();
}
