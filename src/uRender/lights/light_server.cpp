#include "uRender/lights/light_server.h"

#include <cmath>

#include "core/math/frustum.h"
#include "core/math/urandom.h"
#include "spatial/spatial_db.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/crender.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/rlight.h"
#include "uRender/sectors/visibility_context.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

light_server* s_instance = nullptr;

} // namespace

// The sun is a light of type 0: it has no volume and is never listed; the
// sun renderer and the scene constants read its record.
light_server::light_server() : m_sun(new rlight)
{
    s_instance = this;
    m_sun->data.flags &= ~(light_flags::type_mask | light_flags::shader_stale);
    m_sun->data.position = {0, 0, 0};
    set_sun_light(m_sun.get());
}

light_server::~light_server()
{
    // First: a job whose light nobody else holds hands it to the release
    // queue.
    lod_wait();
    dao_cancel();
    // Proxies released from now on drop their rlight themselves.
    if (s_instance == this)
        s_instance = nullptr;
    if (sun_light() == m_sun.get())
        set_sun_light(nullptr);
    clear();
    m_volumetric.clear(true);
    m_occq_pending.clear(true);
    m_retired.clear(true);
    threading::scoped_lock<threading::spin_lock> hold(m_queue_lock);
    m_dirty_queue.clear(true);
    m_release_queue.clear(true);
    m_shader_queue.clear(true);
}

light_server* light_server::instance() { return s_instance; }

gtl::intrusive_ptr<light_proxy> light_server::create() { return gtl::intrusive_ptr<light_proxy>(new light_proxy); }

void light_server::queue_dirty(light_proxy* proxy)
{
    threading::scoped_lock<threading::spin_lock> hold(m_queue_lock);
    // A proxy that finds no room is taken at its next change: its mark goes
    // (the caller, its owner, set it), else no change would notify again.
    if (!grown(m_dirty_queue.push_back(gtl::intrusive_ptr<light_proxy>(proxy)), "light_server::dirty_queue"))
        proxy->data.flags &= ~light_flags::dirty_queued;
}

void light_server::queue_release(gtl::intrusive_ptr<rlight>&& light)
{
    threading::scoped_lock<threading::spin_lock> hold(m_queue_lock);
    // Only when memory runs out does the rlight die here, on the releasing
    // thread, instead.
    (void)grown(m_release_queue.push_back(std::move(light)), "light_server::release_queue");
}

void light_server::queue_shader(rlight* light)
{
    threading::scoped_lock<threading::mutex> hold(m_shader_lock);
    (void)grown(m_shader_queue.push_back(gtl::intrusive_ptr<rlight>(light)), "light_server::shader_queue");
}

bool light_server::in_camera_view(const _vec3<float>& centre, float radius) const
{
    return m_camera_frustum && m_camera_frustum->count != 0 && m_camera_frustum->overlap_sphere({centre, radius});
}

light_lod_view light_server::lod_view() const
{
    const _vector& camera = scene_view().camera_position;
    light_lod_view view;
    view.camera = {camera.x, camera.y, camera.z};
    view.frame = engine.frame();
    view.sectors = &rimpl.sectors();
    view.camera_sector = rimpl.sectors().current_sector();
    return view;
}

void light_server::queue_lod(rlight* light)
{
    m_lod_jobs.fetch_add(1, std::memory_order_relaxed);
    engine.pool().add(threading::taskpool::job::bind<&rlight::compute_lod_mt>(light));
}

void light_server::lod_finished() { m_lod_jobs.fetch_sub(1, std::memory_order_release); }

// Helps with the frame's jobs only: a job of the separate ring may block,
// and the jobs waited for are in the normal one (or running already).
void light_server::lod_wait()
{
    threading::taskpool& pool = engine.pool();
    while (m_lod_jobs.load(std::memory_order_acquire) != 0)
        if (!pool.execute_nrm())
            threading::spin_pause();
}

