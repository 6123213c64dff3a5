/*
 * Ties an attachment copy to the firearm in `attacher`: acceptance, holder and visibility are
 * worked out from that reference on call, so a firearm that is gone turns the answers into false,
 * null or hidden. try_activate checks acceptance and then runs activate, which brings up the view
 * model and switches the state that is_hidden and the loose-copy update_visibility read back. The
 * world-object overrides keep the part undrawn on its own, impossible to take, and destroyed once
 * it is cloned without a parent.
 */
#include "game/weapons/attachments/weapon_item.h"

#include <algorithm>

#include "core/math/constants.h"
#include "objects/base/human.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool living_object_of(const uobject* object)
{
    return object && object->is_alive();
}

} // namespace

weapon_item::weapon_item() : operable_item(static_cast<uobject*>(this)) {}

weapon_item::~weapon_item()
{
    attacher.reset();
}

// ---- the firearm's acceptance ------------------------------------------------------------------

bool weapon_item::accepted() const
{
    uobject* firearm = attacher.get();
    inventory_item* part = firearm ? firearm->dcast_inventory_item() : nullptr;
    return part && part->check_attach_enable_vec(kinds());
}

weapon_magazined* weapon_item::attacher_firearm() const
{
    uobject* firearm = attacher.get();
    return firearm ? firearm->dcast_weapon_magazined() : nullptr;
}

human* weapon_item::attacher_holder() const
{
    uobject* firearm = attacher.get();
    uobject* holder = firearm ? firearm->parent.get() : nullptr;
    return holder ? holder->dcast_human() : nullptr;
}

bool weapon_item::update_visibility(uobject* host)
{
    inventory_item* part = host ? host->dcast_inventory_item() : nullptr;
    // Only a hosting network core takes the request; otherwise nothing
    // was asked for.
    if (!part || !part->check_attach_enable_vec(kinds()) || !g_level || !unet || unet->is_client())
        return false;
    // True means only that the request was made; the copy does not exist yet when this returns.
    g_level->add_serial_clone(object_ref(this), object_ref(host), 1, 0, 0);
    return true;
}

bool weapon_item::update_visibility()
{
    uobject* firearm = attacher.get();
    // A parent means the copy still hangs on something, so only a loose one goes on to attach().
    if (!firearm || !accepted() || !activated() || parent.get())
        return false;
    firearm->attach(object_ref(this), item_params().attach_hud_loc, m43f_identity, 0, 0, 0);
    return true;
}

bool weapon_item::try_activate(bool check_only)
{
    if (!accepted())
        return false;
    // accepted() has just found a live firearm, so activate() does not stop at its own attacher
    // test and its answer can be dropped.
    if (!check_only)
        (void)activate();
    return true;
}

// ---- activation --------------------------------------------------------------------------------

bool weapon_item::activate()
{
    if (!attacher.get())
        return false;
    // Null for a firearm that no human carries; the state below is switched all the same.
    human* holder = attacher_holder();
    chud_item_container::activate(holder);
    // The container lends the view model whoever holds the firearm; only a
    // holder who sees the first-person view keeps it (a laser sight shows
    // its world laser to everyone else).
    if (!holder_hud_visible(holder))
        destroy_hud_item();
    do_state_switch(state_active, 1);
    // The qualified name reaches the inventory part's byte, which this class's activated() method
    // hides.
    inventory_item_object::activated = 1;
    return true;
}

void weapon_item::deactivate()
{
    do_state_switch(state_inactive, 1);
    inventory_item_object::activated = 0;
}

bool weapon_item::is_hidden() const
{
    uobject* firearm = attacher.get();
    if (!living_object_of(firearm))
        return true;
    const inventory_item* part = firearm->dcast_inventory_item();
    // A hidden firearm hides its attachment too, whatever the attachment's own state.
    if (!part || part->is_hidden())
        return true;
    return !activated();
}

void weapon_item::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    if (chud_item* view = create_hud_item(0))
        view->request_attach(item_params().attach_hud_loc);
}

// ---- the world object --------------------------------------------------------------------------

void weapon_item::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    // The holder is found through the parent chain (firearm, then carrier), not through `attacher`
    // as in attacher_holder(): a loose copy is updated with no holder even while its firearm is
    // carried.
    uobject* up = parent.get();
    uobject* carrier = up ? up->parent.get() : nullptr;
    human* holder = carrier ? carrier->dcast_human() : nullptr;
    update_held(dt, holder ? static_cast<uobject*>(holder) : nullptr);
}

void weapon_item::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    chud_item_container::unload_dynamic();
}

void weapon_item::load_dynamic(u_archive& in, u16 version)
{
    inventory_item_object::load_dynamic(in, version);
    chud_item_container::load_dynamic(in, version);
    // Drawn only through its firearm, and no shell of its own when it
    // becomes independent.
    set_object_flag(object_flag::visible, false);
    entity_flags |= entity_flag::no_runtime_shell;
}

void weapon_item::save_dynamic(u_archive& out)
{
    inventory_item_object::save_dynamic(out);
    chud_item_container::save_dynamic(out);
}

void weapon_item::reduce_health(const hit_info& hit, float& value)
{
    hit_info capped = hit;
    // The power handed on is the health above the floor: health 0.5 gives 0.49, and health 0.005
    // gives 0, since a negative power must not reach the base.
    capped.power = std::max(value - health_floor, 0.0f);
    inventory_item_object::reduce_health(capped, value);
}

void weapon_item::on_after_cloned(const object_ref& up)
{
    inventory_item_object::on_after_cloned(up);
    update_use_flags();
    if (!up.get() && g_entities)
        g_entities->e_destroy(object_ref(this), 0);
}

void weapon_item::update_use_flags()
{
    // Never takeable, for no reason: never useful either.
    set_object_flag(object_flag::useful, false);
}

bool weapon_item::can_be_taken(const cplayer*, int, int& reason, int, u32) const
{
    // Written on each call, so the caller never reads an unset reason.
    reason = 0;
    return false;
}
