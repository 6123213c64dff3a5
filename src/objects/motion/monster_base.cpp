/*
 * Gives a body its contact strike: random power and impulse drawn within the class record's
 * bounds, and a kinematic shell that is moved along with the body. The shell's name comes from the
 * owner's skeleton data, and create_add_shell_ex returns quietly when the owner is gone, wants no
 * shell or has no name for one. `active` is the state that updating and switching consult before
 * they touch the shell, which may be null.
 */
#include "objects/motion/monster_base.h"

#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "physics/shells/physics_shell.h"

namespace {

// Collision groups of the shell: switched on it meets what bodies meet,
// off (and as made) it stays out of the way.
constexpr u16 group_on = 2;
constexpr u16 group_off = 4;
// The byte every contact of the shell carries: a strike by contact.
constexpr u8 contact_strike = 1;

// The shell name the owner's skeleton data gives, or empty.
str_shared add_shell_name(const uobject& owner)
{
    // A missing link anywhere in the chain yields the empty name, which create_add_shell_ex takes
    // to mean that no shell is wanted.
    if (!owner.model)
        return str_shared::empty;
    const uskeleton::skeleton* bones = owner.skeleton();
    const uskeleton::skeleton_value* data = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    return data ? data->add_shell : str_shared::empty;
}

// lower + r (upper - lower), or 0 when the value is below the lower bound
// (a value equal to it strikes).
void blow(float& value, float lower, float upper)
{
    // The incoming value decides whether there is a blow, not how strong it is: with bounds 10 and
    // 30, 9 becomes 0 while 12 and 500 both become a draw from 10 to 30.
    if (lower > value) {
        value = 0;
        return;
    }
    value = urandom::primary.range(lower, upper);
}

} // namespace

void monster_base::static_params::load(u_archive& in, u16 version)
{
    (void)version;
    // save writes these four in the same order and under the same names; change both together.
    coll_attack_power_lb = in.r_fp32(0, "coll_attack_power_lb");
    coll_attack_power_ub = in.r_fp32(0, "coll_attack_power_ub");
    coll_attack_impulse_lb = in.r_fp32(0, "coll_attack_impulse_lb");
    coll_attack_impulse_ub = in.r_fp32(0, "coll_attack_impulse_ub");
}

void monster_base::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "coll_attack_power_lb", "fp32", coll_attack_power_lb);
    out.w_fp32(0, "coll_attack_power_ub", "fp32", coll_attack_power_ub);
    out.w_fp32(0, "coll_attack_impulse_lb", "fp32", coll_attack_impulse_lb);
    out.w_fp32(0, "coll_attack_impulse_ub", "fp32", coll_attack_impulse_ub);
}

monster_base::~monster_base() { destroy_add_shell(); }

void monster_base::load_dynamic(u_archive& in, const gtl::weak_ptr<uobject>& owner)
{
    (void)in;
    create_add_shell_ex(owner);
}

void monster_base::save_dynamic(u_archive& out) const { (void)out; }

void monster_base::destroy_add_shell()
{
    active = 0;
    cphysics_shell::destroy(shell, 0);
}

void monster_base::create_add_shell_ex(const gtl::weak_ptr<uobject>& owner)
{
    const uobject* body = owner.get();
    if (!body || !body->need_add_shell())
        return;
    const str_shared name = add_shell_name(*body);
    if (name.size() != 0)
        create_add_shell(name, owner);
}

void monster_base::create_add_shell(const str_shared& name, const gtl::weak_ptr<uobject>& owner)
{
    // `made` takes the address of this empty list, so it has to live until the creation call
    // returns.
    const u_vector16<str_shared> no_bones;
    shell_create_params made;
    made.owner = owner.get();
    made.kinematic = 1;
    made.physics_name = name;
    made.fixed_bones = &no_bones;
    made.collision_group = group_off;
    made.type = cphysics_shell::st_additional;
    shell = cphysics_shell::create_mt_safe(made, nullptr, 0);
    if (shell)
        shell->hit_type = contact_strike;
    active = 1;
}

void monster_base::update_add_shell(u32 dt_ms, _matrix& xform)
{
    // The step is passed on in seconds: 16 ms becomes 0.016.
    if (active != 0 && shell)
        shell->interpolate_transform(xform, float(dt_ms) / 1000.0f);
}

void monster_base::add_shell_active(int on, const gtl::weak_ptr<uobject>& owner)
{
    (void)owner;
    // Both sides are compared as truth values, so 5 counts as on just like 1 and causes no second
    // group change.
    if ((on != 0) == (active != 0))
        return;
    active = on != 0 ? 1 : 0;
    if (shell)
        shell->set_collision_group(active ? group_on : group_off);
}

void monster_base::collision_hit_params(u16 bone, float& power, float& impulse) const
{
    (void)bone;
    // Without a class record the bounds are all 0, so a contact's power and impulse both come out
    // as 0.
    static const static_params none;
    const static_params& bounds = params ? *params : none;
    blow(power, bounds.coll_attack_power_lb, bounds.coll_attack_power_ub);
    blow(impulse, bounds.coll_attack_impulse_lb, bounds.coll_attack_impulse_ub);
}
