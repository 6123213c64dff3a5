// Material-sorted drawing: a list of render items becomes recorded backend
// commands. The batched drawer (opaque lists) takes the heaviest remaining
// item and draws every item of its shader, technique, HUD mode, model kind
// and placement (world space or transformed) at once, grouped by material
// so each texture set is bound once; instanced techniques go through the
// instancer. The sorted drawer (forward, distortion and decal lists) draws
// item by item, heaviest first. Both start and end in HUD mode 0. A
// particle system drawn into the HUD (rsg_render_single_system) goes effect
// by effect through the single-item drawer.
//
// Threads: the recording (main) thread.

#include <algorithm>
#include <cmath>

#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/gather_context.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/instancer.h"
#include "uRender/models/model_particles.h"
#include "uRender/models/model_skin.h"
#include "uRender/models/model_soft.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

_HUD_mode_switcher hudmode;

namespace {

constexpr u32 entity_instance = 15;
constexpr u32 prev_xform = 48;
constexpr u32 normal_list_limit = 5120;
constexpr u32 normal_chunk = 512;

rshader* shader_of(const r_item_std& item) { return static_cast<rshader*>(item.model->shader().get()); }

const utechnique* technique_of(const r_item_std& item)
{
    const rshader* shader = shader_of(item);
    return shader && item.technique < shader->techniques.size() ? &shader->techniques[item.technique] : nullptr;
}

bool instanced(const r_item_std& item)
{
    const utechnique* t = technique_of(item);
    return t && (t->flags & utechnique::flag_b);
}

utextureset* textures_of(const r_item_std& item)
{
    const rshader* shader = shader_of(item);
    return shader ? shader->technique_textures(item.technique) : nullptr;
}

// One batch: the same key (shader, technique, HUD mode), kind and
// placement. Having a transform is part of the key, so a batch never
// commits a world-space item the transformed way or the reverse.
bool same_batch(const r_item_std& a, const r_item_std& b)
{
    return a.batch_key == b.batch_key && a.kind == b.kind && (a.xform != nullptr) == (b.xform != nullptr);
}

const _matrix identity_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// The size the texture streaming gives the item: vis_scale x r / distance
// term from the camera, the sphere's centre carried by the full transform.
float streaming_priority(const r_item_std& item)
{
    const _sphere s = item.model->read_bounds().sphere;
    _vec3<float> c = s.c;
    if (item.xform) {
        const matrix_43T& m = *item.xform;
        c = {m.m[0][0] * s.c.x + m.m[0][1] * s.c.y + m.m[0][2] * s.c.z + m.m[0][3],
             m.m[1][0] * s.c.x + m.m[1][1] * s.c.y + m.m[1][2] * s.c.z + m.m[1][3],
             m.m[2][0] * s.c.x + m.m[2][1] * s.c.y + m.m[2][2] * s.c.z + m.m[2][3]};
    }
    const _vector& eye = draw_context.camera_position;
    const float dx = eye.x - c.x, dy = eye.y - c.y, dz = eye.z - c.z;
    return item.model->vis_scale * s.r / (dx * dx + dy * dy + dz * dz + 0.00001f);
}

// Motion blur of the previous transforms: quality 3 on a device that
// supports it.
bool motion_blur(const _render_options& options)
{
    cbackend_base* device = backend_mt.device();
    return options.quality_level == 3 && device && device->lmblur_support();
}

// The previous frame's transform of a part of its owner's render state;
// null for a transform that is not one of them.
const matrix_43T* previous_of(const r_item_std& item)
{
    const renderable::renderstate* state = item.owner ? item.owner->render_state() : nullptr;
    if (!state || item.xform < state->current || item.xform >= state->current + renderable::max_slots)
        return nullptr;
    return &state->previous[item.xform - state->current];
}

} // namespace

// ---- the HUD mode ----------------------------------------------------------------

void _HUD_mode_switcher::setup_mode(u16 new_mode)
{
    mode = new_mode;
    const draw_context_t& frame = draw_context;
    const s32 w = s32(frame.screen_width), h = s32(frame.screen_height);
    switch (new_mode) {
    case 0:
        backend_mt.set_p(frame.camera_projection);
        backend_mt.set_viewport(0, 0, w, h, 0, 1);
        break;
    case hud_direct:
        backend_mt.set_p(frame.camera_projection);
        backend_mt.set_viewport(0, 0, w, h, 0, near_depth_range);
        break;
    case hud_model:
        backend_mt.set_p(frame.hud_projection);
        backend_mt.set_viewport(0, 0, w, h, 0, near_depth_range);
        break;
    default: break;
    }
}

