// The hud item's own steps: registration, the frame's pose and the serial
// copy for drawing (objects/base/chud_item.h). The registry that calls them
// is chud_item_registry.cpp.

#include "objects/base/chud_item.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "animation/skeleton/variant.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"

// Null while there is no registry; init and deinit then skip adding and removing the item.
hud_item_registry* g_hud_items = nullptr;

namespace {

// The length below which a row counts as none: such a pose keeps the last
// world transform rather than dividing by zero.
constexpr float min_row_length = 1e-6f;

_vec3<float> row_xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// The order of the arguments sets the sign: up (0,1,0) crossed with forward (0,0,1) gives right
// (1,0,0), and swapping them gives (-1,0,0).
_vec3<float> row_cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float row_length(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// Fills `out` with the camera's axes as rows and its position as the last row, which takes a point
// from camera space to the world. No projection goes into it.
void make_hud_view_proj(_matrix& out)
{
    const engine_camera& camera = engine.camera();
    out.i = {camera.right.x, camera.right.y, camera.right.z, 0};
    out.j = {camera.up.x, camera.up.y, camera.up.z, 0};
    out.k = {camera.direction.x, camera.direction.y, camera.direction.z, 0};
    out.c = {camera.position.x, camera.position.y, camera.position.z, 1};
}

void xform44p(const _matrix& m, _vector& v)
{
    // A w of 1 makes the matrix's translation count. The result is divided by its own w, or by 1
    // when that is 0, and replaces `v` in place.
    v.w = 1;
    const _vector r = transform4(v, m);
    const float w = r.w != 0 ? r.w : 1.0f;
    v = {r.x / w, r.y / w, r.z / w, 1};
}

namespace {

// Null when the item has no model or the model has no skeleton control, so callers test the result
// before use.
uskeleton::skeleton* item_skeleton(const chud_item& item)
{
    return item.hud_model ? item.hud_model->control() : nullptr;
}

camera_manager* item_cameras()
{
    return g_game ? g_game->cameras : nullptr;
}

// Bits of the saved "flags0" byte, shared by save_active and load_active; changing them would
// misread existing saves.
constexpr u8 saved_inertia = 0x01, saved_active = 0x02;

} // namespace

// Reads the stored fields, then derives the rest from `model`. A null model is allowed: the fields
// are still read, the default part becomes 0xFFFF and no camera track is loaded ahead.
void chud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model)
{
    hud = in.r_pose(0, "hud");
    allow_inertion = in.r_bool(0, "allow_inertion");
    tend_to_speed = in.r_fp32(0, "tend_to_speed");
    fov_coef_tend = in.r_fp32(0, "fov_coef_tend");
    hud_anim_speed = in.r_fp32(0, "hud_anim_speed");
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    default_part = skeleton ? skeleton->partition_id(str_shared("default")) : 0xFFFF;
    animated_control* player = control ? control->is_animated() : nullptr;
    uskeleton::skeleton_adv* sequences = player ? player->try_skeleton_adv() : nullptr;
    if (!sequences)
        return;
    // Only fills the check's out parameter, which comes back null. The loop loads ahead the tracks
    // that on_seq_start will ask for, under the same names.
    icamera_track* none = nullptr;
    for (u32 seq = 0; seq < sequences->sequence_count(); ++seq)
        if (check_camera_track(sequences->seq_name(seq), none))
            camera_manager::precache_track(camera_track_name(sequences->seq_name(seq)), false);
}

void chud_item::static_params::save(u_archive& out) const
{
    out.w_pose(0, "hud", "pose", hud);
    out.w_bool(0, "allow_inertion", "bool", allow_inertion);
    out.w_fp32(0, "tend_to_speed", "fp32", tend_to_speed);
    out.w_fp32(0, "fov_coef_tend", "fp32", fov_coef_tend);
    out.w_fp32(0, "hud_anim_speed", "fp32", hud_anim_speed);
}

// Puts the item in its state before the first frame: inactive, with identity transforms.
// item_params must be set before the call, or the animation speed is left as it was. The callback
// is set only on an animated control that already exists; init makes one where it is missing.
void chud_item::on_load_static_data()
{
    if (uskeleton::skeleton* control = item_skeleton(*this))
        if (animated_control* player = control->is_animated())
            player->init_callback(this);
    active = false;
    transform = m4f_identity;
    hud_pose = m4f_identity;
    if (item_params)
        anim_speed = item_params->hud_anim_speed;
}

// Makes the item ready to play and be updated: it gets an animated control if needed, takes the
// sequence player, then joins the registry.
void chud_item::init()
{
    if (uskeleton::skeleton* control = item_skeleton(*this)) {
        if (!control->is_animated())
            control->create_animated(this);
        // Asked again because the control may have been created just above; it can still be null,
        // and then no sequences are taken.
        animated_control* player = control->is_animated();
        if (uskeleton::skeleton_adv* sequences = player ? player->try_skeleton_adv() : nullptr)
            on_skeleton_adv(sequences, control);
    }
    if (g_hud_items)
        g_hud_items->add_item(this);
    if (item_params)
        hud_offset = item_params->hud;
}

// Undoes init in reverse: the item leaves the registry first, then its player is stopped and let
// go.
void chud_item::deinit()
{
    attach_requested = false;
    if (g_hud_items)
        g_hud_items->remove_item(this);
    if (m_player) {
        m_player->stop();
        on_skeleton_adv(nullptr, nullptr);
    }
    // Letting the sequence player go freed the channels, the turn's too.
    turn_channel = -1;
    hturn = str_shared();
}

// Starts the turn motion `name` in place of the current one; an empty name only removes. The
// item's own sequences are tried first, then the holder. hturn is set only on success, so a set
// hturn with turn_channel -1 means that the holder plays the motion, which remove_hturn_channel
// relies on.
void chud_item::add_hturn_channel(const str_shared& name, chud_item_container* holder)
{
    if (!holder)
        holder = sequence_owner;
    remove_hturn_channel(holder);
    if (name.size() == 0)
        return;
    if (const int seq = skeleton_adv_find_seq(name); seq != -1) {
        turn_channel = add_channel(u32(seq), 0, 0, 0xFFFFFFFFu, serializable_callback());
        if (turn_channel != -1)
            hturn = name;
        return;
    }
    if (holder && holder->play_turn_motion(name))
        hturn = name;
}

void chud_item::remove_hturn_channel(chud_item_container* holder)
{
    if (!holder)
        holder = sequence_owner;
    // A turn sequence that ended had its record freed (and perhaps taken
    // by a gesture since): only a channel still playing it is removed.
    if (turn_channel != -1) {
        // hturn still names the sequence the channel was started with, so it must be compared
        // here, before it is cleared below.
        const int seq = skeleton_adv_find_seq(hturn);
        if (seq != -1 && channel_seq(u32(turn_channel)) == seq)
            remove_channel(u32(turn_channel), uskeleton::fade_at_once);
    } else if (hturn.size() && holder)
        holder->stop_turn_motion();
    turn_channel = -1;
    hturn = str_shared();
}

void chud_item::on_deactivate()
{
    // Stops the timed camera track by the name on_seq_start gave it, so that it does not outlast
    // the item's use.
    if (camera_manager* cameras = item_cameras())
        (void)cameras->stop_tracks(str_shared(time_track), -1);
}

bool chud_item::check_camera_track(const str_shared& name, icamera_track*& out)
{
    // `out` is set to null whatever the answer. A name such as "idle_time_1" passes, while "idle"
    // and the empty name do not.
    out = nullptr;
    return name.size() != 0 && std::strstr(name.c_str(), "_time_") != nullptr;
}

str_shared chud_item::camera_track_name(const str_shared& name)
{
    // "idle_time_1" becomes "weapons\idle_time_1". The buffer holds 255 characters and the
    // terminator, so a sequence name longer than 247 characters is cut.
    char text[256];
    std::snprintf(text, sizeof text, "weapons\\%s", name.c_str());
    return str_shared(text);
}

// Starts the camera track that goes with a timed sequence, then passes the event on. The owner
// hears of each start, with or without a track.
void chud_item::on_seq_start(u32 seq)
{
    icamera_track* track = nullptr;
    const str_shared name = sequence_name(seq);
    if (check_camera_track(name, track))
        if (camera_manager* cameras = item_cameras()) {
            (void)cameras->stop_tracks(str_shared(time_track), -1);
            // The previous timed track is stopped first, so two do not run together. The new one
            // is renamed to the shared name, since the stops look for that name and not for the
            // file's.
            track = cameras->play_track(camera_track_name(name), true, 0, gtl::weak_ptr<uobject>(), 0, 0);
            if (track)
                track->name = str_shared(time_track);
        }
    if (sequence_owner)
        sequence_owner->on_seq_start(seq);
}

void chud_item::on_seq_end(u32 seq)
{
    if (sequence_owner)
        sequence_owner->on_seq_end(seq);
}

void chud_item::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (listener)
        listener->on_event(tag, time, late);
}

