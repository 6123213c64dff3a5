/*
 * Turns the main view's item list into an analysis_result in one pass: analyze builds the clipper
 * of the far sun slice when the receiver bounds are wanted, then for each unprocessed item reports
 * its object, grows the bounds and tests it for motion blur. The drawn items are only read; a
 * blurred item is a changed copy. The blur test depends on the kind: a particle effect needs only
 * to be near, while a skinned part must have moved enough for its distance. Transforms come in
 * pairs, this frame's at xform[0] and the last frame's at xform[1].
 */
#include "uRender/front/render_analysis.h"

#include <cfloat>
#include <cmath>

#include "animation/skeleton/cskeleton.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/renderable.h"
#include "uRender/models/model_skin.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/rendered_objects.h"

namespace urender {

// At 0 even a motionless skinned part passes, as moves_enough rejects only a movement strictly
// below this value.
float r_lmb_treshold = 0.0001f;

namespace {

uconsole::cmd_float s_lmb_treshold("r_lmb_treshold", uconsole::command::flag_enabled, &r_lmb_treshold, 0.0f, 0.01f);

// The origin is the fourth column here, because the rows hold the transposed transform.
_vec3<float> translation(const matrix_43T& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

// The point through the transform (stored transposed: rows are the
// transform's columns).
_vec3<float> through(const matrix_43T& m, const _vec3<float>& p)
{
    _vec3<float> out;
    float* o = &out.x;
    for (u32 r = 0; r < 3; ++r)
        o[r] = m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3];
    return out;
}

// The point through the transform with its axes made unit length.
_vec3<float> through_unit_axes(const matrix_43T& m, const _vec3<float>& p)
{
    const float in[3] = {p.x, p.y, p.z};
    _vec3<float> out = translation(m);
    float* o = &out.x;
    for (u32 axis = 0; axis < 3; ++axis) {
        // Dividing by the axis length takes the scale out: with an x axis of (2, 0, 0) and p.x =
        // 3, the offset is 3 / 2 * 2 = 3, not 6. An axis of zero length adds nothing instead of
        // dividing by zero.
        const float length = std::sqrt(m.m[0][axis] * m.m[0][axis] + m.m[1][axis] * m.m[1][axis] +
                                       m.m[2][axis] * m.m[2][axis]);
        const float scale = length > 0 ? in[axis] / length : 0;
        for (u32 r = 0; r < 3; ++r)
            o[r] += m.m[r][axis] * scale;
    }
    return out;
}

float distance(const _vec3<float>& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// FLT_MAX in the first element marks a matrix that holds no pose yet.
bool unset(const matrix_43T& m) { return m.m[0][0] == FLT_MAX; }

void report(const r_item_std& item, rendered_objects* to)
{
    if (!to || !item.owner || !item.owner->asks_report())
        return;
    if (gtl::intrusive_base* object = item.owner->counted_object())
        to->report(object);
}

// The item's object, followed up its attachments to the root, is in the
// entity scheduler.
bool root_scheduled(const r_item_std& item) { return item.owner && item.owner->root_scheduled(); }

// Where a skinned part stands this frame and stood the frame before: its
// transform's origin, or, for a part bound to one bone, that bone's.
struct motion_ends {
    _vec3<float> now, before;
    bool single_bone = false;
};

// Needs a skinned item whose xform is not null; select_motion_blur checks both before the call
// gets here.
motion_ends skin_motion(const r_item_std& item)
{
    const matrix_43T& now = item.xform[0];
    const matrix_43T& before = item.xform[1];
    const model_skin* skin = static_cast<const model_skin*>(item.model);
    const cskeleton* skeleton = skin->skeleton();
    if (skin->bones().size() != 1 || !skeleton)
        return {translation(now), translation(before), false};
    const uskeleton::bone_inst& bone = skeleton->bones()[skin->bones()[0]];
    // A bone with no earlier pose uses this frame's for both ends, so only the object's own motion
    // counts; the FLT_MAX marker would otherwise read as an enormous step.
    const matrix_43T& previous = unset(bone.previous) ? bone.render : bone.previous;
    return {through(now, translation(bone.render)), through(before, translation(previous)), true};
}

bool moves_enough(const r_item_std& item, const analysis_frame& frame)
{
    const motion_ends ends = skin_motion(item);
    const float d = distance(ends.now, frame.camera_position);
    if (!ends.single_bone && d > lmblur_max_distance)
        return false;
    // The step is the sum of the three axis differences, not a straight length. Moving 0.1 along x
    // in 0.05 s at distance 10 gives 0.1 / 0.05 / 10 = 0.2, well over the default threshold of
    // 0.0001.
    const float moved =
        std::fabs(ends.now.x - ends.before.x) + std::fabs(ends.now.y - ends.before.y) + std::fabs(ends.now.z - ends.before.z);
    // A zero step or distance would divide to NaN or infinity: floored.
    const float movement = moved / std::max(frame.time_step, 1e-6f) / std::max(d, 1e-6f);
    return !(r_lmb_treshold > movement);
}

// The bounding sphere's centre is placed with the scale left out. Without a transform the centre
// is taken as a world position already.
bool near_enough(const r_item_std& item, const analysis_frame& frame)
{
    const _vec3<float> centre = item.model->read_bounds().sphere.c;
    const _vec3<float> at = item.xform ? through_unit_axes(item.xform[0], centre) : centre;
    return distance(at, frame.camera_position) <= lmblur_max_distance;
}

void select_motion_blur(const r_item_std& item, const analysis_frame& frame, analysis_result& result)
{
    if (item.hud_mode != 0 || (item.kind != model_kind::skin && item.kind != model_kind::particle_effect))
        return;
    if (!root_scheduled(item))
        return;
    const rshader* shader = static_cast<const rshader*>(item.model->shader().get());
    if (!shader)
        return;
    // The index comes from the shader's table and is checked against the technique count before it
    // is used to index.
    const u8 index = shader->technique_index[rshader::lmblur];
    if (index > 5 || index >= shader->techniques.size())
        return;
    // The xform test must come before moves_enough, which reads both matrices unchecked; a
    // particle effect may do without a transform.
    if (item.kind == model_kind::particle_effect ? !near_enough(item, frame)
                                                 : !item.xform || !moves_enough(item, frame))
        return;
    const utechnique& t = shader->techniques[index];
    // The list is shared with the passes being recorded, so the switch is made on a copy. Batch
    // key and material id belong to a technique and must change along with it.
    r_item_std blurred = item;
    blurred.technique = index;
    blurred.batch_key = t.name_crc ^ shader->name_crc;
    blurred.material_id = shader->technique_textures_id(index);
    grown(result.lmblur_items.push_back(blurred), "motion blur items");
}

// Only the part of the item's box inside the far slice counts, so a large object reaching out of
// the view does not widen the bounds by its whole size. Without a transform the box is used as a
// world-space one.
void add_receiver(const r_item_std& item, const sun_clipper& clipper, const analysis_frame& frame,
                  analysis_result& result)
{
    const _aabb3 box = item.model->read_bounds().box;
    if (item.xform)
        clipper.clipped_aabb(result.sun_receiver_bounds, box, from_43T(item.xform[0]), frame.far_cascade);
    else
        clipper.clipped_aabb(result.sun_receiver_bounds, box, frame.far_cascade);
}

} // namespace

sun_clipper far_slice_clipper(const analysis_frame& frame)
{
    const float n = frame.sun_near;
    // Keeps the slice at least one unit deep: near 16 with far 10 becomes 16 to 17, so the
    // projection never gets an empty or inverted range.
    const float f = std::max(frame.sun_far, n + 1);
    const _matrix m = mul(frame.view, perspective(frame.fov_degrees, frame.aspect, n, f));
    sun_clipper clipper;
    // The mask 0x1F takes five planes; the near plane is added by hand below, before _finalize
    // closes the set.
    clipper.do_construct_from_matrix44(m, 0x1F);
    // The slice's depth runs from 0 at its near distance: its near plane is
    // clip z = 0 (the frustum's own sixth plane is z = -w).
    const _vec3<float> z = {m.i.z, m.j.z, m.k.z};
    const float length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    // The row is negated, so a point beyond the near plane gives a negative value, and divided by
    // its length, so that value is a true distance.
    if (length > 0)
        clipper._add(_plane{{-z.x / length, -z.y / length, -z.z / length}, -m.c.z / length});
    clipper._finalize();
    return clipper;
}

template <bool sun, bool motion>
void analyzer<sun, motion>::analyze(const r_item_list& items, const analysis_frame& frame, analysis_result& result)
{
    // An empty list leaves the whole result as it was, the earlier bounds included. Motion-blur
    // items are only appended here, never cleared.
    if (items.empty())
        return;
    sun_clipper clipper;
    if constexpr (sun) {
        // Inverted bounds let the first receiver set both corners; if none is found they stay
        // inverted and receivers_valid returns false.
        result.sun_receiver_bounds = {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}};
        clipper = far_slice_clipper(frame);
    }
    const u32 count = items.size();
    for (u32 i = 0; i < count; ++i) {
        // The check keeps items[i + 2] inside the list for the last two items.
        if (i + 2 < count)
            __builtin_prefetch(&items[i + 2]);
        const r_item_std& item = items[i];
        if (item.processed)
            continue;
        report(item, frame.report_to);
        if constexpr (sun)
            add_receiver(item, clipper, frame, result);
        if constexpr (motion)
            select_motion_blur(item, frame, result);
    }
}

// The template's body is visible only in this file, so the four combinations the header declares
// extern must be instantiated here.
template struct analyzer<true, true>;
template struct analyzer<true, false>;
template struct analyzer<false, true>;
template struct analyzer<false, false>;

} // namespace urender
