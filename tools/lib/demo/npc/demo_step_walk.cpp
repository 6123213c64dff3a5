#include "demo/npc/demo_step_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/body_graph.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "animation/player/scripted_callback.h"
#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "demo/demo_frames.h"
#include "formats/content_writers.h"
#include "game/npc/human/human_brain_unit.h"
#include "level/demo/demo_squad.h"
#include "models/soldier_writer.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"

namespace vfx {

namespace {

constexpr u16 step_cover = 2;

float flat_distance(const _vector& a, const _vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// The distance along the floor from `p` to the route's polyline.
float off_route(const std::vector<_vector>& route, const _vector& p)
{
    float best = route.empty() ? 0 : flat_distance(route[0], p);
    for (size_t i = 1; i < route.size(); ++i) {
        const _vector& a = route[i - 1];
        const _vector& b = route[i];
        const float dx = b.x - a.x, dz = b.z - a.z, length2 = dx * dx + dz * dz;
        const float t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length2, 0.0f, 1.0f) : 0;
        best = std::min(best, flat_distance({a.x + t * dx, 0, a.z + t * dz, 1}, p));
    }
    return best;
}

// The guard stands facing the route's first leg: the demo's steps go only
// straight ahead, so a start across the route would be one long bent step.
void face_first_leg(base_npc& body, const std::vector<_vector>& route)
{
    if (route.size() < 2)
        return;
    const _vector& to = route[route.size() - 2];
    const float dx = to.x - body.xform.c.x, dz = to.z - body.xform.c.z, length = std::sqrt(dx * dx + dz * dz);
    if (length < 0.001f)
        return;
    const float yaw = std::atan2(dx, dz);
    body.force_transform(object_math::key_matrix({0, -std::sin(yaw / 2), 0, std::cos(yaw / 2)}, body.xform.c), 1);
}

ai_movement_goal cover_goal(const gtl::weak_ptr<ucover::cover>& cover)
{
    ai_movement_goal goal;
    goal.type = ai::goal_cover;
    goal.pos = cover.get()->position;
    goal.target0.assign(cover);
    goal.target1.assign(cover);
    return goal;
}

// The guard's graph signals, on their way to the body: each step's start
// signal ("idle2walk_l" ... "walk2idle") is where the step before it landed,
// measured against the route, and its foot against the one before.
class step_watch final : public uskeleton::scripted_callback {
public:
    step_watch(demo_step_walk& run, base_npc& body) : m_run(run), m_body(body) {}

    void follow(std::vector<_vector> route) { m_route = std::move(route); }
    // The running step's planned landing, as the motor holds it between
    // frames: the next step's start measures how far from it the step
    // ended.
    void track_target(const _vector& target)
    {
        m_target = target;
        m_has_target = true;
    }
    // The running step is the one whose record was saved and loaded.
    void mark_reloaded() { m_reloaded = true; }

    void on_signal(const str_shared& name) override
    {
        const std::string step = name.c_str();
        if (step.rfind("idle2walk_", 0) == 0 || step.rfind("walk2walk_", 0) == 0 || step == "walk2idle")
            count(step);
        if (step == "cover_motion")
            m_run.cover_played = true;
        static_cast<uskeleton::scripted_callback&>(m_body).on_signal(name);
    }

private:
    void count(const std::string& step)
    {
        const _vector& at = m_body.xform.c;
        if (m_has_target && m_run.steps > 0) {
            const float off = flat_distance(at, m_target);
            if (m_reloaded)
                m_run.reload_off = off;
            else
                m_run.landing_off = std::max(m_run.landing_off, off);
        }
        m_has_target = m_reloaded = false;
        const bool walking = step.rfind("walk2walk_", 0) == 0;
        const bool left = step.back() == 'l';
        if (m_run.steps > 0) {
            m_run.worst_off = std::max(m_run.worst_off, off_route(m_route, at));
            // A whole stride lies between two walking steps' starts; a
            // start or a stop moves half of one.
            if (walking && m_last_walking) {
                const float stride = flat_distance(m_last_landing, at);
                m_run.shortest = std::min(m_run.shortest, stride);
                m_run.longest = std::max(m_run.longest, stride);
            }
            if (walking && left == m_last_left)
                ++m_run.same_foot;
        }
        ++m_run.steps;
        m_last_walking = walking;
        m_last_left = left;
        m_last_landing = at;
    }

