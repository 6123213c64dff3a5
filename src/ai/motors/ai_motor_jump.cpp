// The base motor's jumps over the cover manager's links.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/scripted_task.h"
#include "animation/player/animated_control.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The landing point is reached when it is within this on every axis.
constexpr float landing_tolerance = 0.1f;

using namespace movement_math;

} // namespace

// Turns the link of the next waypoint into a jump script through the driver's create_script, whose
// result is returned. With a cover-only route no script is made and the result is still move_ok.
s32 ai_motor::move_jump_start(int flags)
{
    if (m_brain.only_cover_route(flags))
        return move_ok;
    // The next waypoint is the last one in the list, so the list must not be empty here.
    const ai_path_manager::waypoint& next = m_driver.path_manager.waypoints.back();
    u_vector<ucover::pe_link>& links = ucover_manager->pe_links;
    if (next.link_idx == ai_path_manager::waypoint::no_link)
        return move_cannot_go_on;
    // An index outside the link table asks for a new path, while a waypoint with no link at all
    // ends the move.
    if (next.link_idx >= links.size())
        return move_refind_path;
    ucover::pe_link& link = links[next.link_idx];
    const gtl::weak_ptr<ucover::cover> from = link.from.object(), to = link.to.object();
    return m_driver.create_script(from, to, flags | (next.flags & ai_path_manager::waypoint::wp_no_groups));
}

// Spends move_time_left on the jump's animation and steps to the next jump whenever the current
// one's animation lets go. Gives move_unit_ended once the script has no jump left and move_stalled
// when the tracks cannot be advanced.
s32 ai_motor::move_jump_execute()
{
    if (m_driver.jump_script.size() == 0) {
        const s32 started = move_jump_start(0);
        if (started != move_ok)
            return started;
    }
    // A cover of the current link gone meanwhile: no jump toward nothing,
    // the way is found again on the ground.
    if (!m_driver.jump_script_resolves()) {
        m_driver.jump_script.clear();
        return move_refind_path;
    }
    static const str_shared do_not_disturb("do_not_disturb");
    u32 spent = 0;
    // With 0.5 s left and the clock at 10000 ms, a round plays from 9500. If the tracks stop at
    // 9700, 200 ms are taken off and the next round starts at 9700 with 0.3 s left.
    while (m_driver.move_time_left >= 0.001f) {
        const u32 left = u32(m_driver.move_time_left * 1000.0f);
        const u32 from = engine_now() - left;
        u32 reached = engine_now();
        if (!update_tracks_partly(from, reached))
            return move_stalled;
        // When the reached time is not past the start, all the remaining time counts as spent, so
        // the loop cannot spin.
        const u32 advanced = reached > from ? reached - from : left;
        spent += advanced;
        m_driver.move_time_left -= float(advanced) / 1000.0f;
        // The order of the test matters: move_jump_step pops the script, so it may run only after
        // the do_not_disturb action has finished.
        if (m_brain.is_action_finished(do_not_disturb) && move_jump_step(0, float(spent) / 1000.0f))
            return move_unit_ended;
        if (advanced == 0)
            break;
    }
    m_driver.move_time_left = 0;
    return move_ok;
}

// Root motion is applied after the tracks, for the interval up to the time they reached. Returns 0
// without a body or a runner, which the caller reports as a stall.
int ai_motor::update_tracks_partly(u32 from, u32& to)
{
    scripted_control* control = m_body ? m_body->runner() : nullptr;
    if (!control || !control->update_tracks_partly(from, to))
        return 0;
    (void)m_driver.auto_movement(to - from, {}, nullptr, 3);
    return 1;
}

// Moves the body from where the animation left it onto the landing point, over the given time.
void ai_motor::jump_onto(const _vector& landing, float time)
{
    if (!m_body || time <= 0)
        return;
    const _vector& at = m_body->xform.c;
    if (std::fabs(at.x - landing.x) <= landing_tolerance && std::fabs(at.y - landing.y) <= landing_tolerance &&
        std::fabs(at.z - landing.z) <= landing_tolerance)
        return;
    m_body->move(landing, time);
    m_body->apply_ai_pos_rot();
}

// Closes the jump at the back of the script and prepares the one before it, as the script is
// consumed from its end. Returns 1 when no jump follows and 0 when the next is set up and its
// covers are locked.
int ai_motor::move_jump_step(int abort, float time)
{
    u_vector<ucover::link*>& script = m_driver.jump_script;
    // The landing cover still held for the next jump from it.
    bool landing_held = false;
    if (abort && script.size() != 0) {
        if (m_body)
            m_body->on_pass_cover(script.back()->from.object().get(), script.back());
    } else if (script.size() != 0) {
        ucover::link* current = script.back();
        ucover::cover* to = current->to.object().get();
        // With the landing cover gone, the body's own position stands in, so jump_onto finds no
        // distance to close.
        const _vector landing = to ? to->position : (m_body ? m_body->xform.c : _vector{0, 0, 0, 1});
        m_driver.unlock_cover_from();
        // For jumps A to B and then B to C, the script holds B-C below A-B. B is both the landing
        // and the next start, so its lock is passed on instead of being released.
        landing_held = to && script.size() > 1 && script[script.size() - 2]->from.object().get() == to;
        if (landing_held)
            m_driver.pass_landing_lock();
        else
            m_driver.unlock_cover_to();
        if (m_body)
            m_body->on_pass_cover(to, current);
        script.pop_back();
        if (!m_driver.attack_mode)
            jump_onto(landing, time);
        // The brain may choose another destination from the landing cover. The remaining jumps are
        // then replaced by a script to it, and the path manager learns the new cover only if that
        // script has jumps.
        if (script.size() != 0 && m_driver.path_manager.waypoints.size() != 0 && to) {
            const gtl::weak_ptr<ucover::cover> other = m_brain.dynamic_cover_path(to);
            if (other.get() && other.get() != script.back()->to.object().get()) {
                script.clear();
                (void)m_driver.create_script(gtl::weak_ptr<ucover::cover>(to), other, 0);
                if (script.size() != 0)
                    m_driver.path_manager.update_cover_dest(other.get());
            }
        }
    }
    if (script.size() == 0) {
        // The rebuilt script can come out empty, and the lock passed on for the next jump has to
        // be released then.
        if (landing_held)
            m_driver.unlock_cover_from();
        return 1;
    }
    m_brain.on_new_jump();
    int near_end = 0, enemy_in_reach = 0;
    ucover::link* link = const_cast<ucover::link*>(m_driver.jump_script_link(near_end, enemy_in_reach));
    int mode = 0;
    // The brain can refuse the next link, which drops the rest of the script and ends the jump.
    if (!m_brain.on_move_jump_step(*link, near_end, mode, 1)) {
        script.clear();
        if (landing_held)
            m_driver.unlock_cover_from();
        return 1;
    }
    // Kept for the next call, where an attack skips moving the body onto the landing point.
    m_driver.attack_mode = mode != 0;
    m_driver.lock_cover_from(link->from.object());
    m_driver.lock_cover_to(link->to.object());
    return 0;
}

void ai_motor::move_jump_stop()
{
    const base_task* task = m_brain.scripted_task();
    // A non-player body gets its default motion unless an active scripted task has completed its
    // path.
    if (!m_brain.is_player() && (!task || !task->is_active() || !m_driver.path_manager.is_path_completed()) &&
        m_body)
        m_body->play_default_motion();
    m_driver.clear_move_ideal();
    if (m_body) {
        const _vector at = m_body->xform.c;
        m_brain.update_light(at, m_brain.valid_y_offset(), m_brain.max_multiplier(), 0, 0);
    }
}
