/*
 * Answers a question about the first object behind the target pin at the moment the block is
 * activated. The velocity check picks and fires its output itself, while the lamp check only
 * returns a bool and leaves the choice of pin to checker_base. Loading the velocity bounds puts
 * them in order, which the comparisons rely on.
 */
#include "vs_blocks/actions/vs_entity_checks.h"

#include <cmath>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/world/lamp.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

void check_velocity::enumerate_output_pins(output_enumerator each)
{
    each(below, "below range");
    each(inside, "in range");
    each(over, "over range");
    each(target, "target");
}

void check_velocity::on_activate()
{
    base_action::on_activate();
    const gtl::weak_ptr<uobject> first = target_ref::get_target(target, 0, 0, 0);
    const uobject* found = first.get();
    if (!found)
        return;
    const _vec3<float> v = found->lin_vel();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Both comparisons are strict, so with bounds 2 and 5 the speeds 2 and 5 are inside, 1.9 is
    // below and 5.1 is over. With the default bounds of 0 only an object at rest is inside.
    if (min > speed)
        below.signal();
    else if (speed > max)
        over.signal();
    else
        inside.signal();
}

void check_velocity::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    float stored_min = in.r_fp32(0, "min");
    float stored_max = in.r_fp32(0, "max");
    if (in.failed()) {
        rlog("!G script [%s]: damaged velocity check, defaults kept", dbg_script());
        return;
    }
    // A NaN bound would answer every comparison "no", sorting every speed
    // into "in range".
    if (std::isnan(stored_min))
        stored_min = 0.0f;
    if (std::isnan(stored_max))
        stored_max = 0.0f;
    // Comes after the NaN replacement, which can itself upset the order: 3 and NaN become 3 and 0,
    // then 0 and 3.
    if (stored_max < stored_min)
        std::swap(stored_min, stored_max);
    min = stored_min;
    max = stored_max;
}

void check_velocity::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_fp32(0, "min", "fp32", min);
    out.w_fp32(0, "max", "fp32", max);
}

void check_entity_state::enumerate_output_pins(output_enumerator each)
{
    checker_base::enumerate_output_pins(each);
    each(target, "target");
}

bool check_entity_state::check() const
{
    const gtl::weak_ptr<uobject> first = target_ref::get_target(target, 0, 0, 0);
    uobject* found = first.get();
    // Unlike the velocity check, a missing object still gets an answer: it leaves light null, as
    // an object that is not a lamp does, and the "inactive" output fires.
    lamp* light = found ? found->dcast_lamp() : nullptr;
    return light && light->enabled();
}

} // namespace vs
