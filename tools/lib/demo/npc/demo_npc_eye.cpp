#include "demo/npc/demo_npc_eye.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/serializable_callback.h"
#include "core/math/matrix4.h"
#include "demo/demo_frames.h"
#include "demo/npc/demo_soldier_fight.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// How far the view sits from the head locator toward the player, and how fast
// it rides there and back (per second).
constexpr float eye_ahead = 0.4f;
constexpr float ride_speed = 4;
constexpr float chest_height = 1.3f;
// The soldier's head locator, between its eyes (models/soldier_writer.h).
constexpr const char* head_point = "loc_head";

// Counts the detach's end callback (a plain callback: never saved).
struct detach_end {
    int heard = 0;
    void on_end() { ++heard; }
};

u16 head_point_of(const uobject& soldier)
{
    const uskeleton::skeleton* control = soldier.skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    return bones ? bones->attp_id(str_shared(head_point)) : uskeleton::no_id;
}

_vector chest_of(const uobject& body) { return {body.xform.c.x, body.xform.c.y + chest_height, body.xform.c.z, 1}; }

float yaw_of(const _vector& d) { return std::atan2(d.x, d.z); }

float turn_between(float a, float b)
{
    const float d = std::remainder(a - b, 6.2831853f);
    return std::fabs(d);
}

// The eye's place: the head locator moved toward the player's chest.
_vector eye_point(const _matrix& head, const _vector& chest)
{
    const float dx = chest.x - head.c.x, dy = chest.y - head.c.y, dz = chest.z - head.c.z;
    const float length = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3f);
    const float k = eye_ahead / length;
    return {head.c.x + dx * k, head.c.y + dy * k, head.c.z + dz * k, 1};
}

// The offset in the head locator's frame that puts the view at `eye`.
_matrix offset_to(const _matrix& head, const _vector& eye)
{
    _matrix at = matrix4::identity();
    at.c = eye;
    return matrix4::mul(at, matrix4::inverse(head));
}

float distance(const _vector& a, const _matrix& b)
{
    const float dx = a.x - b.c.x, dy = a.y - b.c.y, dz = a.z - b.c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

u32 now_ms() { return engine.timing().engine_time(); }

void show_body(cplayer& player, bool shown)
{
    if (shown) {
        put_on_soldier_body(player);
        ++player.third_person_view;
    } else {
        --player.third_person_view;
        put_off_soldier_body(player);
    }
}

// The view at the head (through the player's script calls, as the camera
// attach block asks), the callback once it is there, the rest of the hold,
// then the detach with keep_rot and the frames until the view is back.
void ride(cplayer& player, human& soldier, u16 point, const _matrix& offset, bool (*while_attached)(), u32 hold_ms,
          int frame_limit, demo_npc_eye& result)
{
    const base_npc_cameras& set = *player.cameras();
    const u32 until = now_ms() + hold_ms;
    player.vs_camera_attach(&soldier, str_shared(head_point), &offset, ride_speed, false, 0, serializable_callback(),
                            false, nullptr, 1);
    result.attached = demo_frames_until([&set] { return set.attached(); }, frame_limit);
    _matrix head;
    if (result.attached && attp_world_matrix(&soldier, point, head)) {
        result.eye_to_head = distance(engine.camera().position, head);
        (void)while_attached();
        (void)demo_frames_until([until] { return now_ms() >= until; }, frame_limit);
    }
    const float before = yaw_of(engine.camera().direction);
    detach_end ends;
    player.vs_camera_detach(ride_speed, true, serializable_callback::bind<&detach_end::on_end>(&ends, 0), nullptr);
    const bool back = demo_frames_until([&ends] { return ends.heard > 0; }, frame_limit);
    demo_frames_until([] { return false; }, 5);
    result.detached = back && ends.heard == 1 && !set.attached();
    result.heading_kept = turn_between(yaw_of(engine.camera().direction), before);
}

} // namespace

demo_npc_eye ride_soldier_eye(human& soldier, void (*look)(const _vector& target), bool (*while_attached)(),
                              u32 hold_ms, int frame_limit)
{
    demo_npc_eye result;
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    const u16 point = head_point_of(soldier);
    _matrix head;
    if (!player || !player->cameras() || !soldier.is_alive() || point == uskeleton::no_id ||
        !attp_world_matrix(&soldier, point, head))
        return result;
    const _vector chest = chest_of(*player);
    const _vector eye = eye_point(head, chest);
    // The player's view turned along the line from the eye to its chest:
    // the attached view keeps the player's angles.
    const _vector& at = engine.camera().position;
    look({at.x + chest.x - eye.x, at.y + chest.y - eye.y, at.z + chest.z - eye.z, 1});
    show_body(*player, true);
    ride(*player, soldier, point, offset_to(head, eye), while_attached, hold_ms, frame_limit, result);
    show_body(*player, false);
    return result;
}

} // namespace vfx
