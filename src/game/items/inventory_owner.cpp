#include "game/items/inventory_owner.h"

#include "core/archive/u_archive.h"
#include "game/items/inventory_player.h"
#include "objects/base/human.h"

inventory_owner::inventory_owner(human* holder) : m_holder(holder), m_inventory(std::make_unique<inventory>(holder))
{
    m_inventory->owner(this);
}

inventory_owner::~inventory_owner() = default;

void inventory_owner::on_load_static_data() { m_inventory->owner(this); }

void inventory_owner::create_inventory_player()
{
    if (m_player || !m_holder)
        return;
    auto made = std::make_unique<inventory_player>(*m_holder);
    // The const form is the player's take-over; init(inventory*) is the
    // base's own (nothing).
    made->init(static_cast<const inventory*>(m_inventory.get()));
    m_player = made.get();
    m_inventory = std::move(made);
}

void inventory_owner::destroy_inventory_player()
{
    if (!m_player)
        return;
    auto plain = std::make_unique<inventory>(m_holder);
    m_player->deinit(plain.get());
    m_player = nullptr;
    m_inventory = std::move(plain);
}

inventory* inventory_owner::owned_inventory() const { return m_player; }

void inventory_owner::load_dynamic(u_archive& in)
{
    m_inventory->load_dynamic(in);
    // A level's own record that names the item in the hands puts it there
    // once the level runs, as a saved game's does.
    if (m_inventory->active_item_id_stored() != inventory::no_item)
        loaded_active();
}

void inventory_owner::save_dynamic(u_archive& out) const
{
    if (m_player) {
        out.w_u16(0, "active_item", "u16", m_player->active_item_id());
        return;
    }
    // A body that never took control holds the loaded id with nothing in
    // its hands yet: the id is saved again rather than lost.
    const inventory& plain = *m_inventory;
    if (!plain.active_item(1, 1, 0) && plain.active_item_id_stored() != inventory::no_item) {
        out.w_u16(0, "active_item", "u16", plain.active_item_id_stored());
        return;
    }
    plain.save_dynamic(out);
}

void inventory_owner::loaded_active()
{
    // The plain inventory keeps the id; the player's inventory marks it due
    // when it takes over.
    if (m_player)
        m_player->after_load_due();
}

void inventory_owner::update_inventory_owner()
{
    if (m_player)
        m_player->update();
}

void inventory_owner::unload_dynamic()
{
    m_inventory->unload_dynamic();
    m_inventory->owner(this);
}

void inventory_owner::load_active(u_archive& in, u16 version)
{
    m_inventory->load_active(in, version);
    m_item_to_spawn = in.r_str(0, "_item_to_spawn");
    m_ammo_in_box_to_spawn = in.r_u32(0, "_ammo_in_box_to_spawn");
    loaded_active();
}

void inventory_owner::save_active(u_archive& out) const
{
    m_inventory->save_active(out);
    out.w_str(0, "_item_to_spawn", "stringz", m_item_to_spawn);
    out.w_u32(0, "_ammo_in_box_to_spawn", "u32", m_ammo_in_box_to_spawn);
}

u16 inventory_owner::object_id() const { return m_holder ? m_holder->id : uobject::no_id; }

bool inventory_owner::is_player() const { return m_holder && m_holder->dcast_cplayer() != nullptr; }