    demo_step_walk& m_run;
    base_npc& m_body;
    std::vector<_vector> m_route;
    bool m_last_walking = false, m_last_left = false;
    _vector m_last_landing = {0, 0, 0, 1};
    bool m_has_target = false, m_reloaded = false;
    _vector m_target = {0, 0, 0, 1};
};

// For a moment the guard stands on `parent` (the link a ride or a carried
// body has): its root motion then reads no speed and moves it nowhere.
void hold_on_parent(demo_step_walk& run, base_npc& body, ai_animation& driver, uobject& parent)
{
    constexpr float frame_seconds = 0.033f;
    run.free_root_speed = driver.automove_speed(frame_seconds);
    const uobject::object_ref own = body.parent;
    const _vector before = body.xform.c;
    body.parent = gtl::weak_ptr<uobject>(&parent);
    const bool read_nothing = driver.automove_speed(frame_seconds) == 0 && driver.anim_speed() == 0;
    const bool moved_nothing = driver.auto_movement(33, {}, nullptr, 0) == 0;
    const _vector& after = body.xform.c;
    run.parent_held = read_nothing && moved_nothing && after.x == before.x && after.y == before.y && after.z == before.z;
    body.parent = own;
}

bool same_targets(const ai_step_planned_motor& motor, const _vector& target, const _quat& rotation)
{
    const _vector& p = motor.pos_target;
    const _quat& q = motor.rot_target;
    return p.x == target.x && p.y == target.y && p.z == target.z && q.y == rotation.y && q.w == rotation.w;
}

// The step motor's record saved and loaded again over a motor that forgot
// its targets: the running step must go on to the ones it had.
void save_and_load(demo_step_walk& run, ai_step_planned_motor& motor, step_watch& watch)
{
    const _vector target = motor.pos_target;
    const _quat rotation = motor.rot_target;
    const u32 step_time = motor.mid_start_time;
    const bytes saved = archive_bytes(0, [&](u_archive& out) { motor.save_active(out); });
    motor.pos_target = {0, 0, 0, 1};
    motor.rot_target = {0, 0, 0, 1};
    const u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    if (!in)
        return;
    motor.load_active(*in, 0);
    run.reloaded = !in->failed();
    run.same_targets = same_targets(motor, target, rotation) && motor.mid_start_time == step_time;
    watch.mark_reloaded();
}

// Standing at the cover, the guard plays the cover motion by name; its
// graph announces the motion's state. Then it stands again.
void play_cover_motion(demo_step_walk& run, human_brain_unit& brain)
{
    run.cover_asked = brain.animation.play_cover_motion(str_shared(demo_cover_motion), 1.0f, 0) == 1;
    if (run.cover_asked)
        (void)demo_frames_until([&] { return run.cover_played; }, 200);
    brain.cur_action(str_shared("idle"), 0, 1, 0);
    (void)demo_frames_until([&] { return brain.animation.is_action_started0(); }, 100);
}

} // namespace

demo_step_walk run_demo_step_walk(int frame_limit)
{
    demo_step_walk run;
    uobject* found = g_entities->e_find(demo_step_guard_id).get();
    base_npc* body = found ? found->dcast_base_npc() : nullptr;
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    const gtl::weak_ptr<ucover::cover> cover = ucover_manager->find(step_cover);
    uobject* parent = g_entities->e_find(demo_guard_a_id).get();
    if (!brain || !cover.get() || !parent) {
        run.missing = !brain ? "the step guard" : !parent ? "parent (guard A)" : "cover 2";
        return run;
    }
    step_watch watch(run, *body);
    if (!run_skeleton_graph(*body, &watch)) {
        run.missing = "the step guard's graph";
        return run;
    }
    ai_animation& driver = brain->animation;
    // A human brain's secondary motor is always the step-planned one.
    auto* stepper = static_cast<ai_step_planned_motor*>(driver.sec_motor);
    if (!stepper || !driver.goal(cover_goal(cover), 0)) {
        run.missing = stepper ? "a route to cover 2" : "the step-planned motor";
        end_skeleton_graph(*body);
        return run;
    }
    std::vector<_vector> route;
    for (const ai_path_manager::waypoint& w : driver.path_manager.waypoints)
        route.push_back(w.pos);
    face_first_leg(*body, route);
    watch.follow(std::move(route));
    const auto stepping = [&] { return driver.motor == driver.sec_motor; };
    bool asked_idle = false, mid_step_done = false;
    struct {
        u32 time = 0;
        _vector target = {0, 0, 0, 1};
        _quat rotation = {0, 0, 0, 1};
    } reloaded_step;
    float stop_yaw = 0;
    const bool done = demo_frames_until(
        [&] {
            if (stepping())
                run.switched_on = true;
            // In the middle of the fourth step: its landing is planned (the
            // motor no longer plans afresh) and it runs.
            if (!mid_step_done && run.steps == 4 && stepping() &&
                stepper->mode == ai_step_planned_motor::mode_walking &&
                !(stepper->flags & ai_step_planned_motor::plan_afresh) && stepper->mid_start_time != 0) {
                mid_step_done = true;
                hold_on_parent(run, *body, driver, *parent);
                save_and_load(run, *stepper, watch);
                reloaded_step = {stepper->mid_start_time, stepper->pos_target, stepper->rot_target};
            }
            // The loaded step keeps its targets for as long as it runs.
            if (reloaded_step.time != 0 && stepper->mid_start_time == reloaded_step.time) {
                ++run.reloaded_frames;
                run.same_targets = run.same_targets && same_targets(*stepper, reloaded_step.target, reloaded_step.rotation);
            }
            if (stepping() && !(stepper->flags & ai_step_planned_motor::plan_afresh) && stepper->mid_start_time != 0)
                watch.track_target(stepper->pos_target);
            // The yaw the motor turns the guard to for its stop, while the
            // walk lasts (a completed path lets the driver's go).
            if (stepping() && !driver.path_manager.is_path_completed())
                stop_yaw = driver.target_yaw;
            // The walk is over: the guard stands, as the task that sent it
            // would have it, and its graph leaves the steps.
            if (run.switched_on && !asked_idle && driver.path_manager.is_path_completed()) {
                brain->cur_action(str_shared("idle"), 0, 1, 0);
                asked_idle = true;
            }
            return run.switched_on && !stepping() && brain->step_based_motor == 0 &&
                   driver.path_manager.goaltype_value == ai::goal_none && driver.path_manager.is_path_completed();
        },
        frame_limit);
    run.switched_back = done;
    run.off_cover = flat_distance(body->xform.c, cover.get()->position);
    run.arrived = done && run.off_cover <= std::max(0.25f, cover.get()->radius_metres());
    run.facing_error = std::fabs(ai_motor::wrap_difference(base_npc::heading(body->xform), stop_yaw));
    if (done)
        play_cover_motion(run, *brain);
    driver.clear_goal(0, 0);
    end_skeleton_graph(*body);
    return run;
}

bool print_demo_step_walk(const demo_step_walk& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_ai: the step walk has no %s\n", run.missing.c_str());
        return false;
    }
    const bool landed = run.worst_off <= 0.1f && run.same_foot == 0 && run.steps >= 2 &&
                        run.longest <= ai_step_planned_motor::max_stride;
    const bool faced = run.facing_error <= 0.2f;
    const bool walked = run.switched_on && run.switched_back && run.arrived && landed && faced;
    if (walked)
        std::printf("demo_ai: the guard stepped to cover %u in %u steps\n", step_cover, run.steps);
    else
        std::printf("demo_ai: the step walk: step motor %s, back %s, %u steps, landings up to %.2f m off the route, "
                    "strides %.2f to %.2f m, %u steps on the same foot, %.2f m off the cover, facing off by %.2f "
                    "rad\n",
                    run.switched_on ? "on" : "never on", run.switched_back ? "yes" : "no", run.steps,
                    double(run.worst_off), double(run.longest > 0 ? run.shortest : 0), double(run.longest),
                    run.same_foot, double(run.off_cover), double(run.facing_error));
    // The step carried the guard before (its root read a speed), so a
    // reading of 0 on the parent is the parent's doing.
    const bool held = run.parent_held && run.free_root_speed > 0;
    if (held)
        std::printf("demo_ai: the step guard on a parent moved by no root motion\n");
    else
        std::printf("demo_ai: the step guard on a parent: root speed %.2f m/s before, %s\n",
                    double(run.free_root_speed), run.parent_held ? "held" : "moved or read a speed");
    // The loaded step ends as near its target as the others end near
    // theirs (measured at the next step's start, a frame or two short).
    const bool resumed = run.reloaded && run.same_targets && run.reloaded_frames > 0 &&
                         run.reload_off <= run.landing_off + 0.05f;
    if (resumed)
        std::printf("demo_ai: the step guard's step went on to the same targets after its motor's record was saved "
                    "and loaded\n");
    else
        std::printf("demo_ai: the step guard's saved step: %s, targets %s over %u frames, landed %.2f m from its "
                    "target (the other steps up to %.2f m)\n",
                    run.reloaded ? "loaded" : "not loaded", run.same_targets ? "the same" : "changed",
                    run.reloaded_frames, double(run.reload_off), double(run.landing_off));
    const bool played = run.cover_asked && run.cover_played;
    if (played)
        std::printf("demo_ai: the step guard played its cover motion by name\n");
    else
        std::printf("demo_ai: the step guard's cover motion: %s, %s\n", run.cover_asked ? "asked" : "not asked",
                    run.cover_played ? "played" : "not played");
    return walked && held && resumed && played;
}

} // namespace vfx
