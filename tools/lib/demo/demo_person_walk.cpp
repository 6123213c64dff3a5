#include "demo/demo_person_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_frames.h"
#include "demo/demo_person.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr float pi = 3.14159265f;
// Mouse moves and key holds tried before a turn or a leg gives up.
constexpr int turn_moves = 30;
constexpr int leg_tries = 40;
// Frames a held key or an easing turn is given at most.
constexpr int hold_frames = 900;
constexpr int settle_frames = 200;
// Frames in a row without motion that count as at rest.
constexpr int rest_frames = 3;
// The farthest one mouse move turns the view (the look takes a large
// motion as a flick).
constexpr float most_move = 400;

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

float wrapped(float angle)
{
    while (angle > pi)
        angle -= 2 * pi;
    while (angle < -pi)
        angle += 2 * pi;
    return angle;
}

// Frames until what `read` gives stays within `still` of itself for
// rest_frames frames in a row; false after settle_frames.
template <class Read>
bool frames_until_still(const Read& read, float still)
{
    float was = read();
    int quiet = 0;
    return demo_frames_until(
        [&] {
            const float now = read();
            quiet = std::fabs(now - was) <= still ? quiet + 1 : 0;
            was = now;
            return quiet >= rest_frames;
        },
        settle_frames);
}

bool view_still()
{
    return frames_until_still([] { return person_view_now().yaw; }, 1e-5f) &&
           frames_until_still([] { return person_view_now().pitch; }, 1e-5f);
}

float along(bool x_axis)
{
    float x = 0, z = 0;
    person_place_now(x, z);
    return x_axis ? x : z;
}

bool place_still()
{
    return frames_until_still([] { return along(true); }, 5e-4f) &&
           frames_until_still([] { return along(false); }, 5e-4f);
}

// The pixels a radian each mouse axis turns, learnt as it turns (signed:
// the look may count the other way).
struct pointer_scale {
    float yaw = 500, pitch = 500;
};
pointer_scale s_scale;

// Learns the axis' pixels a radian from a move of `pixels` that turned
// the view by `turned`; too small a turn teaches nothing.
void learn(float& scale, float pixels, float turned)
{
    if (std::fabs(turned) < 0.002f || std::fabs(pixels) < 2)
        return;
    const float seen = pixels / turned;
    scale = std::copysign(std::clamp(std::fabs(seen), 50.0f, 5000.0f), seen);
}

// How far the walk ran on after its key was let go, the most so far.
float s_coast = 0;

// The last of a leg is walked in the engine's debug slow motion at this
// scale: a frame's step is then a few millimetres at fast frames and a
// few centimetres at the 200 ms a slow frame is clamped to (a frame at
// full speed covers 80 cm there), so the key goes up near the mark.
constexpr float near_scale = 0.05f;
// How far the slowed walk ran on after its key was let go the last time
// (the run-on is in metres, not in frames: the same at any scale; a
// shorter hold runs on less).
float s_near_coast = 0;

// Holds the key until the player is within `coast` and half the reach of
// the mark, lets it go and answers where the player stood at the release.
float hold_until_near(bool x_axis, SDL_Scancode key, float mark, float coast, float reach)
{
    const float sign = mark > along(x_axis) ? 1.0f : -1.0f;
    person_key(key, true);
    demo_frame();
    demo_frames_until([&] { return sign * (mark - along(x_axis)) <= coast + reach / 2; }, hold_frames);
    person_key(key, false);
    return along(x_axis);
}

// The key held, slowed, until the player is as near the mark as the walk
// runs on; let go, the time goes on at its own pace again.
void walk_near(bool x_axis, SDL_Scancode key, float mark, float reach)
{
    engine.timing().slowmo_debug(near_scale);
    const float released = hold_until_near(x_axis, key, mark, s_near_coast, reach);
    // The frame that hears the release still runs slowed.
    demo_frame();
    engine.timing().slowmo_debug(1);
    place_still();
    s_near_coast = std::fabs(along(x_axis) - released);
}

