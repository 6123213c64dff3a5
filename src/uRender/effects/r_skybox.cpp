// The sky box and the cloud dome: construction, the environment's
// following, and their draws.

#include "uRender/effects/r_skybox.h"

#include <cmath>
#include <cstdio>

#include "core/log/log.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/shader.h"
#include "uRender/sectors/hemisphere.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

// Keeps the sky box and cloud dome in step with the environment and draws both around the camera.
// The constructor builds the meshes and one shader over fixed texture names; update, at most once
// per frame number, compares the environment's names with the remembered ones and loads what
// changed. Both draws squeeze the viewport's depth range to start at sky_depth, pick a technique,
// centre the mesh on the eye, draw, and restore the full range for whatever follows.
const float hbox_verts[r_skybox::box_vertices * 8] = {
    -1, -1, -1, 1, -1, -1.01f, -1, 0, 1,  -1, -1, 1, 1,  -1.01f, -1, 0, -1, -1, 1,  1, -1, -1.01f, 1,  0,
    1,  -1, 1,  1, 1,  -1.01f, 1,  0, -1, 1,  -1, 1, -1, 1,      -1, 0, 1,  1,  -1, 1, 1,  1,      -1, 0,
    -1, 1,  1,  1, -1, 1,      1,  0, 1,  1,  1,  1, 1,  1,      1,  0, -1, 0,  -1, 1, -1, -1,     -1, 0,
    1,  0,  -1, 1, 1,  -1,     -1, 0, 1,  0,  1,  1, 1,  -1,     1,  0, -1, 0,  1,  1, -1, -1,     1,  0,
};

// Twenty triangles: two each for floor and ceiling and four a side, split at the ring of vertices
// 8 to 11. The ring lies at y = 0 but carries the texture direction y = -1, so the upper half of
// the box shows the full height of the sides and the lower half merely stretches their bottom
// edge.
const u16 hbox_faces[r_skybox::box_indices] = {
    0, 2, 3, 3,  1,  0, 4, 5, 7, 7, 6,  4,  0,  1,  9,  9,  8,  0, 8, 9,
    5, 5, 4, 8,  1,  3, 10, 10, 9, 1, 9,  10, 7, 7, 5, 9, 3,  2,  11, 11,
    10, 3, 10, 11, 6, 6, 7,  10, 2, 0, 8,  8,  11, 2, 11, 8, 4, 4,  6,  11,
};

namespace {

constexpr u32 declaration_xyz = 8;
constexpr u32 declaration_p4t4 = 14;
constexpr u32 triangle_list = 4;
constexpr u32 constant_clouds_color = 20;
constexpr u32 r_flags_clouds = 0x40;

const str_shared t_sky("sky");
const str_shared t_skyrefl("skyrefl");
const str_shared t_clouds("clouds");

bool empty(const str_shared& name) { return name.c_str()[0] == 0; }

buffer_ref immutable_buffer(bool indices, const void* data, u32 bytes)
{
    buffer_ref buffer = indices ? backend_OGL.mib_create(bytes) : backend_OGL.mvb_create(bytes);
    if (buffer)
        buffer->s_upload(data, 0, bytes);
    return buffer;
}

void sky_viewport(float near_depth)
{
    backend_mt.set_viewport(0, 0, s32(engine.render_width), s32(engine.render_height), near_depth, 1.0f);
}

// W: `scale` (x, y, z) after the rotation `angle` about the vertical axis,
// then the move to the camera.
_matrix sky_world(float angle, float sx, float sy, float sz)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const _vector& eye = rimpl.frame_camera().position;
    // Points are row vectors, so the scales act along the mesh's own axes before the turn and the
    // last row moves it to the eye. At 90° the mesh's +x points to -z.
    return {{c * sx, 0, -s * sx, 0}, {0, sy, 0, 0}, {s * sz, 0, c * sz, 0}, {eye.x, eye.y, eye.z, 1}};
}

} // namespace

r_skybox::r_skybox()
{
    // The shader below refers to this texture by name, so update_clouds can replace its surface
    // without rebuilding the shader.
    m_clouds = gres_texture()->create_texture("$clouds");
    char textures[260];
    std::snprintf(textures, sizeof(textures), "t_sky_skydefs=%s/t_sky_skydefs2=%s/t_clouds=%s", "$skybox",
                  "$skybox2", "$clouds");
    m_shader = gres_shader()->create_shader("sky", textures, nullptr, new_variation, "unknown");
    m_box_vb = immutable_buffer(false, hbox_verts, sizeof(hbox_verts));
    m_box_ib = immutable_buffer(true, hbox_faces, sizeof(hbox_faces));
    const _vec3<float>* vertices = nullptr;
    const u16* indices = nullptr;
    m_dome_vertices = hemisphere::vertices(2, vertices);
    m_dome_indices = hemisphere::indices(2, indices);
    m_dome_vb = immutable_buffer(false, vertices, m_dome_vertices * 12);
    m_dome_ib = immutable_buffer(true, indices, m_dome_indices * 2);
}

