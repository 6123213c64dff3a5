/*
 * Turns two skeleton locators into matrices for the muzzle and the shell ejection each HUD frame,
 * and plays a particle flame at the first. update_hud_state refreshes both matrices, the flame
 * callbacks start, move and stop the effect, and hud_render adds it to the draw state while it
 * plays. Locator ids come from params, a borrowed pointer that may be null, in which case 0xFFFF
 * stands for no locator. After construction, fire_matrix is written under m_fire_lock, the lock
 * fire_matrix_copy takes to read it.
 */
#include "game/weapons/weapon_hud_item.h"

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/weapon_params.h"
#include "particles/particle_effect.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/server.h"

namespace {

_matrix unset_matrix()
{
    _matrix m = m4f_identity;
    // Squaring this coordinate goes far past valid_limit, so matrix_valid answers false until init
    // or a HUD frame stores a real position.
    m.c = {weapon_hud_item::unset_position, weapon_hud_item::unset_position, weapon_hud_item::unset_position, 1};
    return m;
}

} // namespace

// ---- static parameters ---------------------------------------------------------------------

weapon_hud_item::static_params::static_params()
{
    // The header gives this array no initial values. 0xFFFF marks an absent part, which
    // locator_matrix and update_visibility both skip.
    for (u16& part : parts)
        part = 0xFFFF;
}

void weapon_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16)
{
    flags = 0;
    // Flags are rebuilt from zero, each true key setting its own bit: a key with bit 3 adds 8.
    for (const weapon_data::attach_flag_key& flag : weapon_data::attach_flag_keys)
        if (in.r_bool(0, flag.key))
            flags |= 1u << flag.bit;
    fire_bone = r_locator(in, 0, "fire_bone", view);
    shell_bone = r_locator(in, 0, "shell_bone", view);
    for (u32 i = 0; i < weapon_data::hud_part_count; ++i)
        parts[i] = r_locator(in, 0, weapon_data::hud_part_keys[i], view);
}

void weapon_hud_item::static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    // The reverse of load: flags of 8 writes true for the key with bit 3 and false for the others.
    // A bit without a key is not written.
    for (const weapon_data::attach_flag_key& flag : weapon_data::attach_flag_keys)
        out.w_bool(0, flag.key, "bool", (flags >> flag.bit) & 1);
    w_locator(out, 0, "fire_bone", "locator_id", view, fire_bone);
    w_locator(out, 0, "shell_bone", "locator_id", view, shell_bone);
    for (u32 i = 0; i < weapon_data::hud_part_count; ++i)
        w_locator(out, 0, weapon_data::hud_part_keys[i], "locator_id", view, parts[i]);
}

// ---- life ------------------------------------------------------------------------------------

weapon_hud_item::weapon_hud_item(const gtl::intrusive_ptr<urender::model>& hud_model)
    : chud_item(hud_model), fire_matrix(unset_matrix()), shell_matrix(unset_matrix())
{
}

weapon_hud_item::~weapon_hud_item()
{
    // The shooting object holds a bare pointer back to this listener, which would dangle after
    // destruction. It is cleared only while it still points here, so another listener set since
    // then stays registered.
    if (shooting && shooting->flame == this)
        shooting->flame = nullptr;
}

void weapon_hud_item::init()
{
    chud_item::init();
    {
        // Replaces the unset position with the item's own transform, so there is a usable fire
        // point before the first HUD frame computes the locator.
        threading::scoped_lock<threading::spin_lock> hold(m_fire_lock);
        fire_matrix = transform;
    }
    shell_matrix = transform;
}

void weapon_hud_item::deinit()
{
    chud_item::deinit();
}

void weapon_hud_item::update_hud_state()
{
    // Computed into a local so the spin lock covers just the copy and not the skeleton work. The
    // result is ignored: with a hidden or missing locator the identity is stored, not the previous
    // frame's matrix.
    _matrix fire;
    (void)calc_fire_matrix(fire);
    {
        threading::scoped_lock<threading::spin_lock> hold(m_fire_lock);
        fire_matrix = fire;
    }
    (void)calc_shell_matrix(shell_matrix);
}

_matrix weapon_hud_item::fire_matrix_copy() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_fire_lock);
    // The returned copy is built before hold is destroyed, so a reader cannot see a half-written
    // matrix from update_hud_state.
    return fire_matrix;
}

// ---- fire and shell ----------------------------------------------------------------------------

bool weapon_hud_item::locator_matrix(u16 locator, _matrix& out) const
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // The 0xFFFF and null tests come first, so the skeleton is never asked about an absent
    // locator.
    if (locator == 0xFFFF || !skeleton || !skeleton->attp_visible(locator)) {
        out = m4f_identity;
        return false;
    }
    // The locator's transform within the model is combined with the item's transform. Matrix
    // products do not commute, so the operand order matters.
    out = urender::mul(urender::from_43T(skeleton->attp_transform(locator, 0)), transform);
    return true;
}

