// The double-barrelled shotgun's view model: hammers, cartridges in and out
// of the breech, camera tracks per shot and reload step, smoke from the
// opened fired barrels.

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/math/matrix4.h"
#include "game/weapons/special/weapon_duplet.h"
#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

namespace {

using namespace duplet_data;
using duplet_smoke_model = weapon_duplet_hud_item::particle_model;

// Blend times of a motion that never blends.
constexpr float never_blend_time = 1.7014117e38f;
// Both cartridge parts share one channel, while each hammer has its own, so a motion for one
// hammer can start without touching the other's channel.
constexpr u32 duplet_patron_channel = 1, duplet_left_hammer = 2, duplet_right_hammer = 3;
constexpr u32 duplet_track_flags = 32;

// Null when the smoke model was not made, so each caller tests the result before it moves, plays
// or stops an effect.
rparticles::effect* duplet_smoke_control(const duplet_smoke_model& model)
{
    return model ? model->p_control() : nullptr;
}

} // namespace

weapon_duplet_hud_item::~weapon_duplet_hud_item()
{
    for (duplet_smoke_model& smoke : smokes)
        smoke.reset();
}

// The blend comes back so that the caller can change its weight, speed or flags after the start.
// Null is an ordinary result, for example for a part the record leaves at none, and must be tested
// for.
uskeleton::blend* weapon_duplet_hud_item::play_on(u16 part, u16 motion, u32 channel, bool never_blend)
{
    if (part == static_params::none || motion == static_params::none || !hud_model)
        return nullptr;
    uskeleton::skeleton* skeleton = hud_model->control();
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (!player || !player->can_play_motion())
        return nullptr;
    const float blend = never_blend ? never_blend_time : 0.0f;
    return player->play_motion(channel, part, motion, serializable_callback(), nullptr, 1.0f, blend, blend);
}

void weapon_duplet_hud_item::bone_visible(u16 bone, bool visible)
{
    if (bone == static_params::none || !hud_model)
        return;
    if (uskeleton::skeleton* skeleton = hud_model->control())
        skeleton->bone_visible(bone, visible ? 1 : 0, 1);
}

// An empty name plays nothing, so a record may leave out the track of a step. A track already
// running is not stopped here; on_reload does that before it calls this.
void weapon_duplet_hud_item::play_track(const str_shared& track)
{
    if (track.size())
        (void)play_camera_track(*this, track, true, duplet_track_flags, 0.0f, -1.0f, -1.0f);
}

// ---- effects -----------------------------------------------------------------------------------

void weapon_duplet_hud_item::on_load_static_data()
{
    cweapon_magazined_hud_item::on_load_static_data();
    // Without a record the name is empty and both smoke models become null, which turns the later
    // smoke calls into no-ops.
    const str_shared& name = params ? duplet_params().particles_smoke : str_shared::empty;
    // Each side gets a model of its own, because the two effects are moved, started and stopped
    // independently.
    for (duplet_smoke_model& smoke : smokes)
        smoke = name.size() && g_render ? g_render->model_create_particles(name) : nullptr;
}

// Reads the record without a test, so params must be set before activation. Smoke left playing
// from earlier is stopped here.
void weapon_duplet_hud_item::on_activate()
{
    const static_params& r = duplet_params();
    for (u16 part : {r.bone_part_patron_left, r.bone_part_patron_right})
        if (uskeleton::blend* started = play_on(part, r.anim_draw, duplet_patron_channel, false))
            started->weight = 0.2f;
    for (duplet_smoke_model& smoke : smokes)
        if (rparticles::effect* control = duplet_smoke_control(smoke))
            control->stop(0);
}

