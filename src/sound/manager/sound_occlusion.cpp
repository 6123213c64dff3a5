// The level's sound-occlusion block, as far as the renderer's portals need
// it: the block is checked against the loaded level and walked record by
// record, and each sound portal hands its throughput to its render portal.
// Every count is checked against the bytes left before it is used.

#include <cmath>

#include "core/log/log.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/manager/sound_math_local.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 occlusion_version = 5;
constexpr u32 max_pair_entries = 65535;
constexpr u32 pair_bytes = 4;
constexpr u32 portal_point_bytes = 12;
constexpr u32 portal_rows_bytes = 48;
constexpr u32 path_record_bytes = 12;
constexpr u32 value_bytes = 2;

// Skips count records of `size` bytes; false when they are not all there.
bool skip_records(vfs::reader_base& in, u32 count, u32 size)
{
    if (u64(count) * size > u64(in.elapsed()))
        return false;
    in.advance(s32(count * size));
    return true;
}

bool read_sound_portals(vfs::reader_base& in, sound_manager::portal_sink to_portal,
                       u_vector<sound_manager::sound_portal>* portals)
{
    if (in.elapsed() < 4)
        return false;
    const u32 count = in.r_u32();
    for (u32 i = 0; i < count; ++i) {
        sound_manager::sound_portal portal;
        in.r_stringz(portal.name, 0);
        if (in.elapsed() < 6)
            return false;
        (void)in.r_u32();
        const u32 points = in.r_u16() & 7;
        if (!skip_records(in, points, portal_point_bytes) || !skip_records(in, 1, portal_rows_bytes))
            return false;
        if (portals && !portals->push_back(portal)) {
            rlog("! sound occlusion: no room for sound portal %u", i);
            return false;
        }
        if (to_portal)
            to_portal(i, portal.current);
    }
    return true;
}

} // namespace

bool sound_manager::read_occlusion_records(vfs::reader_base& in, portal_sink to_portal,
                                           u_vector<sound_portal>* portals)
{
    if (in.elapsed() < 4)
        return false;
    const u32 sectors = in.r_u32();
    if (sectors == 0)
        return true;
    if (u64(sectors) * sectors > max_pair_entries || !skip_records(in, sectors * sectors, pair_bytes))
        return false;
    if (!read_sound_portals(in, to_portal, portals) || in.elapsed() < 4)
        return false;
    if (!skip_records(in, in.r_u32(), path_record_bytes) || in.elapsed() < 4)
        return false;
    return skip_records(in, in.r_u32(), value_bytes);
}


bool sound_manager::load_occlusion(const gtl::intrusive_ptr<vfs::ireader>& block, portal_sink to_portal)
{
    // The update walks the portals, on a worker beside the level's load.
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    m_portal_sink = to_portal;
    m_occlusion = false;
    m_portals.clear();
    if (!block) {
        rlog("!A Level without sound occlusion");
        return false;
    }
    if (block->r_u32() != occlusion_version) {
        rlog("!A Invalid version of sound occlusion");
        return false;
    }
    const u32 stamp = block->r_u32();
    if (!g_level || stamp != g_level->occlusion_stamp) {
        rlog("!A Sound occlusion version is not belongs to this level");
        return false;
    }
    if (!read_occlusion_records(*block, to_portal, &m_portals)) {
        rlog("!A Sound occlusion of %d bytes is damaged", block->size());
        m_portals.clear();
        return false;
    }
    m_occlusion = true;
    return true;
}

// ---- what scripts set ----------------------------------------------------------------

bool sound_manager::portal_throughput(const str_shared& name, float throughput, float seconds, bool geom_culling)
{
    // Scripts run beside the update job, which moves the portals.
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    for (sound_portal& portal : m_portals) {
        if (portal.name != name)
            continue;
        portal.target = sound_math::held(throughput, 0.0f, 1.0f);
        portal.rate = (portal.target - portal.current) / sound_math::held(seconds, 0.001f, 1000.0f);
        portal.geom_culling = geom_culling;
        return true;
    }
    return false;
}

float sound_manager::virtual_distance_precise(u16 from, u16 to, const _vec3<float>& from_point,
                                              const _vec3<float>& to_point, float max_distance,
                                              float min_distance, bool flag)
{
    (void)from, (void)to, (void)max_distance, (void)min_distance, (void)flag;
    return sound_math::straight(from_point, to_point) + 0.001f;
}

// Without the portal paths (they come with the propagation), the straight
// distance held at `max_distance`, and no direction through the portals.
float sound_manager::virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& from_point,
                                                  const _vec3<float>& to_point, float max_distance, float factor,
                                                  bool flag)
{
    (void)from, (void)to, (void)factor, (void)flag;
    const float distance = sound_math::straight(from_point, to_point);
    return distance < max_distance ? distance : max_distance;
}

bool sound_manager::virtual_direction(u16 sector, const _vec3<float>& point, _vec3<float>& direction) const
{
    (void)sector, (void)point, (void)direction;
    return false;
}

void sound_manager::reset_portal_throughput()
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    for (sound_portal& portal : m_portals) {
        portal.current = portal.target = 1.0f;
        portal.rate = 0.0f;
    }
}
