/*
 * Works out a destination pose for an object and moves it there. The cover block only supplies the
 * pose: it overrides dest_xform, lets the base move try first and falls back to a cover search.
 * The camera block builds its pose from the engine camera, upright for a character with cameras
 * and the full camera frame for anything else, and applies it under the target's owner lock. The
 * ground holder block differs: its work is done while loading, not on activation.
 */
#include "vs_blocks/actions/entity/vs_place_actions.h"

#include <cmath>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/level/level_objects.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/ai_engine.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// A distance from level data: NaN and negative values as 0.
float distance_of(float stored)
{
    // The NaN test is needed because NaN < 0 is false and would let it through. -3 gives 0, while
    // a positive value passes without an upper limit.
    return std::isnan(stored) || stored < 0 ? 0.0f : stored;
}

// (i.y, j.y) no longer than this: the view looks straight up or down.
constexpr float vertical_view = 1.9073486e-6f;

} // namespace

// ---- onto a cover --------------------------------------------------------------------------

bool action_move_cover::dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    if (action_move::dest_xform(object, out))
        return true;
    return evaluated_cover(object, out);
}

// Writes `out` only when it returns true. It needs an evaluator behind "dest", a living mover and
// the cover manager; lacking one of them counts as no destination.
bool action_move_cover::evaluated_cover(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    cover_evaluator* tactic = target_ref::get_target_evaluator(dest, 0);
    uobject* mover = living_object(object);
    if (!tactic || !mover || !ucover_manager)
        return false;
    ucover::cover_search_params params;
    params.cover_type = cover_type;
    params.pe_cover_type = follow_link;
    // The two options are independent bits, so both can be set in one search.
    params.flags = u8((strict_lock ? ucover::cover_search_params::lock_rules : 0) |
                      (accessibility_check ? ucover::cover_search_params::ask_npc : 0));
    // The search is centred on the mover's own position, and max_distance serves both as the upper
    // distance limit and as the search radius. The player argument is null while no level is
    // loaded.
    const gtl::weak_ptr<ucover::cover> found =
        tactic->find_near(mover, g_level ? g_level->player() : nullptr, min_distance, max_distance, mover->xform.c,
                          max_distance, params);
    const ucover::cover* place = found.get();
    if (!place)
        return false;
    // Another character may have taken the cover since it was rated: the
    // mover would land inside it.
    const uobject* holder = living_object(place->owner);
    // A cover already held by the mover itself is still a valid destination; only a different
    // living holder rules it out.
    if (holder && holder != mover)
        return false;
    out = place->create_xform();
    return true;
}

void action_move_cover::load_dynamic(u_archive& in, u16 version)
{
    action_move::load_dynamic(in, version);
    // The cover fields follow the move's in the archive, so after a failure there they are not
    // read and keep their defaults.
    if (in.failed())
        return;
    const float stored_min = in.r_fp32(0, "min_distance");
    const float stored_max = in.r_fp32(0, "max_distance");
    const u8 stored_type = in.r_u8(0, "cover_type");
    const u8 stored_link = in.r_u8(0, "follow_link");
    const bool stored_strict = in.r_bool(0, "strict_lock");
    const bool stored_check = in.r_bool(0, "accessibility_check");
    if (in.failed()) {
        rlog("!G script [%s]: damaged cover move, defaults kept", dbg_script());
        return;
    }
    min_distance = distance_of(stored_min);
    max_distance = distance_of(stored_max);
    cover_type = stored_type;
    follow_link = stored_link;
    strict_lock = stored_strict;
    accessibility_check = stored_check;
}

void action_move_cover::save_dynamic(u_archive& out) const
{
    action_move::save_dynamic(out);
    out.w_fp32(0, "min_distance", "fp32", min_distance);
    out.w_fp32(0, "max_distance", "fp32", max_distance);
    out.w_u8(0, "cover_type", "u8", cover_type);
    out.w_u8(0, "follow_link", "u8", follow_link);
    out.w_bool(0, "strict_lock", "bool", strict_lock);
    out.w_bool(0, "accessibility_check", "bool", accessibility_check);
}

