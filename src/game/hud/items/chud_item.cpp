// The hud item's own steps: registration, the frame's pose and the serial
// copy for drawing (objects/base/chud_item.h). The registry that calls them
// is chud_item_registry.cpp.

#include "objects/base/chud_item.h"

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/math/matrix4.h"
#include "vEdiroz/engine/cengine.h"

hud_item_registry* g_hud_items = nullptr;

namespace {

// The length below which a row counts as none: such a pose keeps the last
// world transform rather than dividing by zero.
constexpr float min_row_length = 1e-6f;

_vec3<float> row_xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

_vec3<float> row_cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float row_length(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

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
    v.w = 1;
    const _vector r = transform4(v, m);
    const float w = r.w != 0 ? r.w : 1.0f;
    v = {r.x / w, r.y / w, r.z / w, 1};
}

void chud_item::on_load_static_data()
{
    active = false;
    transform = m4f_identity;
    hud_pose = m4f_identity;
}

void chud_item::init()
{
    if (g_hud_items)
        g_hud_items->add_item(this);
}

void chud_item::deinit()
{
    if (g_hud_items)
        g_hud_items->remove_item(this);
}

void chud_item::hud_render(hud_renderstate& state)
{
    if (hud_model)
        (void)state.add_extra(hud_model.get(), matrix4::to_43T(transform));
}

void chud_item::update_hud(const _matrix& pose, float turn)
{
    hud_pose = pose;
    _matrix view;
    make_hud_view_proj(view);
    _vector position = pose.c;
    xform44p(view, position);
    const _vec3<float> direction = transform_direction(row_xyz(pose.k), view);
    const _vec3<float> up = transform_direction(row_xyz(pose.j), view);
    const float direction_length = row_length(direction);
    const _vec3<float> right = row_cross(up, direction);
    const float right_length = row_length(right);
    if (direction_length > min_row_length && right_length > min_row_length) {
        // Rows right, up, forward: right = up x forward, up = forward x right.
        const _vec3<float> d = {direction.x / direction_length, direction.y / direction_length,
                                direction.z / direction_length};
        const _vec3<float> r = {right.x / right_length, right.y / right_length, right.z / right_length};
        const _vec3<float> u = row_cross(d, r);
        transform.i = {r.x, r.y, r.z, 0};
        transform.j = {u.x, u.y, u.z, 0};
        transform.k = {d.x, d.y, d.z, 0};
        transform.c = position;
    }
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        skeleton->serial_update("chud_item::update_hud");
    update_hud_state();
    update_anim_inertion(turn);
}

void chud_item::update_hud_render()
{
    render_active = active;
    render_state.transform_count = 0;
    render_state.model_count = 0;
    hud_render(render_state);
}
