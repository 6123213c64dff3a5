/*
 * Carries the shield through its record, its one motion without a view model and its tie to the
 * left hand, leaving the rest to the device. A tag first has to find a view model; then it either
 * switches the state here or goes on to the device.
 */
#include "game/items/left_hand/shield.h"

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "game/items/left_hand/lighter.h"

void shield::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    chud_item_container::load_motions(device_no_hud, in.r_str(0, "device_no_hud"), hud_model);
}

void shield::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_str(0, "device_no_hud", "stringz", device_no_hud.name);
}

void shield::no_hud_deactivate()
{
    const static_params* record = shield_params();
    if (record && !record->disable_hud_anim && record->device_no_hud.count != 0)
        (void)hud_anim_play(hud_visible(), record->device_no_hud, true, -1);
}

void shield::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (!device_hud())
        return;
    const static_params* record = shield_params();
    // An empty name may be held as none or as the empty text.
    const bool both_empty = record && tag.name.size() == 0 && record->no_hud_idle.size() == 0;
    // The match uses up the tag: device::on_event does not see it.
    if (record && (both_empty || tag.name == record->no_hud_idle)) {
        do_state_switch(state_no_hud_idle, 1);
        return;
    }
    device::on_event(tag, time, late);
}

void shield::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    left_hand_attach(*this, true);
}

void shield::on_hud_item_deinit()
{
    chud_item_container::on_hud_item_deinit();
    // Joining and leaving both run the container's part first, so leaving is not the reverse of
    // joining.
    left_hand_attach(*this, false);
}