void weapon_duplet_hud_item::update_hud_state()
{
    cweapon_magazined_hud_item::update_hud_state();
    if (!params)
        return;
    const static_params& r = duplet_params();
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // Only the lower bones serve as anchors, so the smoke of an upper barrel rises from the lower
    // bone of its side.
    const u16 anchors[2] = {r.patron_left_bone_d, r.patron_right_bone_d};
    for (u32 i = 0; i < 2; ++i) {
        // Without a skeleton or an anchor bone the identity stands in, and the smoke then sits at
        // the item's own transform.
        const _matrix bone = skeleton && anchors[i] != static_params::none
                                 ? matrix4::from_43T(skeleton->attp_transform(anchors[i], 0))
                                 : m4f_identity;
        smoke_xforms[i] = matrix4::mul(bone, transform);
        if (rparticles::effect* control = duplet_smoke_control(smokes[i])) {
            control->move(matrix4::to_43T(smoke_xforms[i]), {0, 0, 0}, {1, 1, 1});
            control->update(0);
        }
    }
}

void weapon_duplet_hud_item::hud_render(hud_renderstate& state)
{
    cweapon_magazined_hud_item::hud_render(state);
    for (duplet_smoke_model& smoke : smokes) {
        rparticles::effect* control = duplet_smoke_control(smoke);
        // The order of the tests matters: a stopped effect never takes room in the list, and a
        // refused append is not counted. The matrix is the identity because update_hud_state has
        // already moved the effect into place.
        if (control && control->playing() && state.add_extra(smoke.get(), m43f_identity))
            ++smokes_rendered;
    }
}

// ---- pose, hammers and shots -------------------------------------------------------------------

void weapon_duplet_hud_item::on_init()
{
    const static_params& r = duplet_params();
    for (u16 part : {r.bone_part_patron_left, r.bone_part_patron_right})
        (void)play_on(part, r.anim_idle_patron, duplet_patron_channel, false);
    for (u16 bone : {r.patron_left_bone_d, r.shell_left_bone_d, r.patron_right_bone_d, r.shell_right_bone_d,
                     r.patron_left_bone_u, r.shell_left_bone_u, r.patron_right_bone_u, r.shell_right_bone_u})
        bone_visible(bone, false);
}

// The array is indexed by barrel, so the upper bones read 2 and 3. With loaded {0, 1, 0, 0} only
// the lower right cartridge is shown. The moving cartridge bones are not touched.
void weapon_duplet_hud_item::show_shells(const u8* loaded)
{
    const static_params& r = duplet_params();
    bone_visible(r.shell_left_bone_d, loaded[0]);
    bone_visible(r.shell_left_bone_u, loaded[2]);
    bone_visible(r.shell_right_bone_d, loaded[1]);
    bone_visible(r.shell_right_bone_u, loaded[3]);
}

void weapon_duplet_hud_item::on_boy_update(const u8* loaded)
{
    const static_params& r = duplet_params();
    // One live cartridge in either barrel of a side keeps its hammer cocked. With {0, 1, 0, 0} the
    // left hammer takes its attack motion and the right one its idle motion.
    const bool left_cocked = loaded[0] || loaded[2], right_cocked = loaded[1] || loaded[3];
    uskeleton::blend* started[2] = {
        play_on(r.bone_part_boy_left, left_cocked ? r.anim_boy_idle_left : r.anim_attack_boy_left, duplet_left_hammer,
                left_cocked),
        play_on(r.bone_part_boy_right, right_cocked ? r.anim_boy_idle_right : r.anim_attack_boy_right, duplet_right_hammer,
                true)};
    for (uskeleton::blend* blend : started)
        if (blend) {
            blend->weight = 0.2f;
            // These motions only set a pose. Muted, the attack motion raises no time tags, which
            // would otherwise look like those of a real shot.
            blend->flags |= uskeleton::blend::flag_events_muted;
        }
}