void light_server::commit()
{
    // No job of the last commit reads a record or a sector this one changes.
    lod_wait();
    u_vector<gtl::intrusive_ptr<light_proxy>> dirty;
    u_vector32<gtl::intrusive_ptr<rlight>> released;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_queue_lock);
        const u32 capacity = m_dirty_queue.size();
        dirty = std::move(m_dirty_queue);
        released = std::move(m_release_queue);
        m_dirty_queue.reserve(capacity);
    }
    clear();
    {
        // The lock keeps dirty() of a game thread from queueing a proxy
        // again while its flags are being cleared.
        threading::scoped_lock<threading::spin_lock> hold(m_queue_lock);
        for (gtl::intrusive_ptr<light_proxy>& proxy : dirty) {
            u32 changes = proxy->changes;
            if (!proxy->render_light) {
                proxy->render_light = gtl::intrusive_ptr<rlight>(new rlight);
                changes = light_changes::all;
            }
            proxy->render_light->commit_state(proxy->data, changes);
            proxy->changes = 0;
            // The queue's reference goes while the proxy is at hand, unless
            // it is the last: a proxy's end takes this lock, so the last
            // ones go below.
            (void)proxy.reset_unless_last();
        }
    }
    dirty.clear(true);
    // The database removes entities at its next update, so this frame's
    // gathers may still list a released light: it lives until the next
    // commit, out of the database by then.
    for (gtl::intrusive_ptr<rlight>& light : released)
        if (light->registered())
            light->spatial_unregister(0);
    m_retired = std::move(released);

    u_vector<gtl::intrusive_ptr<rlight>> stale;
    {
        threading::scoped_lock<threading::mutex> hold(m_shader_lock);
        stale = std::move(m_shader_queue);
    }
    for (gtl::intrusive_ptr<rlight>& light : stale)
        light->shader_compile();
}

void light_server::clear()
{
    m_unshadowed.clear();
    m_shadowed.clear();
    // render resets the count; a frame that gathered lights but drew no
    // scene (no level) leaves it to this.
    m_gather_count.store(0, std::memory_order_relaxed);
}

bool light_server::need_lights(u32 presentation_mode)
{
    const u32 bit = presentation_mode - 2;
    return bit > 16 || (0x207Cu >> bit) & 1;
}

bool light_server::need_lights() const { return need_lights(g_presentation_mode); }

void light_server::add_light(rlight* light)
{
    const u32 frame = engine.frame();
    if (light->added_frame.exchange(frame, std::memory_order_relaxed) == frame)
        return;
    if (!(light->data.flags & light_flags::enabled) || !light->shader_get())
        return;
    light->gather.reset();
    if (light->data.range < 0.01f)
        return;
    const _vector colour = light->final_color();
    if (colour.x + colour.y + colour.z + colour.w < 0.001f)
        return;
    const _vector& camera = scene_view().camera_position;
    const _vec3<float> d = {light->center.x - camera.x, light->center.y - camera.y, light->center.z - camera.z};
    if (light->data.range / (d.x * d.x + d.y * d.y + d.z * d.z + 1e-5f) < rt_ssa_discard)
        return;
    const u32 type = light->data.type();
    if (light_type_shadowed(type) && !seen(light, visible_shape_of(type), frame))
        return;
    if (!(light->compute_lod(lod_view()) >= 0.001f))
        return;
    export_light(light);
}

light_server::visible_shape light_server::visible_shape_of(u32 type)
{
    switch (type) {
    case light_omni_shadowed:
        return visible_shape::sphere;
    case light_spot_shadowed:
        return visible_shape::cone;
    case light_quad_shadowed:
        return visible_shape::sphere_part;
    default:
        return visible_shape::box;
    }
}

// Tests the light's volume against the depth of an earlier frame; a light
// found visible is tested again only after 3 to 14 frames.
bool light_server::seen(rlight* light, visible_shape shape, u32 frame)
{
    if (frame < light->vis_frame)
        return true;
    visibility_context visibility;
    visibility.fetch();
    bool visible = true;
    switch (shape) {
    case visible_shape::sphere:
        visible = visibility.visible_sphere_mdl(light->xform);
        break;
    case visible_shape::cone:
        visible = visibility.visible_cone_mdl(light->xform);
        break;
    case visible_shape::sphere_part:
        visible = visibility.visible_sphere_part_mdl(light->xform);
        break;
    case visible_shape::box:
        visible = visibility.visible_box_mdl(light->xform);
        break;
    }
    light->vis_frame = visible ? frame + 3 + urandom::primary.draw() % 12 : frame + 1;
    return visible;
}

