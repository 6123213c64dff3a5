/*
 * Drives two checks on one live soldier by moving the level's player and running frames through
 * the caller's callback, sampling the brain after each frame. The walk comes first and fills the
 * gaze, body and graph figures; the crate step then adds its own to the same run record. Nothing
 * is judged while frames run: the samples are kept as extremes and flags, and the print function
 * alone turns them into a verdict. Both steps are timed by the engine's game time, with a frame
 * count as a second bound.
 */
#include "demo/npc/demo_soldier_look.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/look/ai_look_manager.h"
#include "core/math/matrix.h"
#include "level/level_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

// 25 degrees in radians; the verdict allows a thousandth of a radian more for rounding.
constexpr float eye_yaw_limit = 0.43633232f;
// How near the player the gaze must come: a third of the half-width of
// the walk seen from the soldier.
constexpr float gaze_tolerance = 0.35f;
constexpr float eye_pitch_limit = 0.17453294f;
constexpr float crate_size[3] = {0.6f, 0.6f, 0.6f};
// The walk: 4 m ahead of the soldier, from 4 m on its left to 4 m on its
// right at 2 m a second.
constexpr float walk_ahead = 4, walk_half = 4, walk_speed = 2;

// The rotation stays identity, so the player faces the same way all along the walk. The whole
// translation row is overwritten, so `at` must carry w = 1.
void place(cplayer& player, const _vector& at)
{
    _matrix m = m4f_identity;
    m.c = at;
    player.force_transform(m, 0);
}

// The graph's look angles against the look's kept goals.
void compare_graph_angles(const ai_animation& driver, demo_soldier_look_run& run)
{
    // A slot is no_index when the graph lacks that parameter. Without all three yaws the
    // comparison is skipped and graph_gap stays 0, which is why the verdict tests graph_has_angles
    // as well.
    const u16 head_slot = driver.param_slot(ai_animation::p_head_yaw);
    run.graph_has_angles = head_slot != ai_animation::no_index &&
                           driver.param_slot(ai_animation::p_eye_yaw) != ai_animation::no_index &&
                           driver.param_slot(ai_animation::p_aim_yaw) != ai_animation::no_index;
    if (!run.graph_has_angles)
        return;
    // The overloads with out parameters read the graph back, those returning a vector give the
    // look's goals. Aim is the odd one: its vector holds pitch first, so ay pairs with aim.y and
    // ap with aim.x.
    float hy = 0, hp = 0, hr = 0, ey = 0, ep = 0, ay = 0, ap = 0;
    driver.get_head_angles(hy, hp, hr);
    driver.get_eyes_angles(ey, ep);
    driver.get_aim_angles(ay, ap);
    const _vec3<float> head = driver.get_head_angles();
    const _vec2<float> eyes = driver.get_eyes_angles();
    const _vec2<float> aim = driver.get_aim_angles();  // pitch, yaw
    for (float gap : {hy - head.x, hp - head.y, ey - eyes.x, ep - eyes.y, ay - aim.y, ap - aim.x})
        run.graph_gap = std::max(run.graph_gap, std::fabs(gap));
    // The raw parameter, not converted to radians. The largest by size is kept with its sign, so
    // that it can be set against head_yaw, which is kept the same way.
    const float degrees = driver.param(head_slot, 0);
    if (std::fabs(degrees) > std::fabs(run.graph_head_yaw))
        run.graph_head_yaw = degrees;
}

// The yaw between two facings in the ground plane (radians).
float angle_between(const _vector& a, const _vector& b)
{
    // Cross over dot, so neither vector needs unit length. From +z to +x gives atan2(-1, 0), a
    // quarter turn with a negative sign; the caller takes the size only.
    return std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
}

// Brings a difference of angles into -pi to pi, so that a pair either side of the seam compares as
// near: 3.5 becomes about -2.78.
float wrapped(float angle)
{
    return std::remainder(angle, 2 * 3.14159265f);
}

