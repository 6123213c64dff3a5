// mov_control_nx: ladders and attachment. A ladder switches the control to
// driven moves in the ladder environment until it is left. While the
// owner is attached to a parent object the capsule follows the owner's
// position; when it is detached, a capsule left inside something is nudged
// free.

#include "core/math/urandom.h"
#include "physics/controllers/controller.h"
#include "u_character/mov_control_nx.h"
#include "u_character/surface_processor.h"

namespace {

constexpr u32 nudge_tries = 5;
// Each nudge is within this many metres on x and on z.
constexpr float nudge_reach = 0.25f;
constexpr float lift_when_free = 0.5f;

} // namespace

void mov_control_nx::attach_to_ladder(uphysics::iphysics_owner* ladder_object)
{
    write_lock();
    ladder = uphysics::owner_ref(ladder_object);
    env(env_ladder);
    _moving_mode(move_driven);
    if (m_surface)
        m_surface->reset();
    write_unlock();
}

void mov_control_nx::detach_from_ladder(uphysics::iphysics_owner*)
{
    write_lock();
    ladder.reset();
    env(env_ground);
    _moving_mode(move_physical);
    peak_fall_speed = fall_speed = air_time = 0;
    requested_disp = {};
    write_unlock();
}

void mov_control_nx::_on_attach_post()
{
    if (is_player()) {
        if (env() != env_ladder)
            env(env_ground);
        _moving_mode(move_driven);
        return;
    }
    env(env_ground);
}

void mov_control_nx::on_attach(uobject*)
{
    write_lock();
    state.attached = 1;
    if (platform.expired()) {
        if (const ucharacter::icharacter_owner* who = owner())
            _pos({who->owner_xform().c.x, who->owner_xform().c.y, who->owner_xform().c.z});
        _on_attach_post();
    }
    write_unlock();
}

void mov_control_nx::on_detach(uobject*)
{
    write_lock();
    if (state.attached) {
        state.attached = 0;
        if (controller && platform.expired()) {
            move_to_unobstructed_pos();
            peak_fall_speed = fall_speed = air_time = 0;
            requested_disp = {};
            if (is_player())
                _moving_mode(move_physical);
        }
    }
    write_unlock();
}

void mov_control_nx::move_to_unobstructed_pos()
{
    const u32 box_index = cur_box();
    if (!_check_overlap(box_index, 0, 0, 1.0f))
        return;
    for (u32 i = 0; i < nudge_tries; ++i) {
        const float x = urandom::primary.unit() * 2 * nudge_reach - nudge_reach;
        const float z = urandom::primary.unit() * 2 * nudge_reach - nudge_reach;
        const px::vec3 offset{x, 0, z};
        if (!_check_overlap(box_index, 0, 0, 1.0f, overlap_groups, offset)) {
            _pos(to_vec(position + offset));
            return;
        }
    }
    const bool free_now = !_check_overlap(box_index, 0, 0, 1.0f);
    _pos(to_vec(free_now ? position + px::vec3{0, lift_when_free, 0} : position));
}