// ---- onto the view camera ------------------------------------------------------------------

_matrix camera_pose_for(const _vector& right, const _vector& up, const _vector& view, const _vector& position)
{
    // Rows i, j and k take right, up and view with w 0, as directions; the position row has w 1.
    _matrix pose;
    pose.i = {right.x, right.y, right.z, 0};
    pose.j = {up.x, up.y, up.z, 0};
    pose.k = {view.x, view.y, view.z, 0};
    pose.c = {position.x, position.y, position.z, 1};
    return pose;
}

_matrix upright_camera_pose(const _vector& right, const _vector& up, const _vector& view, const _vector& position,
                            const _vector& character_position, const _vec3<float>& character_camera)
{
    // For a camera frame of unit, perpendicular axes, right.y and up.y both near 0 mean that
    // view.y is near 1 or -1.
    const bool vertical = std::sqrt(right.y * right.y + up.y * up.y) <= vertical_view;
    // Looking straight up or down leaves view.x and view.z near 0, with no usable heading, so the
    // right axis gives it. Both forms agree: at a yaw of 90 degrees view is (1, 0, 0) and right is
    // (0, 0, -1), and each atan2 becomes atan2(1, 0).
    const float yaw = vertical ? std::atan2(-right.z, right.x) : std::atan2(view.x, view.z);
    const float c = std::cos(yaw), s = std::sin(yaw);
    _matrix pose;
    // A pure turn about the y axis: the camera's pitch and roll are dropped, and row k is the
    // heading (sin yaw, 0, cos yaw).
    pose.i = {c, 0, -s, 0};
    pose.j = {0, 1, 0, 0};
    pose.k = {s, 0, c, 0};
    // Moves the character by the gap between its camera and the view. Standing at (10, 0, 5) with
    // its camera at (10, 1.7, 5) and the view at (20, 3, 8), it goes to (20, 1.3, 8), which puts a
    // camera 1.7 above it at the view's height.
    pose.c = {character_position.x - character_camera.x + position.x,
              character_position.y - character_camera.y + position.y,
              character_position.z - character_camera.z + position.z, 1};
    return pose;
}

void action_move2camera::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = living_object(object);
    // Without a level or a living target nothing moves and on_end is not reached.
    if (!g_level || !found)
        return;
    const engine_camera& view = engine.camera();
    base_npc* character = found->dcast_base_npc();
    const base_npc_cameras* cameras = character ? character->cameras() : nullptr;
    // A character that has no cameras object takes the full camera pose like a plain object, tilt
    // included.
    const _matrix pose = cameras ? upright_camera_pose(view.right, view.up, view.direction, view.position, found->xform.c,
                                                       cameras->position)
                                 : camera_pose_for(view.right, view.up, view.direction, view.position);
    {
        gtl::intrusive_base::owner_lock hold(*found);
        found->vs_move(pose, {0, 0, 0}, uobject::vs_move_params(), serializable_vs_callback());
    }
    on_end();
}

// ---- the navigation engine's ground holder -------------------------------------------------

void action_change_ground_holder::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared stored = in.r_str(0, "ground_holder");
    if (in.failed()) {
        rlog("!G script [%s]: damaged ground holder block, defaults kept", dbg_script());
        return;
    }
    ground_holder = stored;
    // The text matters here only as empty or not: it is stored and saved but not passed to the
    // engine. The check for an existing holder lets several such blocks load without creating it
    // again. With no engine server at load time nothing is created, and activation does not make
    // up for it.
    if (ground_holder.size() && g_uai_server && !g_uai_server->get_ground_holder())
        g_uai_server->create_ground_holder();
}

void action_change_ground_holder::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "ground_holder", "stringz", ground_holder);
}

} // namespace vs