u32 chud_item::cur_seq_remain() const
{
    // Scaled by 1000 and truncated: a remainder of 0.25 gives 250. Without a player nothing
    // remains, so 0.
    return m_player ? u32(int(m_player->seq_remain() * 1000.0f)) : 0;
}

// Writes the base class's state first, then the poses, the flags and the counted parameter values.
// load_active reads in this same order, so a change here needs the same change there.
void chud_item::save_active(u_archive& out)
{
    animated_channeled::save_active(out);
    out.w_pose(0, "_transform", "pose", hud_pose);
    out.w_pose(0, "_world_transform", "pose", transform);
    out.w_u8(0, "flags0", "bool8", u8((inertia ? saved_inertia : 0) | (active ? saved_active : 0)));
    out.w_u32(0, "_param_values", "u32", param_values.size());
    for (const uskeleton::variant& value : param_values)
        value.save(out);
}

void chud_item::load_active(u_archive& in, u16 version)
{
    animated_channeled::load_active(in, version);
    hud_pose = in.r_pose(0, "_transform");
    transform = in.r_pose(0, "_world_transform");
    const u8 flags = in.r_u8(0, "flags0");
    inertia = (flags & saved_inertia) != 0;
    active = (flags & saved_active) != 0;
    const u32 count = in.r_u32(0, "_param_values");
    // A value is at least its kind byte.
    if (in.failed() || u64(count) > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! hud item: %u parameter values do not fit the saved data", count);
        in.fail("hud item: %u parameter values past the end", count);
        // The item keeps its number of values but sets each to 0, so no stale value stays beside a
        // rejected save. The poses and flags read before are kept.
        for (uskeleton::variant& value : param_values)
            value = uskeleton::variant::number(0);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        uskeleton::variant value;
        value.load(in);
        // Surplus values are read but dropped, which keeps the archive in step: with 5 saved and 3
        // held, the last two go. With fewer saved than held, the tail keeps its present values.
        if (i < param_values.size())
            param_values[i] = value;
    }
}