// The head's and eyes' yaw turn the body's facing (atan2(x, z)) on.
void measure_gaze(const uobject& body, const _matrix& start, const cplayer& player, const _vec3<float>& head,
                  const _vec2<float>& eyes, demo_soldier_look_run& run)
{
    // The bearing uses the body's present place, but is compared with its facing at the start.
    // Near that facing a soldier staring straight ahead would pass, so those frames are left out:
    // for a soldier that stays put, 0.5 radians at 4 m ahead leaves only the stretches more than
    // about 2.2 m to either side.
    const float to_player = std::atan2(player.xform.c.x - body.xform.c.x, player.xform.c.z - body.xform.c.z);
    if (std::fabs(wrapped(to_player - std::atan2(start.k.x, start.k.z))) <= run.off_start)
        return;
    const float gaze = std::atan2(body.xform.k.x, body.xform.k.z) + head.x + eyes.x;
    // The smallest error counts, so one frame on the player is enough. Without a measured frame it
    // keeps its initial 3.2, above pi, and fails the tolerance.
    run.gaze_error = std::min(run.gaze_error, std::fabs(wrapped(gaze - to_player)));
}

void walk_across(cplayer& player, base_brain_unit& brain, void (*frame)(), demo_soldier_look_run& run)
{
    const uobject& body = *brain.owner();
    // A copy, not a reference: the path and the body's turn are measured from where the soldier
    // stood and faced at the start, while `body` goes on changing.
    const _matrix x = body.xform;
    const auto spot = [&](float side) {
        return _vector{x.c.x + walk_ahead * x.k.x + side * x.i.x, x.c.y, x.c.z + walk_ahead * x.k.z + side * x.i.z, 1};
    };
    const u32 start = engine.timing().engine_time();
    place(player, spot(-walk_half));
    for (int i = 0; i < 2000; ++i) {
        // Distance follows game time rather than frames: 1000 ms give 2 m, so the 8 m take 4 s at
        // any frame rate. The 2000 frames end the loop should the time hardly advance.
        const float walked = float(engine.timing().engine_time() - start) / 1000.0f * walk_speed;
        if (walked > 2 * walk_half)
            break;
        place(player, spot(-walk_half + walked));
        frame();
        ++run.walk_frames;
        const float turn = std::fabs(angle_between(x.k, body.xform.k));
        run.body_turn = std::max(run.body_turn, turn);
        const _vec3<float> head = brain.animation.get_head_angles();
        const _vec2<float> eyes = brain.animation.get_eyes_angles();
        run.eye_yaw = std::max(run.eye_yaw, std::fabs(eyes.x));
        run.eye_pitch = std::max(run.eye_pitch, std::fabs(eyes.y));
        // The eyes' limits are sampled above on every frame; head, gaze and graph count only while
        // the player is the target, as the angles would otherwise belong to something else.
        if (brain.look.look_target().get() == &player) {
            run.looked_at_player = true;
            ++run.player_frames;
            measure_gaze(body, x, player, head, eyes, run);
            if (std::fabs(head.x) > std::fabs(run.head_yaw))
                run.head_yaw = head.x;
            compare_graph_angles(brain.animation, run);
        }
    }
}

void look_at_crate(base_brain_unit& brain, uobject& crate, void (*frame)(), demo_soldier_look_run& run)
{
    // As a level script does: the soldier in scripted mode, so that the
    // script's interest outweighs the enemy it has seen.
    base_npc& body = *brain.body();
    // Remembered so that a soldier already in scripted mode is left in it at the end.
    const bool was_scripted = (body.npc_flags & base_npc_flag::scripted) != 0;
    body.npc_flags |= base_npc_flag::scripted;
    vs::set_interest_request asked;
    asked.mode = 2;
    asked.aim_mode = 2;
    asked.object = gtl::weak_ptr<uobject>(&crate);
    asked.duration_ms = demo_soldier_interest_ms;
    brain.look.vs_set_interest(asked, {}, {});
    // Taken right after the request, before any frame, so that `since` measures the interest's
    // age. The loop runs 1000 ms past its end, or 4000 frames at most.
    const u32 start = engine.timing().engine_time();
    bool always = true;
    for (int i = 0; i < 4000 && engine.timing().engine_time() - start < demo_soldier_interest_ms + 1000; ++i) {
        frame();
        const u32 since = engine.timing().engine_time() - start;
        const bool on_crate = brain.look.look_target().get() == &crate;
        // The first frames choose the target; the last ones of its life
        // may already ramp out.
        if (since > 200 && since + 100 < demo_soldier_interest_ms) {
            // With 1500 ms of interest this covers ages 201 to 1399 ms, and a single frame off the
            // crate there clears `always` for good.
            always = always && on_crate;
            run.crate_frames += on_crate ? 1 : 0;
        }
        // Counts only from 2101 ms on, which leaves 600 ms for the look to let go of the crate.
        if (since > demo_soldier_interest_ms + 600)
            run.crate_after = run.crate_after || on_crate;
    }
    // `always` starts true, so without the count a run with no frame inside the window would pass.
    run.crate_during = always && run.crate_frames > 0;
    // Clears this one bit and keeps whatever other flags changed while the frames ran.
    if (!was_scripted)
        body.npc_flags.fetch_and(u16(~base_npc_flag::scripted));
}

} // namespace