// Accepts 0, 1 and 4; an upper barrel's number (2 or 3) starts nothing, since the upper barrels
// have no hammers of their own.
void weapon_duplet_hud_item::doubletap_anim(duplet_shells barrel, int keep)
{
    const static_params& r = duplet_params();
    uskeleton::blend* last = nullptr;
    if (barrel == left) {
        last = play_on(r.bone_part_boy_left, r.anim_attack_boy_left, duplet_left_hammer, false);
    } else if (barrel == right) {
        last = play_on(r.bone_part_boy_right, r.anim_attack_boy_right, duplet_right_hammer, false);
    } else if (barrel == both) {
        // Both hammers play the same motion, so the left one is muted and the tags come once, from
        // the right.
        if (uskeleton::blend* first = play_on(r.bone_part_boy_left, r.anim_attack_boy_dbl, duplet_left_hammer, false))
            first->flags |= uskeleton::blend::flag_events_muted;
        last = play_on(r.bone_part_boy_right, r.anim_attack_boy_dbl, duplet_right_hammer, false);
    }
    if (!last)
        return;
    last->weight = 0.2f;
    // A nonzero keep plays the motion for its look alone. Otherwise the flag is cleared, so that
    // the tags of this blend get through.
    if (keep)
        last->flags |= uskeleton::blend::flag_events_muted;
    else
        last->flags &= u8(~uskeleton::blend::flag_events_muted);
}

void weapon_duplet_hud_item::on_shoot(u32 kind, float weight)
{
    const static_params& r = duplet_params();
    // The double shot is kind 4 but sits at index 2 of the track array, so the kind cannot serve
    // as an index. Other kinds play no track.
    const str_shared* track = kind == 0   ? &r.camera_track_attack[0]
                              : kind == 1 ? &r.camera_track_attack[1]
                              : kind == 4 ? &r.camera_track_attack[2]
                                          : nullptr;
    if (track && track->size())
        (void)play_camera_track(*this, *track, true, 1, 0.0f, weight, -1.0f);
}

// ---- the reload --------------------------------------------------------------------------------