void chud_item::hud_render(hud_renderstate& state)
{
    if (hud_model)
        (void)state.add_extra(hud_model.get(), matrix4::to_43T(transform));
}

// Turns the camera-space `pose` into the item's world transform, then advances the animation, the
// skeleton and the item's state in that order. `turn` is used only by the inertia step at the end.
void chud_item::update_hud(const _matrix& pose, float turn)
{
    hud_pose = pose;
    _matrix view;
    make_hud_view_proj(view);
    // A copy, because xform44p changes its argument and hud_pose should stay in camera space.
    _vector position = pose.c;
    xform44p(view, position);
    const _vec3<float> direction = transform_direction(row_xyz(pose.k), view);
    const _vec3<float> up = transform_direction(row_xyz(pose.j), view);
    const float direction_length = row_length(direction);
    const _vec3<float> right = row_cross(up, direction);
    const float right_length = row_length(right);
    // Parallel up and forward rows have a zero cross product, so they fail here too. The whole old
    // transform then stays, position included, while the animation below still runs.
    if (direction_length > min_row_length && right_length > min_row_length) {
        // Rows right, up, forward: right = up x forward, up = forward x right.
        const _vec3<float> d = {direction.x / direction_length, direction.y / direction_length,
                                direction.z / direction_length};
        const _vec3<float> r = {right.x / right_length, right.y / right_length, right.z / right_length};
        // Up is rebuilt from two perpendicular unit rows, so the transform is orthonormal even if
        // the pose was scaled or skewed.
        const _vec3<float> u = row_cross(d, r);
        transform.i = {r.x, r.y, r.z, 0};
        transform.j = {u.x, u.y, u.z, 0};
        transform.k = {d.x, d.y, d.z, 0};
        transform.c = position;
    }
    animated_channeled::update_state();
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        skeleton->serial_update("chud_item::update_hud");
    update_hud_state();
    update_anim_inertion(turn);
}

// Copies what the draw needs out of the live item. The counts are cleared before hud_render adds
// to them; otherwise the last frame's models would be drawn again.
void chud_item::update_hud_render()
{
    render_active = active;
    render_state.transform_count = 0;
    render_state.model_count = 0;
    hud_render(render_state);
    // No entity's render commit reaches a view model: its skinning matrices
    // (this frame's pose, hidden bones collapsed) are committed here, in the
    // serial step the draw follows.
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        skeleton->commit_renderstate();
}
