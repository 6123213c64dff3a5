/*
 * Drives a player movement control over the demo level's step, ramp and wall and checks where it
 * comes to rest. Each leg puts the control at a start point, pushes it with a constant velocity
 * for a set number of frames and records its position. The pass tests compare those positions with
 * the same course constants that set the start points, so moving a piece of the course moves both.
 */
#include "demo/demo_walk.h"

#include <cmath>
#include <cstdio>

#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/game/game_material.h"

namespace vfx {
namespace {

// Fixed and not measured, so a leg's length follows from its frames: 2 m/s over 90 frames is 3 m,
// however fast the machine runs.
constexpr float move_dt = 1.0f / 60;
constexpr int build_frames = 600;
constexpr float capsule_radius = 0.35f;
// The course's pieces (physics_writers.h): the wall's face toward +x, the
// step's top and its +x edge, the ramp's foot.
constexpr float wall_face_x = demo_course_wall[1][0];
constexpr float step_top = demo_course_step[1][1];
constexpr float step_edge_x = demo_course_step[1][0];
constexpr float ramp_foot_x = demo_course_ramp[0][0];

// Holds a reference to the control and pairs every placing or move with one engine frame.
struct walker_control {
    gtl::intrusive_ptr<mov_control_nx> control;
    void (*frame)();

    void place(const _vec3<float>& at)
    {
        control->pos(at, 0);
        frame();
    }
    // A zero velocity still makes the moves, which lets the body settle. The landing flag, speed
    // and hit are required by the call and dropped.
    void walk(const _vec3<float>& velocity, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            bool landed = false;
            float speed = 0;
            hit_info hit;
            control->move_by_vel(velocity, 0, move_dt, false, landed, speed, hit);
            frame();
        }
    }
    _vec3<float> at() const { return control->pos(); }
};

} // namespace

mov_control::static_params demo_walker_params()
{
    mov_control::static_params params;
    params.box_center[0] = {0, 0.9f, 0};
    // Sizes are half extents: a centre at 0.9 with a half height of 0.9 reaches from 0 to 1.8 m,
    // and the second box from 0 to 1.2 m. Both stand on the control's position, so changing a
    // height means changing the centre with it.
    params.box_size[0] = {capsule_radius, 0.9f, capsule_radius};
    params.box_center[1] = {0, 0.6f, 0};
    params.box_size[1] = {capsule_radius, 0.6f, capsule_radius};
    params.box_center[2] = params.box_center[0];
    params.box_size[2] = params.box_size[0];
    params.crash_vel_min = 8;
    params.crash_vel_max = 16;
    params.mass = 80;
    params.air_control = 0.3f;
    return params;
}

demo_walk_report demo_walk(uobject& walker, void (*frame)())
{
    // Static because the control is given its address below; the record must outlive every use the
    // control makes of it.
    static const mov_control::static_params params = demo_walker_params();
    demo_walk_report report;
    // The cast relies on the player type being created as this class.
    walker_control w{gtl::intrusive_ptr<mov_control_nx>(static_cast<mov_control_nx*>(
                         mov_control::create(mov_control::type_player, gtl::weak_ptr<uobject>(&walker)))),
                     frame};
    if (!w.control)
        return report;
    w.control->params = &params;
    w.control->on_load_static_data();
    w.control->setup();
    // Building takes engine frames to complete, so frames are run until it is done or 600 have
    // passed.
    for (int i = 0; i < build_frames && !w.control->is_initialized(); ++i)
        frame();
    report.built = w.control->is_initialized();
    if (report.built) {
        w.place({2, 0, -10});
        // Half a second of standing still before the height and ground material are read.
        w.walk({0, 0, 0}, 30);
        report.floor_y = w.at().y;
        report.floor_material = w.control->ground_material();
        report.floor_material_name = game_material::instance().name(w.control->ground_game_material()).c_str();

        w.place({step_edge_x + 2, 0, -3});
        // Starts 2 m before the edge and asks for 3 m, so an unhindered walk ends about 1 m past
        // it.
        w.walk({-2, 0, 0}, 90);
        report.step_x = w.at().x, report.step_y = w.at().y;

        w.place({ramp_foot_x - 2, 0, 0});
        // Asks for 4 m, the first 2 of them on the flat. A further 2 m across a 40-degree slope
        // would rise about 1.7 m, well over the 1 m that the check wants.
        w.walk({2, 0, 0}, 120);
        report.ramp_x = w.at().x, report.ramp_y = w.at().y;

        w.place({wall_face_x + 1.8f, 0, 3});
        // Asks for 2 m with the face only 1.8 m away. The capsule should stop after 1.45 m, its
        // centre one radius short of the face.
        w.walk({-2, 0, 0}, 60);
        report.wall_x = w.at().x, report.wall_y = w.at().y;
    }
    // Also reached when the control was not built in time, so that it is destroyed in that case
    // too.
    w.control->destroy();
    frame();
    return report;
}

bool demo_walk_step_climbed(const demo_walk_report& r)
{
    // Half a metre past the edge is more than the radius of 0.35 m, so the whole body is over the
    // step and not leaning on its edge.
    return r.step_x < step_edge_x - 0.5f && std::fabs(r.step_y - step_top) < 0.05f;
}

bool demo_walk_ramp_climbed(const demo_walk_report& r)
{
    // The height is what proves the climb; the x test alone would also pass a body that went
    // through the ramp.
    return r.ramp_x > ramp_foot_x + 0.5f && r.ramp_y > 1.0f;
}

bool demo_walk_wall_blocked(const demo_walk_report& r)
{
    // Tests both sides of the expected place, so a walker that stopped too early fails like one
    // that went in. The height near 0 rules out one that was lifted up the wall.
    return std::fabs(r.wall_x - (wall_face_x + capsule_radius)) < 0.06f && std::fabs(r.wall_y) < 0.05f;
}

bool print_demo_walk(const demo_walk_report& r)
{
    // Without a control the positions are all defaults, so the legs are not judged.
    if (!r.built) {
        std::printf("demo_walk: the movement control was never built\n");
        return false;
    }
    // Printed for the reader only; the floor's height and material do not affect the result.
    std::printf("demo_walk: floor: standing at height %.2f on ground material %u (%s)\n", double(r.floor_y),
                unsigned(r.floor_material), r.floor_material_name.c_str());
    const struct {
        const char* leg;
        float x, y;
        bool ok;
        const char* yes;
        const char* no;
    } legs[] = {
        {"step", r.step_x, r.step_y, demo_walk_step_climbed(r), "climbed", "not climbed"},
        {"ramp", r.ramp_x, r.ramp_y, demo_walk_ramp_climbed(r), "climbed", "not climbed"},
        {"wall", r.wall_x, r.wall_y, demo_walk_wall_blocked(r), "blocked", "not blocked"},
    };
    int failed = 0;
    for (const auto& leg : legs) {
        std::printf("demo_walk: %s: stopped at x %.2f, height %.2f (%s)\n", leg.leg, double(leg.x), double(leg.y),
                    leg.ok ? leg.yes : leg.no);
        failed += leg.ok ? 0 : 1;
    }
    if (failed)
        std::printf("demo_walk: %d of 3 legs did not end where they should\n", failed);
    else
        std::printf("demo_walk: every leg ended where it should\n");
    return failed == 0;
}

} // namespace vfx
