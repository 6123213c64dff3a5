#pragma once
// The matrices of the renderer's frame: the perspective of the HUD, the
// pixel-to-clip matrix of screen-space drawing, and the fitting of a model
// into a UI rectangle (crender::ui_model). Row vectors: a point is
// multiplied from the left; clip depth runs 0 (near) to 1 (far).
//
// Pure functions, any thread.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace urender {

// fov_degrees is the vertical field of view.
_matrix perspective(float fov_degrees, float aspect, float near_plane, float far_plane);
// x from -half_width to half_width, y from -1 to 1.
_matrix orthographic(float half_width, float near_plane, float far_plane);
// Pixels (origin top left, y down) of a width x height screen to clip space.
_matrix pixel_to_clip(u32 width, u32 height);

// How a model's projected bounds are moved and scaled into a rectangle.
struct ui_fit {
    float scale = 1;
    // The bounds' centre after the projection; the fit moves it to the
    // rectangle's position.
    _vec2<float> centre = {0, 0};
};

// The fit of the bounds (projected through view_projection) into the
// rectangle (x, y, width, height): the smaller of the two axis scales. An
// axis along which the projection is flat keeps the scale 1, so a flat
// model is drawn instead of scaled to infinity.
ui_fit fit_into_rectangle(const _matrix& view_projection, const _aabb3& bounds, const _vec4<float>& rectangle);
// view_projection, then the fit, the move to the rectangle's position (its
// y negated) and the pass's offset, every row times multiplier.
_matrix ui_projection(const _matrix& view_projection, const ui_fit& fit, const _vec4<float>& rectangle,
                      _vec2<float> offset, float multiplier);

// The frame ui_model places a model in: origin one unit in front of the
// camera, the camera's axes (the view direction negated unless the model
// faces the camera's way), every axis times scale.
_matrix ui_model_frame(const _vector& position, const _vector& right, const _vector& up, const _vector& direction,
                       float scale, bool facing);

// The level of detail ui_model draws for the "ui_lod" setting and the
// model's count of levels: 2 the second level when there are two, 1 the
// first when there is one; -1 the model itself.
int ui_lod_index(s32 setting, u32 lod_count);

} // namespace urender