// One leg: the player moved along one axis to `mark` by the axis' two
// keys, the view along +z.
bool walk_leg(bool x_axis, float mark, float reach)
{
    const SDL_Scancode plus = x_axis ? SDL_SCANCODE_D : SDL_SCANCODE_W;
    const SDL_Scancode minus = x_axis ? SDL_SCANCODE_A : SDL_SCANCODE_S;
    for (int i = 0; i < leg_tries; ++i) {
        const float gap = mark - along(x_axis);
        if (std::fabs(gap) <= reach)
            return true;
        const SDL_Scancode key = gap > 0 ? plus : minus;
        if (std::fabs(gap) <= reach + s_coast) {
            walk_near(x_axis, key, mark, reach);
            continue;
        }
        // Held until the run-on after the release would end it there.
        const float released = hold_until_near(x_axis, key, mark, s_coast, reach);
        place_still();
        s_coast = std::max(s_coast, std::fabs(along(x_axis) - released));
    }
    const float at = along(x_axis);
    std::printf("demo: the walk along %s did not reach %.2f: the player stands at %.3f\n", x_axis ? "x" : "z",
                double(mark), double(at));
    return false;
}

} // namespace

person_view person_view_now()
{
    const cplayer* player = level_player();
    return player ? person_view{player->head.y, player->head.x} : person_view{};
}

void person_place_now(float& x, float& z)
{
    const cplayer* player = level_player();
    x = player ? player->xform.c.x : 0;
    z = player ? player->xform.c.z : 0;
}

bool person_turn_to(const person_view& to, float within)
{
    view_still();
    for (int i = 0; i < turn_moves; ++i) {
        const person_view was = person_view_now();
        const float yaw_gap = wrapped(to.yaw - was.yaw), pitch_gap = to.pitch - was.pitch;
        if (std::fabs(yaw_gap) <= within && std::fabs(pitch_gap) <= within)
            return true;
        const float dx = std::clamp(std::round(yaw_gap * s_scale.yaw), -most_move, most_move);
        const float dy = std::clamp(std::round(pitch_gap * s_scale.pitch), -most_move, most_move);
        // A gap under one pixel's turn still moves by one.
        const float step_x = dx == 0 && std::fabs(yaw_gap) > within ? std::copysign(1.0f, yaw_gap * s_scale.yaw) : dx;
        const float step_y =
            dy == 0 && std::fabs(pitch_gap) > within ? std::copysign(1.0f, pitch_gap * s_scale.pitch) : dy;
        person_motion(int(step_x), int(step_y));
        demo_frame();
        view_still();
        const person_view now = person_view_now();
        learn(s_scale.yaw, step_x, wrapped(now.yaw - was.yaw));
        learn(s_scale.pitch, step_y, now.pitch - was.pitch);
    }
    const person_view now = person_view_now();
    std::printf("demo: the mouse did not turn the view to yaw %.4f pitch %.4f: it looks at yaw %.4f pitch %.4f\n",
                double(to.yaw), double(to.pitch), double(now.yaw), double(now.pitch));
    return false;
}

bool person_walk_to(float x, float z, bool z_first, float reach)
{
    if (!person_turn_to({0, 0}))
        return false;
    const bool first_x = !z_first;
    const float first = first_x ? x : z, second = first_x ? z : x;
    // The second leg may push the player off the first one's mark.
    for (int round = 0; round < 3; ++round) {
        if (!walk_leg(first_x, first, reach) || !walk_leg(!first_x, second, reach))
            return false;
        if (std::fabs(along(first_x) - first) <= reach)
            return person_turn_to({0, 0});
    }
    float at_x = 0, at_z = 0;
    person_place_now(at_x, at_z);
    std::printf("demo: the walk did not reach (%.2f, %.2f): the player stands at (%.3f, %.3f)\n", double(x),
                double(z), double(at_x), double(at_z));
    return false;
}

} // namespace vfx
