// The insert operations: how a model part that passed its frustum test
// becomes render items in a view of each kind (main view, reflection,
// shadow map, reflective shadow map).

#include <atomic>
#include <cmath>

#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "uRender/gather/gather_local.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"

using namespace gather_local;

namespace {

std::atomic<u32> render_rnd_state{0};

// Frames a visible model goes untested: 2 plus 0 to 4.
constexpr u32 model_retest_base = 2;
constexpr u32 model_retest_spread = 5;
// Secondary views take casters three times as large on screen.
constexpr float secondary_size_factor = 3.0f;

const rshader* shader_of(const urender::model_base& model)
{
    return static_cast<const rshader*>(model.shader().get());
}

// The shader's technique of a kind, or -1.
int technique_of(const rshader& shader, rshader::technique_kind kind)
{
    const u8 index = shader.technique_index[kind];
    return index == rshader::no_technique || index >= shader.techniques.size() ? -1 : int(index);
}

} // namespace

u32 render_random()
{
    u32 state = render_rnd_state.load(std::memory_order_relaxed);
    u32 next = 0;
    do
        next = state * 214013u + 2531011u;
    while (!render_rnd_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return (next >> 16) & 0x7FFF;
}

r_item_std gather_context::make_item(const insert_context& context, urender::model_base* model, u32 technique)
{
    const rshader& shader = *shader_of(*model);
    const utechnique& t = shader.techniques[technique];
    r_item_std item;
    item.model = model;
    item.owner = context.owner;
    item.xform = context.xform;
    item.kind = model->kind();
    item.batch_key = t.name_crc ^ shader.name_crc ^ context.mode_tag;
    item.material_id = shader.technique_textures_id(technique);
    item.technique = u16(technique);
    item.hud_mode = u16(context.mode_tag & 0xFFFF);
    return item;
}

namespace {

// The occlusion cache's answer for a model due for a retest: the depth
// image decides, and the model is not asked again for 2 to 6 frames when
// seen, or until the next frame when hidden.
bool retest_hidden(urender::model_base& model, u32 frame, const visibility_context& visibility,
                   const _matrix& to_clip)
{
    if (!visibility.visible(model.read_bounds().box, to_clip)) {
        model.vis_frame_hidden = frame;
        model.vis_next_test = frame + 1;
        return true;
    }
    model.vis_frame_seen = frame;
    model.vis_next_test = frame + model_retest_base + render_random() % model_retest_spread;
    return false;
}

} // namespace

// World objects only: a model found hidden this frame is dropped; one not
// yet judged this frame keeps an earlier answer until its retest frame,
// then asks the view's software visibility.
bool gather_context::hidden_by_occlusion(const insert_context& context, urender::model_base& model) const
{
    const u32 frame = engine.frame();
    if (model.vis_frame_hidden == frame)
        return true;
    if (model.vis_frame_seen == frame || context.mode_tag != mode_world)
        return false;
    if (frame < model.vis_next_test) {
        model.vis_frame_seen = frame;
        return false;
    }
    const _matrix placement = {context.axis_x, context.axis_y, context.axis_z, context.origin};
    return retest_hidden(model, frame, m_visibility, urender::mul(placement, m_visibility.view_projection()));
}

std::atomic<u32> visibility_culled_items{0};

void visibility_apply(const visibility_context& visibility, r_item_list& items)
{
    const u32 now = engine.frame();
    const _matrix& view_projection = visibility.view_projection();
    for (r_item_std& item : items) {
        urender::model_base& model = *item.model;
        if (now < model.vis_next_test || item.hud_mode != 0) {
            model.vis_frame_seen = now;
            continue;
        }
        const _matrix to_clip =
            item.xform ? urender::mul(urender::from_43T(*item.xform), view_projection) : view_projection;
        if (retest_hidden(model, now, visibility, to_clip)) {
            visibility_culled_items.fetch_add(1, std::memory_order_relaxed);
            item.processed = 1;
        }
    }
}

void visibility_apply_sw(u32 frame, r_item_list& items)
{
    (void)frame; // the cache counts the engine's frames
    visibility_context visibility;
    visibility.fetch();
    visibility_apply(visibility, items);
}

void gather_context::_insert_normal(insert_context& context, urender::model_base* model)
{
    const rshader* shader = shader_of(*model);
    if (!shader)
        return;
    const _sphere sphere = model->read_bounds().sphere;
    const _vec3<float> centre = placed_centre(context, sphere.c);
    const float dc = distance_term(centre, m_camera_position);
    const float r = sphere.r;
    const float wc = model->vis_scale * r / dc;
    if (rt_ssa_discard >= wc || hidden_by_occlusion(context, *model))
        return;
    const bool far = std::sqrt(dc) - r > rt_shlod_dist;
    const int opaque = technique_of(*shader, far ? rshader::simple : rshader::normal);
    if (opaque >= 0) {
        r_item_std item = make_item(context, model, u32(opaque));
        item.weight = wc;
        const bool decal = shader->techniques[u32(opaque)].flags & utechnique::flag_a;
        append(context, decal ? items_decal : items_normal, item);
    }
    if (const int forward = technique_of(*shader, rshader::forward); forward >= 0) {
        r_item_std item = make_item(context, model, u32(forward));
        item.weight = dc;
        append(context, items_forward, item);
    }
    if (const int distort = technique_of(*shader, rshader::distort); distort >= 0) {
        r_item_std item = make_item(context, model, u32(distort));
        item.weight = dc;
        append(context, items_distort, item);
    }
}

void gather_context::_insert_reflect(insert_context& context, urender::model_base* model)
{
    const rshader* shader = shader_of(*model);
    if (!shader)
        return;
    const float wc = size_weight(context, *model, m_camera_position) / secondary_size_factor;
    const int technique = technique_of(*shader, rshader::reflected);
    if (rt_ssa_discard >= wc || technique < 0)
        return;
    r_item_std item = make_item(context, model, u32(technique));
    item.weight = wc;
    append(context, items_normal, item);
}

// Shadow views: the camera decides what is large enough to cast, the
// light's position weighs it.
void gather_context::insert_caster(insert_context& context, urender::model_base* model, u32 kind)
{
    const rshader* shader = shader_of(*model);
    if (!shader || (model->kind_flags & urender::model_base::flag_no_shadow))
        return;
    const int technique = technique_of(*shader, rshader::technique_kind(kind));
    if (rt_ssa_discard >= size_weight(context, *model, m_camera_position) / secondary_size_factor || technique < 0)
        return;
    r_item_std item = make_item(context, model, u32(technique));
    item.weight = size_weight(context, *model, m_view_position);
    append(context, items_normal, item);
}

void gather_context::_insert_smap(insert_context& context, urender::model_base* model)
{
    insert_caster(context, model, rshader::shadow);
}

void gather_context::_insert_rsm(insert_context& context, urender::model_base* model)
{
    insert_caster(context, model, rshader::shadow_rsm);
}