static void switch_mode_for(const r_item_std& item)
{
    if (item.hud_mode != hudmode.mode)
        hudmode.setup_mode(item.hud_mode);
}

static void leave_hud_mode()
{
    if (hudmode.mode != 0)
        hudmode.setup_mode(0);
}

// ---- lists -----------------------------------------------------------------------

void crender::rsg_render_normal(r_item_list& list)
{
    if (list.empty())
        return;
    const bool primary = m_phase <= 1;
    if (primary)
        hudmode.setup_mode(_HUD_mode_switcher::hud_model);
    const u32 count = std::min(list.size(), normal_list_limit);
    for (u32 first = 0; first < count; first += normal_chunk)
        _5D_sort_and_render(list.begin() + first, std::min(normal_chunk, count - first), primary);
    list.release();
}

void crender::rsg_render_sorted(r_item_list& list)
{
    if (list.empty())
        return;
    cvar_sceneglobals* globals = backend_OGL.sceneglobals();
    if (globals)
        globals->ambient_envlit(backend_mt);
    _5D_sort_and_render_sorted(list.begin(), list.size());
    if (globals)
        globals->ambient_normal(backend_mt, -1);
    list.release();
}

r_item_std* crender::_5D_clean(r_item_std* items, u32 count)
{
    return std::stable_partition(items, items + count, [](const r_item_std& item) { return !item.processed; });
}

void crender::_5D_sort_and_render(r_item_std* items, u32 count, bool primary)
{
    count = u32(_5D_clean(items, count) - items);
    const item_operation commit_transformed = primary ? item_operation::bind<&crender::commit_dynamic_primary>(this)
                                                      : item_operation::bind<&crender::commit_dynamic_simple>(this);
    bool world_changed = true;
    while (count) {
        const r_item_std& first = items[0];
        const bool transformed = first.xform != nullptr;
        backend_mt.set_effect(shader_of(first), first.technique);
        switch_mode_for(first);
        if (transformed && instanced(first)) {
            instancer& batches = *m_instancer;
            _5D_process_matching_materials(items, count, batch_step::bind<&instancer::begin>(&batches),
                                           item_operation::bind<&instancer::push>(&batches),
                                           batch_step::bind<&instancer::end>(&batches));
            count = u32(_5D_clean(items, count) - items);
        } else if (transformed) {
            _5D_process_matching_materials_and_compact(items, count, commit_transformed);
        } else {
            if (world_changed) {
                backend_mt.set_w(identity_matrix);
                backend_mt.cvar_set_vector(entity_instance, {0, 0, 0, 0});
            }
            _5D_process_matching_materials_and_compact(items, count,
                                                       item_operation::bind<&crender::commit_level>(this));
        }
        world_changed = transformed;
    }
    leave_hud_mode();
}

// Binds the texture set of a material group's first item.
static void bind_group_textures(const r_item_std& lead, float priority)
{
    if (utextureset* textures = textures_of(lead))
        backend_mt.set_textures(textures, priority);
}

void crender::_5D_process_matching_materials(r_item_std* items, u32 count, const batch_step& begin,
                                             const item_operation& each, const batch_step& end)
{
    const r_item_std lead = items[0];
    draw_setup(lead.model, 1);
    u32 start = 0;
    for (;;) {
        const u32 material = items[start].material_id;
        bind_group_textures(items[start], 2 * items[start].weight);
        begin();
        u32 next = count;
        for (u32 j = start; j < count; ++j) {
            r_item_std& item = items[j];
            if (item.processed || !same_batch(item, lead))
                continue;
            if (item.material_id == material) {
                item.processed = 1;
                each(item);
            } else if (next == count) {
                next = j;
            }
        }
        end();
        if (next == count)
            return;
        start = next;
    }
}

