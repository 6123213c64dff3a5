// 64 players running forward over a floor: each frame every player's
// transform step (its commands, speeds and acceleration, the capsule's
// move through its body, the jump and landing phases, the vitals), then the
// world's update of the capsules; against a plain loop moving 64 bodies of
// the same record by npc_physics::move with the velocities the players
// had in the same frames, then the same world update. One iteration is 300
// frames of both sides; "vs_move" is the least wall time of ours over the
// least of the loop's (aim at most 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "physics/physics_bench.h"
#include "physics/controllers/controller.h"
#include "thread_clock.h"
#include "u_character/mov_control_nx.h"

namespace {

constexpr u32 player_count = 64;
constexpr int frame_count = 300;
constexpr u32 frame_ms = 16;
constexpr float dt = float(frame_ms) / 1000.0f;
const px::vec3 floor_half{200, 0.5f, 200};

class bench_player final : public cplayer {};

// The players' class: running at 4 x 1.5 m/s, a body 1.8 m tall.
cplayer::static_params player_class()
{
    cplayer::static_params c;
    c.walk_accel = 4, c.run_coef = 1.5f, c.movement_acceleration = 20, c.movement_brake = 30;
    c.jump_time = 0.4f, c.fall_time = 0.6f, c.landing_time1 = 0.15f, c.landing_time2 = 0.3f;
    c.stamina_inc_on_run = 0.02f;
    c.physics.box_size[0] = {0.35f, 0.9f, 0.35f};
    c.physics.box_center[0] = {0, 0.9f, 0};
    c.physics.box_size[1] = {0.35f, 0.6f, 0.35f};
    c.physics.box_center[1] = {0, 0.6f, 0};
    c.physics.box_size[2] = c.physics.box_size[0];
    c.physics.box_center[2] = c.physics.box_center[0];
    c.physics.mass = 80;
    c.physics.jump_speed = 4.5f;
    return c;
}

// Player i starts at (3 (i % 8), 0, 3 (i / 8)) on its side's strip.
_vec3<float> start_of(u32 i, float side_x) { return {side_x + float(i % 8) * 3, 0, float(i / 8) * 3}; }

mov_control_nx* control_of(cplayer& p) { return static_cast<mov_control_nx*>(p.physics_body()->controller()); }

// 64 bodies of the class standing on the floor; `commands` run them.
struct players {
    std::vector<gtl::intrusive_ptr<bench_player>> list;
    std::vector<nx_character*> listed;
    mc_updater updater;

    players(const cplayer::static_params& record, float side_x)
    {
        for (u32 i = 0; i < player_count; ++i) {
            gtl::intrusive_ptr<bench_player> made(new bench_player);
            made->current_params(record);
            made->on_load_static_data();
            made->health = 1;
            made->stamina = 1;
            const _vec3<float> at = start_of(i, side_x);
            made->xform = m4f_identity;
            made->xform.c = {at.x, at.y, at.z, 1};
            mov_control_nx* control = control_of(*made);
            control->setup();
            listed.push_back(control);
            list.push_back(made);
        }
        physics_world()->update_queues();
        physics_world()->controller_manager()->commitControllersCreationUnsafe();
        for (auto& p : list)
            p->physics_body()->force_position({p->xform.c.x, p->xform.c.y, p->xform.c.z});
        updater.record(listed);
    }
    ~players()
    {
        for (nx_character* control : listed)
            static_cast<mov_control_nx*>(control)->destroy();
        physics_world()->update_queues();
        physics_world()->controller_manager()->commitControllersCreationUnsafe();
        physics_world()->update_queues();
    }

    void world_update()
    {
        updater.update(listed, g_scheduler.worker_count());
        updater.record(listed);
        physics_world()->controller_manager()->commitControllersStateUnsafe();
    }
};

// Ours: the players' transform steps with the run command; the velocity
// each player had is kept for the loop.
struct our_side : players {
    std::vector<_vec3<float>> velocities;

    explicit our_side(const cplayer::static_params& record) : players(record, 0)
    {
        velocities.resize(size_t(player_count) * frame_count);
        for (auto& p : list)
            p->state_target = player_state::forward;
    }

    void frame(int index)
    {
        for (u32 i = 0; i < player_count; ++i) {
            cplayer& p = *list[i];
            p.update_xform(frame_ms, p.xform);
            velocities[size_t(index % frame_count) * player_count + i] = p.physics_body()->lin_vel();
        }
        world_update();
    }
};

// The loop: the same bodies moved by npc_physics::move alone.
struct loop_side : players {
    const std::vector<_vec3<float>>& velocities;

    loop_side(const cplayer::static_params& record, const std::vector<_vec3<float>>& from)
        : players(record, 100), velocities(from)
    {
    }

    void frame(int index)
    {
        for (u32 i = 0; i < player_count; ++i) {
            const _vec3<float>& v = velocities[size_t(index % frame_count) * player_count + i];
            bool landed = false;
            float fall_speed = 0;
            hit_info hit;
            const _vec3<float> at = list[i]->physics_body()->move({v.x, 0, v.z}, 0, dt, true, landed, fall_speed, hit);
            list[i]->xform.c.x = at.x, list[i]->xform.c.y = at.y, list[i]->xform.c.z = at.z;
        }
        world_update();
    }
};

void player_movement_vs_move(benchmark::State& state)
{
    physics_world_create();
    physics_world_load_cur_scene();
    px::rigid_actor* floor = physics_bench::world_box(*physics_world(), NX_ACTOR_DESC::type_static,
                                                      {150, -floor_half.y, 150}, floor_half, "bench_player_floor");
    static const cplayer::static_params record = player_class();
    {
        our_side ours(record);
        loop_side theirs(record, ours.velocities);
        bench::paired_times times;
        int frame = 0;
        for (auto _ : state)
            bench::paired_frames(times, ours, theirs, frame, frame_count);
        state.counters["vs_move"] = times.ratio();
        float speed = 0;
        for (auto& p : ours.list)
            speed += p->move_speed;
        state.counters["mean_speed"] = speed / float(player_count);
        state.counters["lowest_y"] = [&] {
            float lowest = 1e9f;
            for (auto& p : ours.list)
                lowest = std::min(lowest, p->xform.c.y);
            return lowest;
        }();
    }
    physics_world()->actor_release(floor);
    physics_world_cleanup(true);
    physics_world_destroy();
}

} // namespace

BENCHMARK(player_movement_vs_move)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
