// The body's view cache and the visibility tests beside it. Many readers on
// several threads ask a body for its eyes and head (its brain's senses and
// look, squad logic, hit reactions, the player's pick-up test); the values
// come from the skeleton's locators and are worth computing once a frame.

#include "objects/base/base_npc.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/object_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The rows of `local` (a locator's model-space transform) turned by the
// body's rotation; the position row is the locator's origin carried by the
// body's whole transform.
// The refresh runs for every body once a frame: the three axis rows are
// summed here rather than through a whole 4x4 product.
_matrix locator_in_world(const matrix_43T& local, const _matrix& body)
{
    const auto& t = local.m;
    const auto turned = [&](int axis) -> _vector {
        const float a = t[0][axis], b = t[1][axis], c = t[2][axis];
        return {a * body.i.x + b * body.j.x + c * body.k.x, a * body.i.y + b * body.j.y + c * body.k.y,
                a * body.i.z + b * body.j.z + c * body.k.z, 0};
    };
    return {turned(0), turned(1), turned(2), object_math::transform_point(body, t[0][3], t[1][3], t[2][3], 1)};
}

} // namespace

void base_npc::update_cache() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_cache_lock);
    const u32 frame = engine.frame();
    if (m_cache_frame.load(std::memory_order_relaxed) != frame) {
        if (drawn_last_frame(frame) && skeleton())
            update_cache_heavy();
        else
            update_cache_light();
        m_cache_frame.store(frame, std::memory_order_release);
    }
}

void base_npc::update_cache_light() const
{
    m_cache_aim = {xform.i, xform.j, xform.k, {0, 0, 0, 1}};
    update_head_matrix(0);
    m_cache_look = m_head_matrix.k;
}

// The look manager tracks no eye target yet: the eyes look along the head.
void base_npc::update_cache_heavy() const
{
    m_cache_aim = {xform.i, xform.j, xform.k, {0, 0, 0, 1}};
    matrix_43T local;
    if (forward_attp != 0xFFFF && skeleton()->attp_transform_nodeadlock(forward_attp, local))
        m_cache_aim = locator_in_world(local, xform);
    update_head_matrix(1);
    m_cache_look = m_head_matrix.k;
}

bool base_npc::locator_world(u16 attp, _matrix& out) const
{
    uskeleton::skeleton* bones = skeleton();
    matrix_43T local;
    if (!bones || attp == 0xFFFF || !bones->attp_transform_nodeadlock(attp, local))
        return false;
    out = locator_in_world(local, xform);
    return true;
}

bool base_npc::locator_world(const str_shared& name, _matrix& out) const
{
    const uskeleton::skeleton* bones = skeleton();
    const uskeleton::skeleton_value* definition = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    return definition && locator_world(definition->attp_id(name), out);
}

void base_npc::update_head_matrix(int calc) const
{
    uskeleton::skeleton* bones = skeleton();
    matrix_43T local;
    const bool found = bones && head_attp != 0xFFFF &&
                       (calc != 0 ? bones->attp_transform_nodeadlock(head_attp, local)
                                  : bones->attp_transform_nocalc(head_attp, local));
    if (found) {
        m_head_matrix = locator_in_world(local, xform);
        return;
    }
    m_head_matrix = xform;
    eye_position_stand(m_head_matrix.c);
}

namespace {

// The cache of `body`, refreshed first when it dates from an earlier frame.
template <class T>
T cached(const base_npc& body, const std::atomic<u32>& frame, const T& value)
{
    if (frame.load(std::memory_order_acquire) != engine.frame())
        body.update_cache();
    return value;
}

} // namespace

_vector base_npc::eye_position() const { return cached(*this, m_cache_frame, m_head_matrix.c); }
_vector base_npc::head_position() const { return cached(*this, m_cache_frame, m_head_matrix.c); }
_vector base_npc::head_direction() const { return cached(*this, m_cache_frame, m_head_matrix.k); }
_vector base_npc::eye_direction() const { return cached(*this, m_cache_frame, m_cache_look); }
_vector base_npc::fwd_dir() const { return cached(*this, m_cache_frame, m_cache_aim.k); }
_matrix base_npc::cached_head_matrix() const { return cached(*this, m_cache_frame, m_head_matrix); }

// Few readers ask for the angles: they are worked out from the cached aim
// frame rather than at every refresh.
_vec3<float> base_npc::cached_angles() const
{
    const _matrix aim = cached(*this, m_cache_frame, m_cache_aim);
    _vec3<float> angles;
    _matrix::get_angles_xyz(angles.x, angles.y, angles.z, aim.i, aim.j, aim.k);
    return angles;
}
namespace {

const base_visual_memory_manager* sight_of(const base_npc& body)
{
    const base_brain_unit* brain = body.base_brains();
    // Asked of another body too (an escort's sight both ways), whose health
    // its own update may be changing: the living test reads it atomically.
    return body.is_alive() && brain && brain->memory.complete() ? brain->memory.visual() : nullptr;
}

gtl::weak_ptr<uobject> weak_of(const uobject* object)
{
    return gtl::weak_ptr<uobject>(const_cast<uobject*>(object));
}

} // namespace

bool base_npc::test_visible(const uobject* object, u32 window) const
{
    const base_visual_memory_manager* sight = sight_of(*this);
    return sight && sight->visible_feel(weak_of(object), window);
}

bool base_npc::test_visible_strict(const uobject* object, u32 window) const
{
    (void)window;
    const base_visual_memory_manager* sight = sight_of(*this);
    // The engine's query of the visual memory, by its member bit.
    return sight && static_cast<const visual_memory_manager*>(sight)->visible_strict(weak_of(object)) != 0;
}
