// The global-illumination solver: placement, resources and the construct
// and merge passes (gi_solver.h).

#include "uRender/lights/gi_solver.h"

#include <cmath>
#include <cstdio>

#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "uRender/targets/crt_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace urender {

// Builds a camera-following grid of bounced sunlight: a box is placed, this frame's ring volume is
// drawn from the sun's reflective map, and the result is merged with the three older ring volumes.
// begin has to run before RH_gather, since it picks m_slot and stores the box both passes read;
// RH_gather itself ends in RH_merge. Placement moves the box in whole cells, so the merge can line
// up older volumes with a plain offset. Both passes share bind_volume, draw_slices and the one
// constant at gi_bbox_constant.
float r_gi_snap_fwd = 0.33f;
s32 r_gi_dbg_grid = 0;
s32 r_gi_pattern = 0;
float r_gi_volume = 1.0f;

namespace {

constexpr u8 gi_flags = uconsole::command::flag_enabled;
uconsole::cmd_float s_gi_snap_fwd("r_gi_snap_fwd", gi_flags, &r_gi_snap_fwd, 0, 1);
uconsole::cmd_integer s_gi_dbg_grid("r_gi_dbg_grid", gi_flags, &r_gi_dbg_grid, 0, 1);
// The upper limit of 4 matters: gi_variation turns it into index 3, the last entry of m_construct.
uconsole::cmd_integer s_gi_pattern("r_gi_pattern", gi_flags, &r_gi_pattern, 0, 4);
// The lower limit of 0.5 keeps the cell size above zero; snapped_centre and gi_offset divide by
// it.
uconsole::cmd_float s_gi_volume("r_gi_volume", gi_flags | uconsole::command::flag_saved, &r_gi_volume, 0.5f, 5);

constexpr u32 gi_declaration_xyz = 8;
constexpr u32 gi_triangle_list = 4;

// The technique both passes draw with.
const str_shared& construct_technique()
{
    // Static because set_shader is handed the address of this string, not a temporary.
    static const str_shared name("construct");
    return name;
}

// The merged volume's patterns hold no %u, so snprintf ignores the slot for them. Storage is
// allocated only if the named texture has no render target yet.
rtexture_ref volume_target(const char* pattern, u32 slot)
{
    char name[16];
    std::snprintf(name, sizeof(name), pattern, slot);
    rtexture_ref texture = gres_texture()->create_texture(name);
    if (!texture->render_target())
        texture->allocate_rt(gi_solver::pixel_format, u32(gi_solver::dims[0]), u32(gi_solver::dims[1]),
                             u32(gi_solver::dims[2]));
    return texture;
}

// Returns the middle of the cell that holds p. With 1.5 m cells, 4.0 gives floor(2.67) = 2 and so
// 3.75; floor rather than truncation keeps the steps even below zero, where -0.1 gives -0.75.
float snapped_centre(float p, float cell)
{
    return (std::floor(p / cell) + 0.5f) * cell;
}

} // namespace

// At scale 1 a cell is 1.5 m on each axis (48/32, 24/16, 48/32). A camera at x = 0 looking along
// +x with snap 0.33 aims at 15.84, which snaps to 15.75, so the box runs from -8.25 to 39.75 in x.
gi_box gi_place(const _vector& position, const _vector& direction, float volume_scale, float snap_forward)
{
    gi_box box;
    box.extent = {48.0f * volume_scale, 24.0f * volume_scale, 48.0f * volume_scale, 0};
    box.cell = {box.extent.x / float(gi_solver::dims[0]), box.extent.y / float(gi_solver::dims[1]),
                box.extent.z / float(gi_solver::dims[2]), 0};
    const float p[3] = {position.x + snap_forward * direction.x * box.extent.x,
                        position.y + snap_forward * direction.y * box.extent.y,
                        position.z + snap_forward * direction.z * box.extent.z};
    const _vector centre = {snapped_centre(p[0], box.cell.x), snapped_centre(p[1], box.cell.y),
                            snapped_centre(p[2], box.cell.z), 0};
    box.min = {centre.x - box.extent.x / 2, centre.y - box.extent.y / 2, centre.z - box.extent.z / 2, 0};
    box.max = {centre.x + box.extent.x / 2, centre.y + box.extent.y / 2, centre.z + box.extent.z / 2, 0};
    return box;
}

// Dividing by the cell gives the move in cells, and by dims the move in texture units: a box that
// advanced 1.5 m in x with 1.5 m cells yields 1/32 = 0.03125.
_vector gi_offset(const _vector& current_min, const _vector& older_min, const _vector& cell)
{
    return {(current_min.x - older_min.x) / cell.x / float(gi_solver::dims[0]),
            (current_min.y - older_min.y) / cell.y / float(gi_solver::dims[1]),
            (current_min.z - older_min.z) / cell.z / float(gi_solver::dims[2]), 0};
}

// Pattern 3 always gives variation 2; zero or less follows the ring, so four consecutive slots use
// four different variations.
u32 gi_variation(u32 ring_slot, s32 pattern)
{
    return pattern > 0 ? u32(pattern - 1) : ring_slot % gi_solver::ring_size;
}

// ---- resources ---------------------------------------------------------------------

