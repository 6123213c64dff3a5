#pragma once
// crender: the render front, the renderer behind g_render once the render
// library is initialised (urender_libinit installs the one instance, rimpl).
//
// It drives the backend: create() starts the recorder and initialises the
// OpenGL device on the engine's window, destroy() ends a video still
// playing, then stops both. Each frame
// (render) opens the scene on the device under backend_lock, clears the back
// buffer and records a call that ends the frame on the device (gamma and
// swap); while a video plays it records nothing and only lets the texture
// server work, because the video thread owns the recorder then. It forwards
// level loads to the texture server and keeps the frame values the scene
// constants read (scene_inputs.h).
//
// Video playback (crender_video.cpp) plays the playlist on the "video"
// thread; the operations below are its interface.
//
// Before create() and after destroy() every frame operation does nothing,
// so an engine made without a device (tests) runs its frames unharmed.
//
// Threads: the frame and level operations on the main thread; resources on
// any thread.

#include "core/strings/str_shared.h"
#include "uRender/backend/rtexture.h"
#include "uRender/front/server.h"

namespace urender {

class crender : public server {
public:
    // The back buffer's colour at every frame start.
    _vector clear_colour = {0, 0, 0, 1};

    // ---- start-up and frames ----
    void create() override;
    void destroy() override;
    bool created() const { return m_created; }
    void render(u32 presentation_mode) override;
    void capture_context() override;
    void reset_begin() {}
    void reset_end() {}
    // Draws through the recorder's dynamic vertices (nothing without a
    // device or a shader).
    void draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                          const screen_vertex (&vertices)[4]) override;
    // The frames this renderer has drawn (videos excluded).
    u32 frames_drawn() const { return m_frames; }

    // ---- levels ----
    // The light map and the prefetch list of the level folder (kept for a
    // reload of the light map).
    void level_load(const char* folder) override;
    void level_postload() override;
    const str_shared& level_folder() const { return m_level_folder; }

    // ---- resources ----
    rtexture_ref create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags);
    rtexture_ref create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                         const void* data);
    void set_envmap(const char* name, const float colour[4]);
    void set_envmap(const str_shared& name, const _vec4<float>& factor) override;
    void get_envmap(str_shared& name, _vec4<float>& factor) const override;
    void set_color_cube(const char* name);
    u32 quality_level() const;
    // Non-zero while stereo rendering is on (never, yet).
    u32 is_stereo() const { return 0; }
    // ---- videos (crender_video.cpp) ----
    void play_video(const char* name) override;
    bool is_video_playing() override;
    bool is_video_async() override;
    void skip_video() override;
    void stop_video() override;

private:
    void draw_loading_screen();

    bool m_created = false;
    u32 m_frames = 0;
    str_shared m_level_folder;
    str_shared m_envmap;
    _vec4<float> m_envmap_factor = {0, 0, 0, 0};
};

} // namespace urender

extern urender::crender rimpl;
