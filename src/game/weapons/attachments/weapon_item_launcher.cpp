/*
 * Loads and saves the launcher attachment by running the attachment's part first and the launcher
 * block's part second, so each load and its save must keep the same order. The view model's motion
 * filter sits beside them and works apart from the archives.
 */
#include "game/weapons/attachments/weapon_item_launcher.h"

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "uRender/models/model.h"

namespace {

constexpr uskeleton::motion_id no_motion = 0xFFFF;

} // namespace

// The locator that need_attach fills is not used here; its answer alone counts. While attaching is
// needed, a missing model, control or skeleton refuses the motion.
bool weapon_item_launcher_hud_item::valid_for_anim(const str_shared& name) const
{
    str_shared locator;
    if (!need_attach(locator))
        return true;
    const uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    const uskeleton::skeleton_value* bones = skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    return bones && bones->find_motion(name) != no_motion;
}

void weapon_item_launcher::static_params::load(u_archive& in, u16 version)
{
    weapon_item_static_params::load(in, version);
    launcher.load(in, version);
}

void weapon_item_launcher::static_params::save(u_archive& out) const
{
    weapon_item_static_params::save(out);
    launcher.save(out);
}

const launcher_base::static_params* weapon_item_launcher::current_params() const
{
    // Tested first because launcher_item_record dereferences params.
    return params ? &launcher_item_record().launcher : nullptr;
}

void weapon_item_launcher::load_dynamic(u_archive& in, u16 version)
{
    weapon_item::load_dynamic(in, version);
    launcher_base::load_dynamic(in, version);
}

void weapon_item_launcher::save_dynamic(u_archive& out)
{
    weapon_item::save_dynamic(out);
    launcher_base::save_dynamic(out);
}

void weapon_item_launcher::load_active(u_archive& in, u16 version)
{
    // Starts from inventory_item_object's active data, unlike load_dynamic, which goes through
    // weapon_item; save_active matches this.
    inventory_item_object::load_active(in, version);
    launcher_base::load_active(in, version);
}

void weapon_item_launcher::save_active(u_archive& out)
{
    inventory_item_object::save_active(out);
    launcher_base::save_active(out);
}
