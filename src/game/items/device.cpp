#include "game/items/device.h"

#include "core/archive/u_archive.h"

void device::static_params::load(u_archive& in, u16 version)
{
    inventory_item_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    ui.load(in);
}

void device::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    ui.save(out);
}

void device::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    chud_item_container::update_state(parent.get());
}

void device::do_state_switch(u8 state, int flag)
{
    operable_item::do_state_switch(state, flag);
    activated = state == state_activated ? 1 : 0;
}

void device::unload_dynamic()
{
    chud_item_container::unload_dynamic();
    inventory_item_object::unload_dynamic();
}

void device::load_dynamic(u_archive& in, u16 version)
{
    inventory_item_object::load_dynamic(in, version);
    chud_item_container::load_dynamic(in, version);
}

// A state byte past the seven bits of a state (a damaged save) reads as
// none.
void device::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    const u8 state = in.r_u8(0, "_device_state");
    do_state_switch(state > no_state ? no_state : state, 1);
}

void device::save_active(u_archive& out)
{
    inventory_item_object::save_active(out);
    out.w_u8(0, "_device_state", "u8", current_state());
}