void gi_solver::initialize()
{
    if (m_initialized)
        return;
    // Set before anything is created, so a texture or shader that failed is not tried again by
    // later calls.
    m_initialized = true;
    for (u32 i = 0; i < ring_size; ++i) {
        m_ring[i].r = volume_target("$gi_r%u", i);
        m_ring[i].g = volume_target("$gi_g%u", i);
        m_ring[i].b = volume_target("$gi_b%u", i);
    }
    m_merged.x = volume_target("$gi_xa", 0);
    m_merged.r = volume_target("$gi_ra", 0);
    m_merged.g = volume_target("$gi_ga", 0);
    m_merged.b = volume_target("$gi_ba", 0);
    for (u32 i = 0; i < ring_size; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "gi_construct/variation=%u", i);
        m_construct[i] = screen_shader(name, "t_rsm_normals=$rsmn/t_rsm_depth=$smd/t_rsm_flux=$rsmf");
    }
    for (u32 i = 0; i < ring_size; ++i) {
        // One merge shader per newest slot, as the texture names are fixed in each. For i = 1 the
        // volumes are 1, 2, 3, 0: a is the newest, b three frames old, c two and d one.
        const u32 a = i, b = (i + 1) % ring_size, c = (i + 2) % ring_size, d = (i + 3) % ring_size;
        char textures[320];
        std::snprintf(textures, sizeof(textures),
                      "t_shr=$gi_r%u/t_shg=$gi_g%u/t_shb=$gi_b%u/t_shr0=$gi_r%u/t_shg0=$gi_g%u/t_shb0=$gi_b%u/"
                      "t_shr1=$gi_r%u/t_shg1=$gi_g%u/t_shb1=$gi_b%u/t_shr2=$gi_r%u/t_shg2=$gi_g%u/t_shb2=$gi_b%u",
                      a, a, a, b, b, b, c, c, c, d, d, d);
        m_merge[i] = screen_shader("gi_merge", textures);
    }
}

// ---- placement ---------------------------------------------------------------------

void gi_solver::begin(const engine_camera& camera, u32 frame)
{
    initialize();
    const gi_box box = gi_place(camera.position, camera.direction, r_gi_volume, r_gi_snap_fwd);
    m_extent = box.extent;
    m_dims_f = {float(dims[0]), float(dims[1]), float(dims[2]), 0};
    m_cell = box.cell;
    // Only this slot's box is overwritten below; the other slots keep the boxes they were built
    // with, from which RH_merge derives their offsets.
    m_slot = frame % ring_size;
    m_ring[m_slot].min = m_merged.min = box.min;
    m_ring[m_slot].max = m_merged.max = box.max;
}

// ---- passes ------------------------------------------------------------------------

void gi_solver::RH_gather(cbackend_base& device, const _matrix& sun_matrix)
{
    const volume& target = m_ring[m_slot];
    bind_volume(device, target);
    device.set_shader(m_construct[gi_variation(m_slot, r_gi_pattern)].get(), &construct_technique());
    device.set_p(sun_matrix);
    const _vector box[2] = {target.min, target.max};
    device.cvar_set_array(gi_bbox_constant, box, 2);
    draw_slices(device);
    // Read by the merges of later frames; the one below tests only the other three slots.
    m_built[m_slot] = true;
    RH_merge(device);
}

void gi_solver::RH_merge(cbackend_base& device)
{
    const volume& current = m_ring[m_slot];
    _vector offsets[3];
    for (u32 k = 1; k <= 3; ++k) {
        // Steps back through the ring: from slot 0, k = 1, 2, 3 visits 3, 2, 1. The current slot
        // is never reached, as k stays below ring_size.
        const u32 older = (m_slot + ring_size - k) % ring_size;
        offsets[k - 1] = m_built[older] ? gi_offset(current.min, m_ring[older].min, m_cell)
                                        : _vector{gi_unbuilt_offset, gi_unbuilt_offset, gi_unbuilt_offset, 0};
    }
    bind_volume(device, m_merged);
    device.set_shader(m_merge[m_slot].get(), &construct_technique());
    // Overwrites the box the construct pass left in the same constant, which is why the merged box
    // is written again once the draw is issued.
    device.cvar_set_array(gi_bbox_constant, offsets, 3);
    draw_slices(device);
    // What the combiner reads afterwards: the merged box.
    const _vector box[2] = {m_merged.min, m_merged.max};
    device.cvar_set_array(gi_bbox_constant, box, 2);
}

// A texture that was never made is passed on as a null target.
void gi_solver::bind_volume(cbackend_base& device, const volume& target)
{
    auto surface = [](const rtexture_ref& texture) { return texture ? texture->render_target() : nullptr; };
    device.set_rtargets(surface(target.r), surface(target.g), surface(target.b), nullptr);
    device.set_viewport(0, 0, dims[0], dims[1], 0.0f, 1.0f);
    device.set_w(identity());
    device.set_v(identity());
}

void gi_solver::draw_slices(cbackend_base& device)
{
    // Made here because the buffer needs a device, then shared by both passes in all later frames.
    if (!m_quad) {
        const float corners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        m_quad = device.create_immutable_vb(sizeof(corners), corners, 0);
    }
    device.set_geometry(gi_declaration_xyz, m_quad.get(), device.quad_ib());
    // Four corners and two triangles per instance, with one instance for each of the 32 depth
    // slices.
    device.draw_instanced(gi_triangle_list, 0, 4, 0, 2, u32(dims[2]), 0, 0, false);
}

void gi_run(const _matrix& sun_matrix)
{
    rtx_server_pc* targets = rimpl.targets();
    cbackend_base* device = backend_mt.device();
    if (!targets || !device)
        return;
    // Resources are made on the main thread by the combiner (this frame's
    // post-process, while "r_gi" is on), not here under the backend lock:
    // a frame that turned "r_gi" on skips its gather.
    gi_solver& solver = targets->combiner().gi();
    // begin would call initialize itself, so this test is what keeps resource creation out of the
    // replay.
    if (!solver.initialized())
        return;
    solver.begin(rimpl.frame_camera(), engine.frame());
    solver.RH_gather(*device, sun_matrix);
}

} // namespace urender
