// The sector server's level data: loading the portals and sectors, the
// portal model, the default sector, linking on the first frame, sector
// detection and the per-frame update.

#include "uRender/sectors/sector_server.h"

#include <cmath>
#include <cstdio>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "sound/sound_manager.h"
#include "spatial/collectors.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/world_queries.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace urender {

namespace {

// These ids mark special chunks in the portal file; read_portal_file takes a chunk with any other
// id as a portal.
constexpr u32 chunk_version = 0xFFFF;
constexpr u32 chunk_ignored_1 = 0xFFFE;
constexpr u32 chunk_ignored_2 = 0xFFFD;
constexpr u32 chunk_occlusion = 0xFFFC;
constexpr u32 chunk_sectors = 8;
constexpr u32 reserve_count = 32;
constexpr float weld_tolerance = 0.00001f;
// The sector query asks static and dynamic forms, with these flags.
constexpr u32 sector_query_options = 0x60000;
constexpr u32 sector_query_flags_set = 1;
constexpr u32 sector_query_flags_clear = 0x24;
// A geometry hit this close behind a portal hit loses to the portal.
constexpr float portal_preference = 0.00001f;

float box_volume(const model_base* model)
{
    // A sector without a model counts as zero volume, so it cannot become the default sector.
    if (!model)
        return 0;
    const _aabb3& b = model->bounding_box;
    return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z);
}

// A sound portal's throughput goes to the render portal of the same index.
void hand_to_render_portal(u32 portal, float throughput) { g_render->portal_throughput(portal, throughput); }

} // namespace

sector_server::~sector_server() { unload(); }

void sector_server::initialize()
{
    create_shader(m_shader, "portal", "", nullptr, new_variation, "unknown");
    m_linked = 0;
}

void sector_server::destroy() { m_shader.reset(); }

// ---- loading ---------------------------------------------------------------------

void sector_server::load(vfs::ireader& level, const char* folder)
{
    char path[512];
    const int length = std::snprintf(path, sizeof path, "%slevel.portals", folder);
    // A path that does not fit is treated like a level without portals instead of opening a
    // cut-off name. The file name takes 13 characters, so a folder of up to 498 fits with the
    // closing zero.
    load(level, length > 0 && size_t(length) < sizeof path ? vfs::ropen(path) : nullptr);
}

void sector_server::load(vfs::ireader& level, const gtl::intrusive_ptr<vfs::ireader>& portals)
{
    // The order matters: the portal model is built from the loaded portals, and the default sector
    // is a pointer into m_sectors, so it is chosen only once that array has stopped growing.
    load_portals(portals);
    build_portal_model();
    load_sectors(level);
    choose_default_sector();
    // Without portals there is nothing to link, so the level counts as linked at once; the first
    // update still reports the first frame.
    m_linked = m_portals.empty() ? 1 : 0;
    m_first_frame = true;
    m_current = nullptr;
}

void sector_server::load_portals(const gtl::intrusive_ptr<vfs::ireader>& file)
{
    m_portals.clear(true);
    // The sound manager is called even without a file, with a null block in place of this level's
    // occlusion data.
    if (!file) {
        (void)g_sound->load_occlusion(nullptr, nullptr);
        return;
    }
    (void)m_portals.reserve(reserve_count);
    read_portal_file(*file);
}

// Portal ids are their places in the file: a chunk that is not a portal
// still takes its place, so the sound portals keep their order.
void sector_server::read_portal_file(vfs::ireader& file)
{
    u32 version = 0;
    u32 id = 0;
    bool ignoring = false;
    gtl::intrusive_ptr<vfs::ireader> chunk;
    // The chunk just handled is passed back in to reach the next one, so the continue below still
    // moves forward.
    while ((chunk = file.chunk_open_iterator(id, chunk.get()))) {
        if (id == chunk_version) {
            // The version applies to the portal chunks read after it; a portal met before this
            // chunk is parsed as version 0.
            version = chunk->r_u32();
        } else if (id == chunk_ignored_1 || id == chunk_ignored_2) {
            continue;
        } else if (id == chunk_occlusion) {
            if (!g_sound->load_occlusion(chunk, hand_to_render_portal))
                rlog("! Invalid version of sound occlusion.");
        } else if (m_portals.size() >= max_portals) {
            if (!ignoring)
                rlog("! level.portals: more than %u portals, the rest are ignored", max_portals);
            ignoring = true;
        } else {
            // The record is added before it is loaded and stays if loading fails, so a portal's id
            // equals its index in m_portals. Detection relies on this when it turns a triangle's
            // tag back into a portal.
            r_portal* portal = m_portals.emplace_back();
            if (!grown(portal != nullptr, "level portals"))
                return;
            (void)portal->load(*chunk, u16(m_portals.size() - 1), version);
        }
    }
}

