// The light server's frame: the sun record, the frame queries, the shadow
// maps page by page with each page's accumulation, and the occlusion
// read-back of the frame before.

#include <algorithm>

#include "core/containers/shell_sort.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_local.h"
#include "uRender/lights/rlight.h"
#include "uRender/targets/rtx_server_pc.h"

namespace urender {

namespace {

constexpr float sun_distance = 500;
constexpr float sun_range = 600;
constexpr u32 r_flags_sun = 0x1;

// The light's casters are ready to draw (its gather fetched and its
// completion run).
void begin_smap_rendering(rlight* light)
{
    if (!light->gather)
        return;
    light->gather->fetch();
    light->gather->finalize();
}

} // namespace

void light_server::update()
{
    const environment_state* environment = scene_environment();
    if (m_sun && environment && environment->valid) {
        const environment_state& e = *environment;
        // The environment keeps the way toward the sun; the light shines
        // the other way.
        const float* toward = e.override_active ? e.override_sun_dir : e.sun_dir;
        const _vec3<float> d = {-toward[0], -toward[1], -toward[2]};
        const float* colour = e.override_active ? e.override_sun : e.sun_color;
        const _vector& camera = rimpl.frame_camera().position;
        light_data& sun = m_sun->data;
        sun.direction = d;
        sun.axis = {0, 0, 1};
        sun.position = {camera.x - sun_distance * d.x, camera.y - sun_distance * d.y, camera.z - sun_distance * d.z};
        sun.color = {r_lumscale_sun * colour[0], r_lumscale_sun * colour[1], r_lumscale_sun * colour[2],
                     r_lumscale_sun * colour[3]};
        if (d.y >= 0)
            sun.color = {0, 0, 0, 0};
        sun.range = sun_range;
    }
    m_dao_count = 0;
}

bool light_server::need_sun(u32 presentation_mode, const _vector& sun_colour)
{
    if (!need_lights(presentation_mode) || !(r_flags & r_flags_sun))
        return false;
    return 0.3f * sun_colour.x + 0.48f * sun_colour.y + 0.22f * sun_colour.z > 1e-5f;
}

bool light_server::need_sun() const { return m_sun && need_sun(g_presentation_mode, m_sun->final_color()); }

void light_server::flush_loccq()
{
    for (gtl::intrusive_ptr<rlight>& light : m_occq_pending)
        (void)light->vis.occq_fetch();
    m_occq_pending.clear();
}

void light_server::render_volumetric() { m_volumetric.clear(true); }

void light_server::sort_by_size(u_vector<rlight*>& lights)
{
    _shell_sort(lights.begin(), lights.size(), [](const rlight* a, const rlight* b) { return a->smap_size > b->smap_size; });
}

void light_server::render()
{
    rimpl.phase(2, false);
    const _vector& eye = rimpl.frame_camera().position;
    const _vec3<float> camera = {eye.x, eye.y, eye.z};
    for (rlight* light : m_shadowed)
        if (!light->gather && light_type_shadowed(light->data.type()))
            light->_gather(light, camera);
    for (rlight* light : m_unshadowed)
        light->compute_rparams(camera);
    sort_by_size(m_shadowed);

    u_vector<rlight*> placed;
    for (u16 page = 0; !m_shadowed.empty(); ++page) {
        const u32 before = m_shadowed.size();
        allocate(placed, m_shadowed, page, true);
        // Only a list that cannot grow places nothing: its lights go dark
        // for the frame.
        if (m_shadowed.size() == before)
            m_shadowed.clear();
    }
    std::reverse(placed.begin(), placed.end());
    m_shadowed = std::move(placed);

    for (u32 page = 0; !m_shadowed.empty(); ++page)
        render_page(page);

    rtx_server_pc& targets = *rimpl.targets();
    targets.accum_begin();
    accumulate_us();
    targets.accum_end();
    backend_mt.kickoff(false);
    rimpl.phase(0, false);
    m_gather_count.store(0, std::memory_order_relaxed);
    backend_mt.set_w(identity());
    backend_mt.set_v(rimpl.frame_camera().view_matrix);
    backend_mt.set_p(rimpl.frame_camera().projection);
}

// The lights at the end of the shadowed list that share its last light's
// page: their shadow maps, then their accumulation (the unshadowed lights
// with the first page).
void light_server::render_page(u32 page)
{
    rtx_server_pc& targets = *rimpl.targets();
    u_vector<rlight*> drawn;
    targets.smap_begin(page);
    const u16 atlas_page = m_shadowed.back()->smap_page;
    begin_smap_rendering(m_shadowed.back());
    while (!m_shadowed.empty() && m_shadowed.back()->smap_page == atlas_page) {
        rlight* light = m_shadowed.back();
        m_shadowed.pop_back();
        if (!m_shadowed.empty())
            begin_smap_rendering(m_shadowed.back());
        (void)grown(m_occq_pending.push_back(gtl::intrusive_ptr<rlight>(light)), "light_server::occq_pending");
        rimpl.phase(2, false);
        backend_mt.set_viewport(light->smap_x, light->smap_y, light->smap_size, light->smap_size, 0, 1);
        render_shadow_map(light);
        (void)grown(drawn.push_back(light), "light_server::page");
        light->gather.reset();
    }
    targets.smap_end(page);
    targets.accum_begin();
    accumulate_us();
    backend_mt.kickoff(false);
    accumulate_sh(drawn);
    targets.accum_end();
}

// The casters go in with the light's camera, y mirrored so that the map's
// rows run the way the light shaders read them; then the light's occlusion
// probe.
void light_server::render_shadow_map(rlight* light)
{
    if (light->gather && !light->gather->items_normal.empty()) {
        backend_mt.set_v(identity());
        backend_mt.set_p(lights_local::y_mirrored(light->view_proj));
        rimpl.rsg_render_normal(light->gather->items_normal);
        backend_mt.kickoff(false);
    }
    light->vis.occq_issue();
}

} // namespace urender
