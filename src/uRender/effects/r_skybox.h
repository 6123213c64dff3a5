#pragma once
// r_skybox: the sky box and the cloud dome, drawn from the game's
// environment (scene_inputs.h).
//
// crender makes one at start-up and keeps it until tear-down. Each frame
// crender::update calls update, which follows the environment: a change of
// the two blended environments' sky textures reaches its stable pair in
// two frames (first the new sky becomes the second texture, then the pair
// moves on by one), each step loading the second sky through the texture
// server ("$skybox2", the previous one moving to "$skybox"); a change of
// clouds loads the new clouds texture and shows it as "$clouds". The scene
// passes draw the box behind all geometry (render_sky, the water's
// reflection with `reflected`) and the forward pass the flattened dome of
// clouds (render_clouds).
//
// Threads: main thread only.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"

namespace urender {

class r_skybox {
public:
    static constexpr u32 box_vertices = 12;
    static constexpr u32 box_indices = 60;
    // The near end of the depth range the sky is drawn in: every window
    // depth from it to 1 is the sky's, all geometry lies in front of it.
    static constexpr float sky_depth = 0.99999f;

    // The handles, the "sky" shader and the box's and dome's buffers.
    r_skybox();
    ~r_skybox();
    r_skybox(const r_skybox&) = delete;
    r_skybox& operator=(const r_skybox&) = delete;

    // Forgets the sky, light and clouds names, so that the next update
    // loads them again (the texture server's reload).
    void invalidate();
    // Once per engine frame: follows the environment's sky and clouds.
    void update();
    // update for engine frame `frame`: a second call with the same frame
    // does nothing.
    void update_at(u32 frame);
    void render_sky(bool reflected);
    void render_clouds();

    const str_shared& sky(u32 which) const { return m_sky[which]; }
    const str_shared& light(u32 which) const { return m_light[which]; }
    const str_shared& clouds() const { return m_clouds_name; }
    u32 dome_vertex_count() const { return m_dome_vertices; }
    u32 dome_index_count() const { return m_dome_indices; }

private:
    void update_sky_pairs();
    void update_clouds();

    u32 m_frame = 0xFFFFFFFF;
    rtexture_ref m_clouds;
    rtexture_ref m_clouds_file;
    rshader_ref m_shader;
    str_shared m_sky[2];
    str_shared m_clouds_name;
    str_shared m_light[2];
    buffer_ref m_box_vb;
    buffer_ref m_box_ib;
    buffer_ref m_dome_vb;
    buffer_ref m_dome_ib;
    u32 m_dome_vertices = 0;
    u32 m_dome_indices = 0;
};

// The box: a position (x, y, z, 1) and a direction (x, y, z, 0) per vertex,
// and its 20 triangles.
extern const float hbox_verts[r_skybox::box_vertices * 8];
extern const u16 hbox_faces[r_skybox::box_indices];

} // namespace urender