void sector_server::build_portal_model()
{
    if (m_portals.empty())
        return;
    collector_normal* collector = collector_create();
    // m_portal_model is then not built here; detect and open_near_portals both test it for null
    // before use.
    if (!collector)
        return;
    // Cuts each portal into a fan around its first point: five points give 0-1-2, 0-2-3 and 0-3-4.
    // A record left empty adds no triangle. The id given with each triangle comes back as the data
    // of a hit.
    for (const r_portal& portal : m_portals)
        for (u32 j = 2; j < portal.points.size(); ++j)
            collector->add_face_packed_d(&portal.points[0].x, &portal.points[j - 1].x, &portal.points[j].x,
                                         portal.id, weld_tolerance);
    m_portal_model = trimodel_create();
    if (m_portal_model)
        m_portal_model->build(collector->getv(), int(collector->get_vs()), collector->gett(),
                              int(collector->get_ts()), nullptr, nullptr);
    collector_destroy(collector);
}

void sector_server::load_sectors(vfs::ireader& level)
{
    (void)m_sectors.reserve(reserve_count);
    gtl::intrusive_ptr<vfs::ireader> list = level.chunk_open(chunk_sectors);
    if (!list)
        return;
    // Sectors must be numbered from 0 without gaps, since the first id that does not open ends the
    // list.
    for (u32 id = 0;; ++id) {
        gtl::intrusive_ptr<vfs::ireader> one = list->chunk_open(id);
        if (!one)
            return;
        // Tested after the chunk has opened, so a level with exactly 128 sectors logs nothing and
        // only a 129th brings the message.
        if (id == max_sectors) {
            rlog("! level: more than %u sectors, the rest are ignored", max_sectors);
            return;
        }
        // The record stays even if its load fails, which keeps each sector's id equal to its
        // index.
        r_sector* sector = m_sectors.emplace_back();
        if (!grown(sector != nullptr, "level sectors"))
            return;
        (void)sector->load(*one, u16(id));
    }
}

// The first sector of the largest model box; none when every box is flat.
void sector_server::choose_default_sector()
{
    m_default = nullptr;
    float best = 0;
    for (r_sector& sector : m_sectors) {
        const float volume = box_volume(sector.model.get());
        if (volume > best) {
            best = volume;
            m_default = &sector;
        }
    }
}

void sector_server::unload()
{
    m_linked = 0;
    m_first_frame = false;
    trimodel_destroy(m_portal_model);
    // Both pointers lead into m_sectors, so they are dropped before it is cleared.
    m_current = nullptr;
    m_default = nullptr;
    m_sectors.clear(true);
    m_portals.clear(true);
}

// ---- linking ---------------------------------------------------------------------

// Three passes, since a ray that meets a portal whose side is still open
// finds nothing and a later pass may; then every open side takes the
// default sector and the portal joins both sectors' lists.
void sector_server::link_portals()
{
    for (u32 pass = 0; pass < 3; ++pass)
        for (r_portal& portal : m_portals)
            if (portal.usable())
                portal.link(*this);
    bool reported = false;
    for (r_portal& portal : m_portals) {
        if (!portal.usable())
            continue;
        // The default waits until all passes are done. detect answers with a portal's linked side,
        // so a default set earlier could be found by other portals' rays and spread as if it were
        // a real result.
        if (!portal.front)
            portal.front = m_default;
        if (!portal.back)
            portal.back = m_default;
        // commit follows both pointers, so a portal with a side still null joins no list. Only the
        // first such portal is logged.
        if (portal.front && portal.back) {
            portal.commit();
        } else if (!reported) {
            rlog("! level: portal %u has a side in no sector and the level has no default sector", portal.id);
            reported = true;
        }
    }
    m_linked = 1;
}

// ---- detection -------------------------------------------------------------------

r_sector* sector_server::sector_of_material(s32 material) const
{
    // The sign is tested first because -1, the value detect starts with, would become a huge index
    // once cast to unsigned.
    if (material < 0 || u32(material) >= engine.materials().size())
        return nullptr;
    const u16 index = engine.materials()[u16(material)].sector;
    return index < m_sectors.size() ? const_cast<r_sector*>(&m_sectors[index]) : nullptr;
}

r_sector* sector_server::detect(const _vec3<float>& point) const { return detect(m_collider, point); }

r_sector* sector_server::detect(uspatial::collider& collider, const _vec3<float>& point) const
{
    collider.ray_flags = uspatial::collider::ray_nearest;
    const _vec3<float> down{0, -1, 0}, up{0, 1, 0};
    // Both rays with the first flag set run before either with the second, so a sector found
    // upwards with the first set wins over one the second set would find downwards.
    if (r_sector* found = detect(collider, point, down, true))
        return found;
    if (r_sector* found = detect(collider, point, up, true))
        return found;
    if (r_sector* found = detect(collider, point, up, false))
        return found;
    return detect(collider, point, down, false);
}

