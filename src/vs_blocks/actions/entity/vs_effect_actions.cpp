/*
 * Applies effects to the target objects that the base action passes to execute one by one. Each
 * block first narrows the target to the kind it needs, resolves any linked second object, and then
 * changes the target inside a small scope that holds its owner lock. That scope closes before
 * on_end, so nothing on_end sets off runs under the lock taken here. A target of the wrong kind
 * returns without on_end, whereas the scale block ends even without an object.
 */
#include "vs_blocks/actions/entity/vs_effect_actions.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "game/world/breakable_ice.h"
#include "game/world/stretchy_kinds.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

_vector scaled_row(const _vector& row, float by)
{
    return {row.x * by, row.y * by, row.z * by, row.w * by};
}

} // namespace

// ---- the stretchy man --------------------------------------------------------------------

void action_stretchy_man::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(object, "object");
}

void action_stretchy_man::execute(const gtl::weak_ptr<uobject>& target)
{
    uobject* found = target.get();
    stretchy_man* man = found ? found->dcast_stretchy_man() : nullptr;
    if (!man)
        return;
    // Resolved before the lock is taken; with nothing to aim at, the man keeps his present aim and
    // "finish" is not signalled.
    const gtl::weak_ptr<uobject> aim = target_ref::get_target(object, 0, 0, 0);
    if (!aim.get())
        return;
    {
        gtl::intrusive_base::owner_lock hold(*found);
        man->vs_object(aim);
    }
    on_end();
}

void action_stretchy_man::execute_detach(const gtl::weak_ptr<uobject>& target)
{
    uobject* found = target.get();
    stretchy_man* man = found ? found->dcast_stretchy_man() : nullptr;
    if (!man)
        return;
    {
        gtl::intrusive_base::owner_lock hold(*found);
        // An empty reference is the request to return to rest.
        man->vs_object(gtl::weak_ptr<uobject>());
    }
    on_end();
}

// ---- breakable ice -----------------------------------------------------------------------

void action_break_ice::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(orient, "orient");
}

void action_break_ice::execute(const gtl::weak_ptr<uobject>& target)
{
    uobject* found = target.get();
    breakable_ice* ice = found ? found->dcast_breakable_ice() : nullptr;
    if (!ice)
        return;
    // vec_invalid stays in place when "orient" yields no object and tells the ice to choose for
    // itself.
    _vector point = vec_invalid;
    if (const uobject* toward = target_ref::get_target(orient, 0, 0, 0).get())
        point = toward->center();
    {
        gtl::intrusive_base::owner_lock hold(*found);
        ice->vs_crack(point);
    }
    on_end();
}

// ---- scaling -------------------------------------------------------------------------------

float action_scale::bounded(float stored)
{
    // NaN needs its own test because std::clamp compares with it, finds both comparisons false and
    // returns it unchanged. Other values are clamped: 0 and -2 become 0.01, 500 becomes 100.
    if (std::isnan(stored))
        return 1.0f;
    return std::clamp(stored, min_scale, max_scale);
}

void action_scale::execute(const gtl::weak_ptr<uobject>& target)
{
    // The three axes are judged together: (1.004, 1, 1) changes nothing, but (1.004, 1, 2) scales
    // x by 1.004 as well.
    const bool unit = std::fabs(scale.x - 1.0f) < unit_tolerance && std::fabs(scale.y - 1.0f) < unit_tolerance &&
                      std::fabs(scale.z - 1.0f) < unit_tolerance;
    uobject* found = target.get();
    if (!unit && found) {
        gtl::intrusive_base::owner_lock hold(*found);
        _matrix pose = found->xform;
        // Scaling the rows stretches the object along its own axes, however it is turned, and
        // leaves its position in pose.c alone. It builds on the current pose, so activating twice
        // with 2 gives 4 times the size.
        pose.i = scaled_row(pose.i, scale.x);
        pose.j = scaled_row(pose.j, scale.y);
        pose.k = scaled_row(pose.k, scale.z);
        found->force_transform(pose, 0);
    }
    on_end();
}

void action_scale::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const _vec3<float> stored = in.r_vec3f(0, "scale");
    if (in.failed()) {
        rlog("!G script [%s]: damaged scale block, defaults kept", dbg_script());
        return;
    }
    scale = {bounded(stored.x), bounded(stored.y), bounded(stored.z)};
}

void action_scale::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_vec3f(0, "scale", "vec3f", scale);
}

} // namespace vs
