/*
 * Takes the player through five commanded legs and a torch check, and judges both by what the
 * player's state shows afterwards. demo_player_place has to succeed first, as it waits for the
 * movement control and sets the start. The legs then follow on without the player being put back,
 * so each one's x is compared with the x before it. The commands in demo_player_walk and the
 * wanted states in print_demo_player_walk are two lists in the same order and must change
 * together.
 */
#include "demo/demo_player_walk.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/math/constants.h"
#include "game/world/lamp.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"

namespace vfx {
namespace {

constexpr int player_build_frames = 600;
// Where the leg starts: beside the step, in the walk zone's row.
constexpr float player_start[3] = {-3.3f, 0.05f, -3};

} // namespace

// Gives the commands once, by the callback or else straight into state_target, and runs frames for
// `ms` of engine time. Nothing clears the commands at the end: they stand until the next leg
// replaces them.
demo_player_leg demo_player_leg_of(cplayer& player, void (*frame)(), void (*command)(cplayer&, u32), const char* name,
                                   u32 commands, u32 ms)
{
    demo_player_leg leg;
    leg.name = name;
    leg.commands = commands;
    if (command)
        command(player, commands);
    else
        player.state_target = commands;
    const u32 start_ms = engine.timing().engine_time();
    // The cap of 2000 frames ends the leg if engine time stands still. The unsigned difference
    // also holds across a wrap of the clock: from 4294967290 to 10 it gives 16 ms.
    for (int i = 0; i < 2000 && engine.timing().engine_time() - start_ms < ms; ++i) {
        // The level's control stays with the puppet, and the player is not
        // in the schedule: the walk asks for its update in every frame.
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
        // Gathered over all the frames, because a state such as the jump may be over by the end of
        // the leg.
        leg.states_seen |= player.state_real;
    }
    // Speed, stamina and place are those of the leg's last frame, so the jump's height is where
    // the player ended and not its peak.
    leg.speed = player.move_speed;
    leg.stamina = player.stamina;
    const _vector& at = player.xform.c;
    leg.x = at.x, leg.y = at.y, leg.z = at.z;
    return leg;
}

void place_player(cplayer& player, const _vec3<float>& at, const _vec3<float>& toward)
{
    // Yaw counts from +z toward +x, and a height difference is ignored. A target straight along +x
    // gives pi/2, hence i = (0, 0, -1) and k = (1, 0, 0), the axes demo_player_place writes out.
    // Equal points give 0, facing +z.
    const float yaw = std::atan2(toward.x - at.x, toward.z - at.z);
    _matrix facing = m4f_identity;
    facing.i = {std::cos(yaw), 0, -std::sin(yaw), 0};
    facing.k = {std::sin(yaw), 0, std::cos(yaw), 0};
    facing.c = {at.x, at.y, at.z, 1};
    player.force_transform(facing, 0);
    player.head_angles(0, yaw, 0);
}

bool demo_player_place(cplayer& player, void (*frame)())
{
    // The class record gives the body its movement record (the demo
    // walker's body); the placed player's control builds in the world.
    mov_control* control = player.physics_body()->controller();
    // A missing control skips the wait and fails just below; one that is not built after the last
    // frame fails there too.
    for (int i = 0; i < player_build_frames && control && !control->is_initialized(); ++i)
        frame();
    if (!control || !control->is_initialized())
        return false;
    // Facing +x: the forward axis k along x.
    _matrix facing = m4f_identity;
    facing.i = {0, 0, -1, 0};
    facing.k = {1, 0, 0, 0};
    facing.c = {player_start[0], player_start[1], player_start[2], 1};
    player.force_transform(facing, 0);
    // The transform's rotation follows the head's angles each frame.
    player.head_angles(0, std::numbers::pi_v<float> / 2, 0);
    // Full stamina, so that what was spent before does not weigh on the sprint.
    player.stamina = 1;
    return true;
}

demo_player_report demo_player_walk(cplayer& player, void (*frame)(), void (*command)(cplayer&, u32))
{
    demo_player_report report;
    report.built = demo_player_place(player, frame);
    if (!report.built)
        return report;
    report.start_x = player_start[0];
    namespace ps = player_state;
    report.legs[0] = demo_player_leg_of(player, frame, command, "walk", ps::forward | ps::walk, 700);
    report.legs[1] = demo_player_leg_of(player, frame, command, "run", ps::forward, 600);
    report.legs[2] = demo_player_leg_of(player, frame, command, "sprint", ps::forward | ps::sprint, 500);
    report.legs[3] = demo_player_leg_of(player, frame, command, "jump", ps::jump, 1500);
    report.legs[4] = demo_player_leg_of(player, frame, command, "crouch", ps::crouch, 500);
    // Clears the crouch command so that the player is not left crouching; its report is dropped,
    // as it is not one of the judged legs.
    demo_player_leg_of(player, frame, command, "stand", 0, 300);
    return report;
}

bool print_demo_player_walk(const demo_player_report& r)
{
    if (!r.built) {
        std::printf("demo_walk: player: its body was never built\n");
        return false;
    }
    namespace ps = player_state;
    const u32 wanted[5] = {ps::forward | ps::walk, ps::forward, ps::forward | ps::sprint, ps::jump, ps::crouch};
    float last_x = r.start_x;
    int failed = 0;
    for (u32 i = 0; i < 5; ++i) {
        const demo_player_leg& leg = r.legs[i];
        // Only the first three legs must gain ground, more than 0.3 m along +x: from the start at
        // -3.3 the walk has to end beyond -3.0. Jump and crouch are judged by their states alone.
        const bool moved = i >= 3 || leg.x > last_x + 0.3f;
        const bool ok = (leg.states_seen & wanted[i]) == wanted[i] && moved;
        std::printf("demo_walk: player: %s (commands 0x%x): states 0x%x, speed %.2f m/s, stamina %.2f, at x %.2f "
                    "height %.2f (%s)\n",
                    leg.name, unsigned(leg.commands), unsigned(leg.states_seen), double(leg.speed),
                    double(leg.stamina), double(leg.x), double(leg.y), ok ? "as commanded" : "not as commanded");
        // Moved on even after a failed leg, so the next one is measured from where it really
        // began.
        last_x = leg.x;
        failed += ok ? 0 : 1;
    }
    if (failed)
        std::printf("demo_walk: player: %d of 5 legs did not go as commanded\n", failed);
    else
        std::printf("demo_walk: player: walked, ran, sprinted, jumped and crouched by its commands\n");
    return failed == 0;
}

bool demo_player_torch(cplayer& player, void (*frame)())
{
    lamp* torch = player.torch_lamp();
    if (!torch || !torch->light) {
        std::printf("demo_walk: torch: the player has no torch with a light\n");
        return false;
    }
    // The same call lights the torch and puts it out, so the check counts on the torch being out
    // on entry.
    player.switch_torch();
    const bool lit = torch->enabled();
    // The light's position is read only after these frames, which give the player's update time to
    // move it.
    for (int i = 0; i < 5; ++i) {
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
    }
    const _vec3<float> at = torch->light->data.position;
    const _vector& body = player.xform.c;
    const float dx = at.x - body.x, dz = at.z - body.z;
    // The light must be 1.0 to 2.2 m above the feet, a band round eye height, and less than 1 m
    // away across the floor: offsets of 0.6 and 0.7 give 0.85 and pass, 0.8 and 0.7 give 1.13 and
    // fail.
    const bool aimed = at.y > body.y + 1.0f && at.y < body.y + 2.2f && dx * dx + dz * dz < 1.0f;
    player.switch_torch();
    const bool out = !torch->enabled();
    std::printf("demo_walk: torch: %s, its light at height %.2f above the feet, %s\n", lit ? "lit by the torch key" : "not lit",
                double(at.y - body.y), out ? "put out again" : "still lit");
    const bool ok = lit && aimed && out;
    if (ok)
        std::printf("demo_walk: torch: the torch key lit the player's torch, its light shone from the eye, and it went out\n");
    return ok;
}

} // namespace vfx