bool weapon_hud_item::calc_fire_matrix(_matrix& out)
{
    return locator_matrix(params ? params->fire_bone : u16(0xFFFF), out);
}

bool weapon_hud_item::calc_shell_matrix(_matrix& out)
{
    // The skeleton is updated before the shell locator is read. Without a model this step is
    // skipped and locator_matrix gives the identity.
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        skeleton->serial_update("weapon_hud_item::calc_shell_matrix");
    return locator_matrix(params ? params->shell_bone : u16(0xFFFF), out);
}

// ---- attachment parts --------------------------------------------------------------------------

void weapon_hud_item::update_visibility(int, int, int)
{
    if (!params)
        return;
    // The three arguments are unused here; every part is hidden whatever they hold, and entries of
    // 0xFFFF drop out in the two-argument overload.
    for (u16 part : params->parts)
        update_visibility(part, false);
}

void weapon_hud_item::update_visibility(u16 locator, bool visible)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    if (locator == 0xFFFF || !skeleton || skeleton->attp_visible(locator) == visible)
        return;
    skeleton->attp_visible(locator, visible ? 1 : 0, 1);
}

// ---- flame -------------------------------------------------------------------------------------

matrix_43T weapon_hud_item::flame_sim_transform() const
{
    // Pairs with hud_render, which picks the opposite matrix, so the fire matrix is applied once:
    // either in the simulation or at drawing. Changing one side alone would apply it twice or not
    // at all.
    return flame_parts_restricted() ? m43f_identity : urender::to_43T(fire_matrix);
}

bool weapon_hud_item::on_start_flame_particles(const str_shared& name)
{
    if (name.size() == 0)
        return false;
    rparticles::effect* control = flame_model ? flame_model->p_control() : nullptr;
    // A looped flame that is already playing carries on undisturbed, whatever name is asked for.
    if (control && control->looped() && control->playing())
        return false;
    if (!flame_model || flame_model->name() != name) {
        // The model is kept between shots and replaced only when the name differs. The control
        // must be fetched again, as the earlier one belonged to the replaced model; it is null if
        // creation gave nothing.
        flame_model = g_render->model_create_particles(name);
        control = flame_model ? flame_model->p_control() : nullptr;
    }
    if (!control)
        return false;
    // A one-shot flame still playing from the last shot is rewound, so rapid fire restarts it; a
    // finished or new one is started at the simulation transform.
    if (control->playing())
        control->rewind();
    else
        control->play(flame_sim_transform(), {0, 0, 0}, 1, 1);
    return false;
}

void weapon_hud_item::on_update_flame_particles(u32)
{
    rparticles::effect* control = flame_model ? flame_model->p_control() : nullptr;
    if (!control || !control->playing())
        return;
    control->move(flame_sim_transform(), {0, 0, 0}, {1, 1, 1});
    control->update(0);
}

void weapon_hud_item::on_stop_flame_particles()
{
    // Only the effect stops. The model stays in flame_model, so the next start with the same name
    // reuses it.
    if (rparticles::effect* control = flame_model ? flame_model->p_control() : nullptr)
        control->stop(1);
}

void weapon_hud_item::hud_render(hud_renderstate& state)
{
    chud_item::hud_render(state);
    rparticles::effect* control = flame_model ? flame_model->p_control() : nullptr;
    if (!control || !control->playing())
        return;
    // The complement of the simulation's transform.
    const matrix_43T draw = flame_parts_restricted() ? urender::to_43T(fire_matrix) : m43f_identity;
    (void)state.add_extra(flame_model.get(), draw);
}

// ---- hooks the firearms fill -------------------------------------------------------------------

void weapon_hud_item::on_aim_start(const str_shared&, const str_shared&, float) {}
void weapon_hud_item::on_aim() {}
void weapon_hud_item::on_aim_end(const str_shared&, const str_shared&, float) {}
void weapon_hud_item::on_lean_start(float) {}
void weapon_hud_item::on_lean(float) {}
void weapon_hud_item::on_lean_end(float) {}
void weapon_hud_item::stop_comp_track(const str_shared&) {}
void weapon_hud_item::on_reload_end() {}
void weapon_hud_item::on_gasmask_clear(const str_shared&) {}
void weapon_hud_item::on_gasmask_clear_lighter(const str_shared&) {}
void weapon_hud_item::on_switch2_drop() {}
void weapon_hud_item::on_show_wpn(weapon*) {}

bool weapon_hud_item::get_sound_position(u32 kind, _vector& out) const
{
    // The shell locator only decides whether this kind is available; the point itself is a fixed
    // offset from the item's transform. With an unrotated transform at (10, 0, 5) it is (11.3,
    // -1.5, 5.4).
    if (kind == 2 && params && params->shell_bone != 0xFFFF) {
        out = transform_point(_vector{1.3f, -1.5f, 0.4f, 1.0f}, transform);
        return true;
    }
    // Rejects the unset position. On a false return, out is left untouched.
    if (kind == 1 && matrix_valid(fire_matrix)) {
        out = fire_matrix.c;
        return true;
    }
    return false;
}