bool light_server::start_gather(rlight* light, spatial_entity* parent)
{
    if (m_gather_count.load(std::memory_order_relaxed) >= max_gathers)
        return false;
    const _vector& camera = scene_view().camera_position;
    light->_gather(parent, {camera.x, camera.y, camera.z});
    m_gather_count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Unshadowed types go to their list; shadowed ones start their caster
// gather and go to theirs while the frame has gathers left. An omni
// shadowed light is split into its six cube faces.
void light_server::export_light(rlight* light)
{
    const u32 type = light->data.type();
    if (type == light_none)
        return;
    if (type == light_omni_shadowed) {
        export_faces(light);
        return;
    }
    const bool shadowed = light_type_shadowed(type);
    if (shadowed && !start_gather(light, light))
        return;
    const bool volumetric = (type == light_quad_shadowed || type == light_directional_shadowed) &&
                            (light->data.flags & light_flags::volumetric) && rimpl.options().quality_level >= 2;
    threading::scoped_lock<threading::mutex> hold(m_v_lock);
    (void)grown((shadowed ? m_shadowed : m_unshadowed).push_back(light), "light_server::lights");
    if (volumetric)
        (void)grown(m_volumetric.push_back(light), "light_server::volumetric");
}

void light_server::export_faces(rlight* light)
{
    const u32 frame = engine.frame();
    for (u32 f = 0; f < 6; ++f) {
        rlight* face = light->prepare_face(f);
        const bool shadowed = (light->data.faces() >> f) & 1;
        if (shadowed && (!seen(face, visible_shape::sphere_part, frame) || !start_gather(face, light)))
            continue;
        threading::scoped_lock<threading::mutex> hold(m_v_lock);
        (void)grown((shadowed ? m_shadowed : m_unshadowed).push_back(face), "light_server::lights");
    }
}

void light_server::allocate(u_vector<rlight*>& out, u_vector<rlight*>& in, u16 page, bool with_volumetric)
{
    smap_allocator<128> atlas;
    u32 kept = 0;
    for (rlight* light : in) {
        if (!light)
            continue;
        smap_allocator<128>::smap_rect rect;
        const bool skipped = !with_volumetric && (light->data.flags & light_flags::volumetric);
        if (!skipped && atlas.push(rect, light->smap_size) && out.push_back(light)) {
            light->smap_x = u16(rect.x0);
            light->smap_y = u16(rect.y0);
            light->smap_page = page;
            continue;
        }
        in[kept++] = light;
    }
    // Shrinking never fails.
    (void)in.resize(kept);
}

template <u32 Capacity>
bool smap_allocator<Capacity>::fits(s32 x, s32 y, s32 side) const
{
    const s32 x1 = x + side - 1;
    const s32 y1 = y + side - 1;
    if (x1 >= size || y1 >= size)
        return false;
    for (u32 i = 0; i < rect_count; ++i) {
        const smap_rect& r = rects[i];
        if (r.x1 >= x && r.y1 >= y && r.x0 <= x1 && r.y0 <= y1)
            return false;
    }
    return true;
}

template <u32 Capacity>
bool smap_allocator<Capacity>::push(smap_rect& out, u32 side)
{
    if (rect_count > Capacity - 2)
        return false;
    const s32 s = s32(side);
    if (rect_count == 0) {
        if (s > size)
            return false;
        out = {0, 0, s - 1, s - 1};
        _add(out);
        return true;
    }
    for (u32 i = 0; i < corner_count; ++i) {
        const corner c = corners[i];
        if (!fits(c.x, c.y, s))
            continue;
        for (u32 j = i + 1; j < corner_count; ++j)
            corners[j - 1] = corners[j];
        --corner_count;
        out = {c.x, c.y, c.x + s - 1, c.y + s - 1};
        _add(out);
        return true;
    }
    return false;
}

template <u32 Capacity>
void smap_allocator<Capacity>::_add(const smap_rect& rect)
{
    if (rect_count < Capacity)
        rects[rect_count++] = rect;
    if (rect.x1 + 1 < size && rect.y0 < size && corner_count < Capacity)
        corners[corner_count++] = {rect.x1 + 1, rect.y0};
    if (rect.x0 < size && rect.y1 + 1 < size && corner_count < Capacity)
        corners[corner_count++] = {rect.x0, rect.y1 + 1};
}

template class smap_allocator<128>;

} // namespace urender