r_sector* sector_server::detect(const _vec3<float>& origin, const _vec3<float>& direction, bool query_switch) const
{
    return detect(m_collider, origin, direction, query_switch);
}

r_sector* sector_server::detect(uspatial::collider& collider, const _vec3<float>& origin,
                                const _vec3<float>& direction, bool query_switch) const
{
    // Any thread: the view's reach as the frame published it.
    const float length = engine.frame_view().far_distance;
    // Starts at the full ray length, so without a portal hit the geometry query below covers the
    // whole ray.
    float portal_distance = length;
    r_sector* portal_answer = nullptr;
    if (m_portal_model) {
        collider.ray_flags = uspatial::collider::ray_nearest;
        ray_query(&collider, m_portal_model, origin, direction, length);
        if (collider.hits.size() && collider.hits[0].data < m_portals.size()) {
            const r_portal& portal = m_portals[collider.hits[0].data];
            // The side is taken at the ray's origin, not beyond the portal: a positive value means
            // the origin lies in front, so the front sector holds it. An unlinked side gives null
            // here, yet the distance is still shortened to the portal.
            const float side = portal.plane.n.x * origin.x + portal.plane.n.y * origin.y +
                               portal.plane.n.z * origin.z + portal.plane.d;
            portal_answer = side > 0 ? portal.front : portal.back;
            portal_distance = collider.hits[0].distance;
        }
    }
    r_sector* geometry_answer = nullptr;
    float geometry_distance = portal_distance;
    s32 material = -1;
    // The search goes no farther than the portal hit, so geometry behind a portal cannot answer. A
    // hit whose material names no valid sector leaves geometry_answer null, and the portal's
    // answer stands.
    if (g_world_queries->nearest_static_hit(origin, direction, portal_distance, sector_query_options,
                                            query_switch ? sector_query_flags_set : sector_query_flags_clear,
                                            material, geometry_distance))
        geometry_answer = sector_of_material(material);
    // With the portal at 5, geometry at 4.999995 is within the tolerance and the portal wins;
    // geometry at 4.9 is clearly nearer and wins.
    if (portal_answer && geometry_answer)
        return geometry_distance + portal_preference >= portal_distance ? portal_answer : geometry_answer;
    return portal_answer ? portal_answer : geometry_answer;
}

// ---- the frame -------------------------------------------------------------------

void sector_server::update(const _vector& camera, float near_plane)
{
    // Linking has to come before the detect call below, which reads the portals' front and back
    // sectors.
    if (m_first_frame) {
        m_first_frame = false;
        if (!m_linked && !m_portals.empty())
            link_portals();
        engine.loader_log("first-frame");
    }
    no_sector = (r_flags & r_flags_no_sector) ? 1 : 0;
    // When the camera is in no sector that can be found, the last known one stays current.
    if (r_sector* found = detect({camera.x, camera.y, camera.z}))
        m_current = found;
    open_near_portals(camera, near_plane);
}

void sector_server::open_near_portals(const _vector& camera, float near_plane)
{
    if (!m_portal_model)
        return;
    // The small margin makes the box slightly larger than the near plane distance: 0.2 gives a
    // half size of 0.201 on each axis.
    const float half = near_plane + 0.001f;
    m_collider.box_flags = uspatial::collider::box_exact;
    box_query(&m_collider, m_portal_model, {camera.x, camera.y, camera.z}, {half, half, half});
    // Two triangles of one portal may both be hit; opening it twice changes nothing.
    for (const uspatial::collider::hit& hit : m_collider.hits)
        if (hit.data < m_portals.size())
            m_portals[hit.data].set_open(true);
}

// ---- the renderer interface ------------------------------------------------------

u32 sector_server::level_portals(u_vector<portal_def>& out) const
{
    out.clear();
    for (const r_portal& portal : m_portals) {
        // If the list cannot grow, the loop stops and the count returned covers just the entries
        // made so far. Empty portal records are listed too, without points, so a position in the
        // list matches the portal's id.
        portal_def* def = out.emplace_back();
        if (!grown(def != nullptr, "level portal list"))
            break;
        for (const _vector& point : portal.points)
            (void)def->points.push_back(point);
        def->back_sector = portal.back ? portal.back->id : none;
        def->front_sector = portal.front ? portal.front->id : none;
        def->name = portal.name;
        def->flag = portal.flag;
    }
    return out.size();
}

void sector_server::set_throughput(u32 portal, float value)
{
    if (portal < m_portals.size())
        m_portals[portal].throughput = value;
}

} // namespace urender
