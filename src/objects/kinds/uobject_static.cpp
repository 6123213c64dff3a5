/*
 * Loads, saves and builds the collision form of a prop that stays still. load_dynamic decodes the
 * stored flags into form parameters and makes the form from them; save_dynamic reads the
 * parameters back from the live form, as the prop keeps no copy. The static helpers work on a
 * given handle, and the member versions apply them to the prop's own. update_state takes the prop
 * off the scheduler at the end of its first run.
 */
#include "objects/kinds/uobject_static.h"

#include "core/archive/archive_stream.h"
#include "core/archive/u_archive.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u8 flag_raycast = 0x01;
constexpr u8 flag_fixed_sector = 0x02;
constexpr u8 flag_group_from_model = 0x04;
// From this version the group-from-model bit is stored inverted.
constexpr u16 inverted_group_version = 24;
// Before this version the collision group is read but not used.
constexpr u16 group_version = 16;

} // namespace

void uobject_static::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    const u8 flags = in.r_bool8(0, "flags");
    const u8 group = in.r_u8(0, "collision_group");
    if (flags & flag_fixed_sector)
        object_flags |= fixed_sector;
    else
        object_flags &= ~fixed_sector;
    form_params params;
    params.raycast = flags & flag_raycast;
    params.group = version >= group_version ? group : 0;
    const bool group_bit = flags & flag_group_from_model;
    // The same bit means opposite things across versions: flags 0x05 give raycast with the group
    // from the model in version 23, and raycast without it in version 24.
    params.group_from_model = version >= inverted_group_version ? !group_bit : group_bit;

    object_flags |= object_flag::visible;
    create_cform(params);
    collidable(cform != nullptr);
    if (object_flags & fixed_sector) {
        sector = 0;
        freeze_sector(true);
        type_flags.fetch_or(query_flag::fixed_sector, std::memory_order_relaxed);
    }
}

void uobject_static::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    const form_params params = cform_params();
    // Writes the inverted meaning of the group bit, so a prop without a form, which reports the
    // defaults, stores 0x04, or 0x06 with a fixed sector.
    const u8 flags = u8((params.raycast ? flag_raycast : 0) | (object_flags & fixed_sector ? flag_fixed_sector : 0) |
                        (params.group_from_model ? 0 : flag_group_from_model));
    out.w_bool8_bits(0, "flags", "bool8", flags);
    out.w_u8(0, "collision_group", "u8", u8(params.group));
}

uobject_static::form_params uobject_static::cform_params() const
{
    form_params params;
    if (cform) {
        params.raycast = cform->physx__raycast();
        params.group = cform->physx__clg();
        params.group_from_model = cform->physx__clg_from_model();
    }
    return params;
}

// Does not touch the collidable state, which the caller sets afterwards from whether a form came
// out.
void uobject_static::create_cform(const form_params& params)
{
    create_cform(cform, *this, params);
}

void uobject_static::create_cform(gtl::intrusive_ptr<icform>& form, uobject& owner, const form_params& params)
{
    // Both early returns leave the handle as it was, so a caller that replaces a form must delete
    // the old one first.
    if (!owner.model)
        return;
    if (!params.raycast && params.group == icform::default_group && !params.group_from_model)
        return;
    form = g_nx_cform_creator->create_static_mesh_form(object_ref(&owner), params.raycast, params.group,
                                                       params.group_from_model);
}

void uobject_static::delete_cform()
{
    delete_cform(cform);
    collidable(false);
}

void uobject_static::delete_cform(gtl::intrusive_ptr<icform>& form)
{
    if (form)
        form->destroy(true);
    form = nullptr;
}

void uobject_static::unload_dynamic()
{
    uobject::unload_dynamic();
    delete_cform();
}

void uobject_static::update_state(u32 time)
{
    uobject::update_state(time);
    still_count(7);
    g_entity_scheduler.unregister_(object_ref(this));
}
