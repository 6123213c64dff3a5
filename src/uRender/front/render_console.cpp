// The renderer's library hook and its general console variables: switches
// of the sun, clouds and props (bits of r_flags), the full-screen and
// vertical-sync switches (bits of g_commonflags), sun-shadow and shadow-map
// depth tuning, luminance scales, the texture sampling bias, the view
// distance, the bloom kernel scale and the video command. Registered once,
// before any configuration runs; a later registration under a name replaces
// the earlier one ("r_vsync" replaces the render option of that name).

#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

float r_tf_mipbias = 0.0f;
float r_sun_tsm_projection = 0.4f;
float r_sun_tsm_bias = -0.05f;
float r_sun_depth_far_scale = 1.0f;
float r_sun_depth_far_bias = -0.000001f;
float r_sun_depth_near_scale = 1.00001f;
float r_sun_depth_near_bias = -0.00004f;
float r_lumscale_sun = 1.0f;
float r_smap_depth_scale = 1.00001f;
float r_smap_depth_bias = -0.0001f;

namespace {

using uconsole::command;

constexpr u8 plain = command::flag_enabled;
constexpr u8 saved = command::flag_enabled | command::flag_saved;

// "r_video <name>": plays the video (the whole argument text).
class cmd_playvideo final : public command {
public:
    cmd_playvideo() : command("r_video", plain) {}
    void execute(const char* arguments) override { g_render->play_video(arguments); }
};

// "r_view_distance": a float; any non-empty argument, valid or not, ends a
// gradual change of the view distance in progress.
class cmd_vdistance final : public uconsole::cmd_float {
public:
    cmd_vdistance() : cmd_float("r_view_distance", plain, &r_view_distance, 1.0f, 10000.0f) {}
    void execute(const char* arguments) override
    {
        cmd_float::execute(arguments);
        if (!arguments[0])
            return;
        r_view_distance_target = r_view_distance;
        r_view_distance_speed = 0;
    }
};

// "r_bloom_kernel_scale": a float; valid or not, its value goes to the
// engine camera's bloom scale.
class cmd_bloom_kernel_scale final : public uconsole::cmd_float {
public:
    cmd_bloom_kernel_scale() : cmd_float("r_bloom_kernel_scale", plain, &m_scale, 0.5f, 2.0f) {}
    void execute(const char* arguments) override
    {
        cmd_float::execute(arguments);
        engine.camera().bloom_scale = m_scale;
    }

private:
    float m_scale = 0;
};

} // namespace

void u_render_initconsole()
{
    using uconsole::cmd_float;
    using uconsole::cmd_mask;
    static cmd_playvideo s_video;
    static cmd_float s_texmipbias("r_texmipbias", plain, &r_tf_mipbias, -3.0f, 3.0f);
    static cmd_bloom_kernel_scale s_bloom_kernel_scale;
    static cmd_mask s_props("r_props", plain, &r_flags, 0x20);
    static cmd_mask s_vsync("r_vsync", saved, &g_commonflags, 0x10);
    static cmd_mask s_fullscreen("r_fullscreen", saved, &g_commonflags, 0x4);
    static cmd_vdistance s_view_distance;
    static cmd_mask s_clouds("r_clouds", plain, &r_flags, 0x40);
    static cmd_mask s_sun("r_sun", plain, &r_flags, 0x1);
    static cmd_mask s_sun_focus("r_sun_focus", plain, &r_flags, 0x2);
    static cmd_mask s_sun_tsm("r_sun_tsm", plain, &r_flags, 0x4);
    static cmd_float s_sun_tsm_projection("r_sun_tsm_projection", plain, &r_sun_tsm_projection, 0.001f, 0.8f);
    static cmd_float s_sun_tsm_bias("r_sun_tsm_bias", plain, &r_sun_tsm_bias, -0.5f, 0.5f);
    static cmd_float s_far_scale("r_sun_depth_far_scale", plain, &r_sun_depth_far_scale, 0.5f, 1.5f);
    static cmd_float s_far_bias("r_sun_depth_far_bias", plain, &r_sun_depth_far_bias, -0.5f, 0.5f);
    static cmd_float s_near_scale("r_sun_depth_near_scale", plain, &r_sun_depth_near_scale, 0.5f, 1.5f);
    static cmd_float s_near_bias("r_sun_depth_near_bias", plain, &r_sun_depth_near_bias, -0.5f, 0.5f);
    static cmd_float s_lumscale_sun("r_lumscale_sun", plain, &r_lumscale_sun, -1.0f, 3.0f);
    static cmd_float s_lumscale_ao("r_lumscale_ao", plain, &r_lumscale_ao, 0.0f, 3.0f);
    static cmd_float s_lumscale_amb("r_lumscale_amb", plain, &r_lumscale_ambient, 0.0f, 3.0f);
    static cmd_float s_smap_depth_scale("r_smap_depth_scale", plain, &r_smap_depth_scale, 0.5f, 1.5f);
    static cmd_float s_smap_bias("r_smap_bias", plain, &r_smap_depth_bias, -0.5f, 0.5f);
}

void urender_libinit()
{
    g_render = &rimpl;
    u_render_initconsole();
}