entity_fields demo_soldier_crate_entity()
{
    // run_demo_soldier_look finds the crate by this name, so the two strings must stay equal.
    return crate_prop(demo_soldier_crate_id, "demo_soldier_crate", demo_soldier_crate_position, crate_size);
}

demo_soldier_look_run run_demo_soldier_look(cplayer& player, void (*frame)())
{
    demo_soldier_look_run run;
    uobject* found = g_entities->e_find(str_shared("demo_soldier")).get();
    base_brain_unit* brain = found && found->is_alive() ? found->base_brains() : nullptr;
    uobject* crate = g_entities->e_find(str_shared("demo_soldier_crate")).get();
    if (!brain || !crate) {
        run.missing = "no living 'demo_soldier' or no 'demo_soldier_crate'";
        return run;
    }
    // The walk runs before the soldier is put in scripted mode, so its look is sampled under the
    // brain's own choice of target.
    walk_across(player, *brain, frame, run);
    look_at_crate(*brain, *crate, frame, run);
    return run;
}

bool print_demo_soldier_look(const demo_soldier_look_run& run)
{
    if (run.missing) {
        std::printf("demo_walk: soldier: %s\n", run.missing);
        return false;
    }
    const bool eyes = run.eye_yaw <= eye_yaw_limit + 1e-3f && run.eye_pitch <= eye_pitch_limit + 1e-3f;
    const bool looked = run.looked_at_player && run.gaze_error < gaze_tolerance && eyes;
    if (looked)
        std::printf("demo_walk: soldier: looked at the player (head up to %.2f, the body turned up to %.2f, the "
                    "gaze %.2f off him)\n",
                    double(run.head_yaw), double(run.body_turn), double(run.gaze_error));
    else
        std::printf("demo_walk: soldier: did not look at the player walking by (look target %s in %u of %u "
                    "frames, head %.2f, eyes %.2f %.2f, the body turned up to %.2f, the gaze %.2f off him)\n",
                    run.looked_at_player ? "the player" : "never the player", run.player_frames, run.walk_frames,
                    double(run.head_yaw), double(run.eye_yaw), double(run.eye_pitch), double(run.body_turn),
                    double(run.gaze_error));
    // The graph holds degrees, read back in radians: a yaw of some 0.2
    // radians shows as some 11 degrees, never as 0.2. Both largest yaws
    // were taken in the same frame.
    const float head_degrees = run.head_yaw * 57.29578f;
    // A head within one degree of straight proves nothing about the units and counts as not
    // followed. A head_yaw of 0.2 is 11.46 degrees, so the graph must hold between about 10.96 and
    // 11.96, with the same sign.
    const bool graph = run.graph_has_angles && run.graph_gap < 1e-3f && std::fabs(run.graph_head_yaw) > 1.0f &&
                       std::fabs(run.graph_head_yaw - head_degrees) < 0.5f;
    if (graph)
        std::printf("demo_walk: soldier: the graph's head, eye and aim angles followed the look in degrees "
                    "(head yaw up to %.0f)\n",
                    double(std::fabs(run.graph_head_yaw)));
    else
        std::printf("demo_walk: soldier: the graph's look angles did not follow (%s, head yaw %.2f, gap %.4f)\n",
                    run.graph_has_angles ? "parameters found" : "no head, eye or aim parameter",
                    double(run.graph_head_yaw), double(run.graph_gap));
    // crate_after is true when the crate was still the target late on, so it is printed inverted:
    // "not after: yes" is the good outcome.
    std::printf("demo_walk: soldier: looked at the crate for its interest's %u ms: %s, not after: %s\n",
                demo_soldier_interest_ms, run.crate_during ? "yes" : "no", run.crate_after ? "no" : "yes");
    return looked && graph && run.crate_during &&
           !run.crate_after;
}

} // namespace vfx
