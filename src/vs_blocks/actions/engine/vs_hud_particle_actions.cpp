/*
 * Starts, stops and wipes particle effects in the HUD through the HUD manager. The play block goes
 * through the base action when "target" has links; with none it calls execute or execute_detach
 * itself with an empty object, which works because neither looks at its argument. Where no HUD
 * exists the effect calls are skipped, yet playing still reaches on_end, so the graph goes on. The
 * loaders read all their fields into locals and commit them only after the archive reports no
 * failure.
 */
#include "vs_blocks/actions/engine/vs_hud_particle_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/hud/ext_particles.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

// ---- play ------------------------------------------------------------------------------

void action_play_hud_particles::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(direction, "direction");
}

bool action_play_hud_particles::has_targets() const
{
    return target.size() > 0;
}

// Both paths end in execute: the base activation reaches it for the linked targets, the direct
// call below runs it once.
void action_play_hud_particles::on_activate()
{
    if (has_targets())
        return action::on_activate();
    // Cleared here too, so that every activation without targets finishes.
    finish_sig = false;
    execute({});
}

// Must test the same condition as on_activate, so that an effect started without targets is also
// stopped without them.
void action_play_hud_particles::on_deactivate()
{
    if (has_targets())
        return action::on_deactivate();
    execute_detach({});
}

void action_play_hud_particles::execute(const gtl::weak_ptr<uobject>&)
{
    if (chudmanager* hud = game_hud()) {
        // The owner is looked up again on each execution, so a changed "direction" link counts
        // from the next activation.
        const gtl::weak_ptr<uobject> owner = target_ref::get_target(direction, 0, 0, 0);
        hud->track_particles().play(particles, group, (flags & flag_camera_fixed) != 0,
                                    (flags & flag_unrotated) != 0, 0, nullptr, owner);
    }
    on_end();
}

void action_play_hud_particles::execute_detach(const gtl::weak_ptr<uobject>&)
{
    // Stops by effect name, not by group, so other effects playing in the same group are left
    // alone. The second argument is true for a stop at once, the inverse of the stored flag.
    if (chudmanager* hud = game_hud())
        hud->track_particles().stop(particles, (flags & flag_deferred_stop) == 0);
}

void action_play_hud_particles::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    str_shared name = archive_fields::r_reference(in, 0, "particles", "particles, str_shared");
    const u16 type = in.r_u16(0, "hud_particles_type");
    const u8 bits = in.r_bool8(0, "particles_flags");
    if (in.failed()) {
        rlog("!G script [%s]: damaged HUD particle block, defaults kept", dbg_script());
        return;
    }
    vfs_trace_particle_system(name, 0);
    particles = name;
    // Only the low byte counts: a stored 0x0102 gives group 2, and saving writes it back as
    // 0x0002.
    group = u8(type & 0xFF);
    // Unknown bits are dropped here and so are not saved again: 0x0D becomes 0x05, fixed to the
    // camera with a deferred stop.
    flags = u8(bits & stored_flags);
}

void action_play_hud_particles::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "particles", "particles, str_shared", particles);
    out.w_u16(0, "hud_particles_type", "u16", group);
    out.w_bool8_bits(0, "particles_flags", "bool8", flags);
}

// ---- stop and wipe ---------------------------------------------------------------------

void action_stop_hud_particles::do_activate()
{
    if (chudmanager* hud = game_hud())
        hud->track_particles().stop(group, !deferred_stop);
}

void action_stop_hud_particles::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    const u8 type = in.r_u8(0, "hud_particles_type");
    const bool deferred = in.r_bool(0, "deferred_stop");
    if (in.failed()) {
        rlog("!G script [%s]: damaged HUD particle stop block, defaults kept", dbg_script());
        return;
    }
    group = type;
    deferred_stop = deferred;
}

void action_stop_hud_particles::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_u8(0, "hud_particles_type", "u8", group);
    out.w_bool(0, "deferred_stop", "bool", deferred_stop);
}

void action_wipe_hud_particles::do_activate()
{
    if (chudmanager* hud = game_hud())
        hud->wipe_hud_particles();
}

} // namespace vs