void crender::_5D_process_matching_materials_and_compact(r_item_std* items, u32& count, const item_operation& each)
{
    const r_item_std lead = items[0];
    draw_setup(lead.model, 0);
    u32 start = 0;
    for (;;) {
        const r_item_std& group = items[start];
        const u32 material = group.material_id;
        bind_group_textures(group, group.owner ? 2 * group.weight : group.weight);
        u32 kept = start, next = ~0u;
        for (u32 j = start; j < count; ++j) {
            r_item_std& item = items[j];
            const bool batch = !item.processed && same_batch(item, lead);
            if (batch && item.material_id == material) {
                item.processed = 1;
                each(item);
                continue;
            }
            if (batch && next == ~0u)
                next = kept;
            items[kept++] = item;
        }
        count = kept;
        if (next == ~0u)
            return;
        start = next;
    }
}

void crender::_5D_sort_and_render_sorted(r_item_std* items, u32 count)
{
    r_item_std* end = sort_by_weight(items, _5D_clean(items, count));
    count = u32(end - items);
    for (u32 i = 0; i < count; ++i) {
        r_item_std& item = items[i];
        backend_mt.set_effect(shader_of(item), item.technique);
        switch_mode_for(item);
        if (utextureset* textures = textures_of(item))
            backend_mt.set_textures(textures, streaming_priority(item));
        if (item.xform && instanced(item)) {
            i = draw_instanced_run(items, i, count);
            continue;
        }
        if (item.xform) {
            backend_mt.set_w(from_43T(*item.xform));
            if (item.owner)
                backend_mt.cvar_set_vector(entity_instance, dao_sample(*item.owner));
        } else {
            backend_mt.set_w(identity_matrix);
            backend_mt.cvar_set_vector(entity_instance, {0, 0, 0, 0});
        }
        draw_setup_and_draw(item.model, 0);
    }
    leave_hud_mode();
}

// Item `first` and every following one of its batch key, material and
// mesh, as one instanced group; answers the index of the last one taken.
u32 crender::draw_instanced_run(r_item_std* items, u32 first, u32 count)
{
    const r_item_std& lead = items[first];
    draw_setup(lead.model, 1);
    m_instancer->begin();
    u32 last = first;
    m_instancer->push(items[first]);
    while (last + 1 < count) {
        r_item_std& next = items[last + 1];
        if (next.batch_key != lead.batch_key || next.material_id != lead.material_id || !next.xform ||
            next.model->mesh() != lead.model->mesh())
            break;
        m_instancer->push(next);
        ++last;
    }
    m_instancer->end();
    return last;
}

void crender::rsg_render_single(r_item_std& item, rshader* shader)
{
    switch_mode_for(item);
    backend_mt.set_effect(shader ? shader : shader_of(item), item.technique);
    if (utextureset* textures = textures_of(item))
        backend_mt.set_textures(textures, streaming_priority(item));
    if (item.xform && instanced(item)) {
        draw_setup(item.model, 1);
        m_instancer->begin();
        m_instancer->push(item);
        m_instancer->end();
    } else {
        backend_mt.set_w(item.xform ? from_43T(*item.xform) : identity_matrix);
        draw_setup_and_draw(item.model, 0);
    }
    leave_hud_mode();
}

// ---- particle systems as HUD elements ----------------------------------------------

// False when a texture of the technique's set is not fully resident.
static bool textures_resident(const utextureset* textures)
{
    bool resident = true;
    if (textures)
        for (const utexture_loader& loader : textures->loaders) {
            u32 width = 0, height = 0, loaded = 0;
            if (loader.texture)
                loader.texture->get_bounds(width, height, loaded);
            resident = resident && width == loaded;
        }
    return resident;
}

bool crender::rsg_render_single_system(const matrix_43T* transform, const gtl::intrusive_ptr<model>& system)
{
    model_base* base = system ? system->dcast_model_base() : nullptr;
    if (!base || base->kind() != model_kind::particle_system)
        return true;
    bool resident = true;
    threading::spin_lock* lock = base->children_lock();
    if (lock)
        lock->lock();
    for (u32 i = 0; i < base->child_count(); ++i)
        resident = draw_hud_effect(transform, base->child(i)) && resident;
    if (lock)
        lock->unlock();
    return resident;
}