void weapon_duplet_hud_item::on_reload(int state, const str_shared& motion, const u8* loaded, const bool* fired,
                                       u32 size, u32 available)
{
    const static_params& r = duplet_params();
    // With an empty name or no model the id is none: no motion starts from it, yet the tracks and
    // smoke of the step still run.
    const u16 m = motion.size() && hud_model ? motion_named(hud_model, motion) : static_params::none;
    const float speed = force_anim_speed();
    // Leaves smoke_on as it is, because later steps still read it to learn how the side was
    // opened.
    const auto stop_smoke = [&](u32 side) {
        if (rparticles::effect* control = duplet_smoke_control(smokes[side]))
            control->stop(0);
    };
    const auto start_smoke = [&](u32 side) {
        if (rparticles::effect* control = duplet_smoke_control(smokes[side])) {
            control->stop(0);
            control->play(m43f_identity, {0, 0, 0}, 1, 1);
        }
        // Set even when there is no effect to play: the flag records that the side opened with a
        // fired case, and the choice of camera track in later steps depends on it.
        smoke_on[side] = true;
    };
    // An opened side: its fired cases move out and smoke, else it rests.
    const auto open_side = [&](u32 side, u16 part, u16 patron_d, u16 patron_u, u16 shell_d, u16 shell_u,
                               bool hide_at_rest) {
        uskeleton::blend* started = nullptr;
        // The lower barrel decides for the whole side; the upper case is shown only if it was
        // fired too.
        if (fired[side]) {
            bone_visible(patron_d, true);
            bone_visible(patron_u, fired[side + 2]);
            // The moving bones now stand for the cases, so the seated ones are hidden to avoid
            // showing a cartridge twice.
            bone_visible(shell_d, false);
            bone_visible(shell_u, false);
            if ((started = play_on(part, m, duplet_patron_channel, true)))
                started->weight = 0.2f;
            start_smoke(side);
        } else {
            if ((started = play_on(part, r.anim_idle_patron, duplet_patron_channel, true)))
                started->flags |= uskeleton::blend::flag_events_muted;
            smoke_on[side] = false;
            // True for the left side only. The left barrel fires first and a lone cartridge sits
            // in the right one, so an unfired right side may still hold a live cartridge and its
            // bones stay as they were.
            if (hide_at_rest) {
                bone_visible(patron_d, false);
                bone_visible(shell_d, false);
            }
        }
        if (started)
            started->speed *= speed;
    };
    const auto load_part = [&](u16 part) {
        if (uskeleton::blend* started = play_on(part, m, duplet_patron_channel, true)) {
            // The part plays the same motion as the weapon, whose tags load the cartridges; muted,
            // it does not raise them a second time.
            started->flags |= uskeleton::blend::flag_events_muted;
            started->speed *= speed;
        }
    };
    const bool lower_only = size < 3;
    // False only for a live, unfired cartridge, which stays seated and must not be drawn as
    // moving. This is the same test as weapon_duplet::needs_loading.
    const auto loaded_or_shown = [&](u32 barrel) { return loaded[barrel] ? fired[barrel] : true; };
    switch (state) {
    case 9:
    case 49:
        play_track(r.camera_track_reload[0]);
        open_side(0, r.bone_part_patron_left, r.patron_left_bone_d, r.patron_left_bone_u, r.shell_left_bone_d,
                  r.shell_left_bone_u, true);
        open_side(1, r.bone_part_patron_right, r.patron_right_bone_d, r.patron_right_bone_u, r.shell_right_bone_d,
                  r.shell_right_bone_u, false);
        break;
    case load_double:
        // With four barrels the cartridges at hand are dealt out lower right, upper right, lower
        // left, upper left. With 3 available and all barrels empty, all but the upper left appear;
        // if the lower right is still live, it is skipped and the 3 go to the others. A magazine
        // of two shows both lower ones whatever the count.
        bone_visible(r.patron_right_bone_d, lower_only || loaded_or_shown(1));
        bone_visible(r.patron_right_bone_u, !lower_only && (available >= 2 || (available == 1 && loaded[1])));
        bone_visible(r.patron_left_bone_d, lower_only || available >= 3 || (available == 2 && loaded[1]));
        bone_visible(r.patron_left_bone_u, !lower_only && (available >= 4 || (available == 3 && loaded[1])));
        stop_camera_track(*this, r.camera_track_reload[0]);
        play_track(r.camera_track_reload[1]);
        load_part(r.bone_part_patron_left);
        load_part(r.bone_part_patron_right);
        stop_smoke(0);
        stop_smoke(1);
        break;
    case load_left:
        // With four barrels, 1 available and the lower left still live, only the upper cartridge
        // is shown; with the lower left empty, only the lower one is.
        bone_visible(r.patron_left_bone_d, lower_only || loaded_or_shown(0));
        bone_visible(r.patron_left_bone_u, !lower_only && (available >= 2 || (available == 1 && loaded[0])));
        bone_visible(r.patron_right_bone_d, false);
        bone_visible(r.patron_right_bone_u, false);
        stop_camera_track(*this, r.camera_track_reload[0]);
        play_track(r.camera_track_reload[1]);
        load_part(r.bone_part_patron_left);
        stop_smoke(0);
        break;
    case load_right:
        bone_visible(r.patron_right_bone_d, lower_only || loaded_or_shown(1));
        bone_visible(r.patron_right_bone_u, !lower_only && (available >= 2 || (available == 1 && loaded[1])));
        bone_visible(r.patron_left_bone_d, false);
        bone_visible(r.patron_left_bone_u, false);
        // A left side opened with a fired case has had its own load step, so that step's track is
        // the one to end; otherwise the opening track is still the latest.
        stop_camera_track(*this, smoke_on[0] ? r.camera_track_reload[1] : r.camera_track_reload[0]);
        play_track(r.camera_track_reload[2]);
        load_part(r.bone_part_patron_right);
        stop_smoke(1);
        break;
    case close_breech:
        // The flag set at the opening picks the track to end: the right load's if the right side
        // had a fired case, else the one shared by the left and double loads.
        stop_camera_track(*this, smoke_on[1] ? r.camera_track_reload[2] : r.camera_track_reload[1]);
        play_track(r.camera_track_reload[3]);
        for (u16 part : {r.bone_part_patron_left, r.bone_part_patron_right})
            if (uskeleton::blend* started = play_on(part, m, duplet_patron_channel, true))
                started->weight = 0.2f;
        // Opening hid the seated cartridges of a fired side; they return here according to the
        // barrels that are live now.
        show_shells(loaded);
        break;
    default: break;
    }
}