r_skybox::~r_skybox()
{
    m_dome_ib.reset();
    m_dome_vb.reset();
    m_box_ib.reset();
    m_box_vb.reset();
    invalidate();
    m_shader.reset();
    m_clouds_file.reset();
    m_clouds.reset();
}

void r_skybox::invalidate()
{
    // With the names forgotten, the next update that passes the frame test sees a change and loads
    // again.
    m_sky[0] = m_sky[1] = m_light[0] = m_light[1] = m_clouds_name = str_shared::empty;
}

// ---- following the environment ---------------------------------------------------

void r_skybox::update() { update_at(engine.frame()); }

void r_skybox::update_at(u32 frame)
{
    if (m_frame == frame)
        return;
    // Recorded before the environment is checked, so an invalid one is not looked at again until
    // the frame number changes.
    m_frame = frame;
    const environment_state* environment = scene_environment();
    if (!environment || !environment->valid)
        return;
    update_sky_pairs();
    update_clouds();
}

void r_skybox::update_sky_pairs()
{
    // Dereferenced without a test here and in update_clouds: update_at has already checked the
    // pointer.
    const environment_state& environment = *scene_environment();
    const str_shared& a = environment.sky_texture[0];
    const str_shared& b = environment.sky_texture[1];
    const str_shared& la = environment.sky_hdr_light_texture[0];
    const str_shared& lb = environment.sky_hdr_light_texture[1];
    bool changed = false;
    // Only m_sky[1] is loaded below, so a new pair (a, b) comes in over two updates: first (empty,
    // a), which loads a, then (a, b), which loads b. When the environment moves from (a, b) to (b,
    // c), b is already in place and one update is enough.
    if (!(m_sky[0] == a && m_sky[1] == b)) {
        if (empty(m_sky[0]) && empty(m_sky[1])) {
            m_sky[1] = a;
        } else if (m_sky[1] == a) {
            m_sky[0] = a;
            m_sky[1] = b;
        } else {
            m_sky[0] = str_shared::empty;
            m_sky[1] = a;
        }
        changed = true;
    }
    if (!(m_light[0] == la && m_light[1] == lb)) {
        // The light names walk the same way but independently; a change in either pair loads the
        // second names of both.
        if (m_light[1] == la) {
            m_light[0] = la;
            m_light[1] = lb;
        } else {
            m_light[0] = str_shared::empty;
            m_light[1] = la;
        }
        changed = true;
    }
    if (!changed)
        return;
    rlog("* skybox changed from '%s' to '%s'", m_sky[0].c_str(), m_sky[1].c_str());
    gres_texture()->load_skybox(m_sky[1].c_str(), empty(m_light[1]) ? nullptr : m_light[1].c_str());
}

void r_skybox::update_clouds()
{
    const str_shared& wanted = scene_environment()->clouds_texture;
    if (m_clouds_name == wanted)
        return;
    rlog("* clouds changed from '%s' to '%s'", m_clouds_name.c_str(), wanted.c_str());
    m_clouds_name = wanted;
    m_clouds_file = gres_texture()->create_texture(wanted.c_str());
    m_clouds_file->force_priority(1.0f);
    m_clouds->copy_surface(m_clouds_file.get());
}

// ---- drawing ---------------------------------------------------------------------

void r_skybox::render_sky(bool reflected)
{
    const environment_state* environment = scene_environment();
    const float angle = environment ? environment->sky_rotation : 0.0f;
    // Half the far distance keeps the reflected box's corners within it: far 300 gives a scale of
    // 150 and corners about 260 away. The direct sky stays a unit box.
    const float s = reflected ? 0.5f * rimpl.frame_camera().far_distance : 1.0f;
    sky_viewport(sky_depth);
    backend_mt.set_shader(m_shader.get(), reflected ? &t_skyrefl : &t_sky);
    backend_mt.set_w(sky_world(angle, s, s, s));
    backend_mt.st_geometry(declaration_p4t4, m_box_vb.get(), m_box_ib.get());
    backend_mt.dp_indexed(triangle_list, 0, box_vertices, 0, box_indices / 3);
    sky_viewport(0.0f);
}

void r_skybox::render_clouds()
{
    const environment_state* environment = scene_environment();
    if (!environment || std::fabs(environment->clouds_color[3]) < 0.001f || !(r_flags & r_flags_clouds))
        return;
    const float s = 0.5f * rimpl.frame_camera().far_distance;
    sky_viewport(sky_depth);
    backend_mt.set_shader(m_shader.get(), &t_clouds);
    const float* c = environment->clouds_color;
    backend_mt.cvar_set_vector(constant_clouds_color, {c[0], c[1], c[2], c[3]});
    // The dome is flattened to a twentieth: with far 300 it is scaled by 150 across and 7.5 up.
    // The angle is 0, so the clouds do not turn with the sky.
    backend_mt.set_w(sky_world(0, s, s / 20, s));
    backend_mt.st_geometry(declaration_xyz, m_dome_vb.get(), m_dome_ib.get());
    backend_mt.dp_indexed(triangle_list, 0, m_dome_vertices, 0, m_dome_indices / 3);
    sky_viewport(0.0f);
}

} // namespace urender