// One effect of a HUD particle system under the HUD projection, as a
// temporary item of its shader's first technique; an effect without one
// draws nothing.
bool crender::draw_hud_effect(const matrix_43T* transform, model_base* effect)
{
    rshader* shader = effect ? static_cast<rshader*>(effect->shader().get()) : nullptr;
    if (!shader || shader->techniques.empty())
        return true;
    const utechnique& first = shader->techniques[0];
    if (hudmode.mode != _HUD_mode_switcher::hud_model)
        hudmode.setup_mode(_HUD_mode_switcher::hud_model);
    _matrix saved_hud, saved_camera;
    _setup_hud_matrices(saved_hud, saved_camera);
    const bool resident = textures_resident(shader->technique_textures(0));
    r_item_std item;
    item.model = effect;
    item.xform = transform;
    item.kind = effect->kind();
    item.batch_key = shader->name_crc ^ first.name_crc ^ 0xAAAAAAAAu;
    item.material_id = shader->technique_textures_id(0);
    item.weight = 1.0f;
    item.technique = 0;
    item.hud_mode = _HUD_mode_switcher::hud_model;
    rsg_render_single(item, shader);
    _discard_hud_matrices(saved_hud, saved_camera);
    return resident;
}

// ---- commits ---------------------------------------------------------------------

void crender::commit_level(r_item_std& item) { draw_model(item.model); }

void crender::commit_dynamic_simple(r_item_std& item)
{
    backend_mt.set_w(from_43T(*item.xform));
    draw_model(item.model);
}

void crender::commit_dynamic_primary(r_item_std& item)
{
    backend_mt.set_w(from_43T(*item.xform));
    if (item.owner)
        backend_mt.cvar_set_vector(entity_instance, dao_sample(*item.owner));
    const bool blur = motion_blur(m_options);
    const matrix_43T* previous = blur ? previous_of(item) : nullptr;
    if (previous)
        backend_mt.cvar_set_matrix(prev_xform, from_43T(*previous));
    // A one-bone skin folds its bone into both transforms.
    if (item.model->kind() == model_kind::skin)
        static_cast<model_skin*>(item.model)->draw(m_phase, blur, previous);
    else
        draw_model(item.model);
}

// ---- model drawing by kind -------------------------------------------------------

// Particle effects share one geometry: the corner numbers per vertex and
// the quad indices; their records come as instances.
static void draw_setup_particles()
{
    cvar_sceneglobals* globals = backend_OGL.sceneglobals();
    backend_mt.st_geometry(particle_effect_model::vertex_declaration, globals ? globals->four_integers() : nullptr,
                            backend_mt.r_quad_ib());
}

void crender::draw_setup(model_base* model, int instanced_draw)
{
    if (model->kind() == model_kind::particle_effect)
        draw_setup_particles();
    else if (model->kind() == model_kind::static_mesh)
        static_cast<model_std*>(model)->draw_setup_streams(instanced_draw);
    else if (model->kind() == model_kind::skin)
        static_cast<model_skin*>(model)->draw_setup_streams(instanced_draw);
}

void crender::draw_setup_and_draw(model_base* model, int instanced_draw)
{
    draw_setup(model, instanced_draw);
    draw_model(model);
}

// Each kind draws itself; soft bodies bind their own buffers and draw in
// world space.
void crender::draw_model(model_base* model)
{
    if (model->kind() == model_kind::static_mesh)
        static_cast<model_std*>(model)->draw(m_phase);
    else if (model->kind() == model_kind::skin)
        static_cast<model_skin*>(model)->draw(m_phase, motion_blur(m_options), nullptr);
    else if (model->kind() == model_kind::soft_body)
        static_cast<model_soft*>(model)->draw();
    else if (model->kind() == model_kind::particle_effect)
        static_cast<particle_effect_model*>(model)->draw();
}

// ---- the depth pre-pass's items ---------------------------------------------------

void collect_zpass_items(const r_item_list& items, const frustum& far_plane, r_item_list& out)
{
    (void)out.reserve(items.size() / 4);
    const u32 last_frame = engine.frame() - 1;
    for (const r_item_std& item : items) {
        const rshader* shader = shader_of(item);
        if (item.owner || !shader || item.model->vis_frame_hidden == last_frame)
            continue;
        const u8 zpass = shader->technique_index[rshader::zpass];
        if (zpass >= shader->techniques.size())
            continue;
        const utechnique& t = shader->techniques[zpass];
        const _sphere s = item.model->read_bounds().sphere;
        // A technique with a record always has a texture set (if only an
        // empty one); asking for it here would link every zpass program.
        if (t.record || !far_plane.overlap_sphere(s))
            continue;
        r_item_std depth = item;
        depth.technique = zpass;
        depth.batch_key = t.name_crc ^ shader->name_crc;
        depth.material_id = shader->technique_textures_id(zpass);
        if (!out.push_back(depth))
            return;
    }
}

} // namespace urender
