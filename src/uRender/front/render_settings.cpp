/*
 * Defines the renderer's global settings and hands the console pointers to three floats, each with
 * its limits, so that code can read plain variables.
 */
#include "uRender/front/render_settings.h"

#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/engine_camera.h"

urender::render_settings g_render_settings;

// 0x63 is 0x1 + 0x2 + 0x20 + 0x40, so r_sun_tsm (0x4) and the no-sector switch (0x80) start off.
u32 r_flags = 0x63;
float r_gamma = 1.0f;
float rt_shlod_dist = 40.0f;
float r_lumscale_ambient = 1.0f;
float r_lumscale_ao = 1.0f;
float r_view_distance = 100.0f;
float r_view_distance_target = 100.0f;
float r_view_distance_speed = 0.0f;

namespace {

using uconsole::command;

uconsole::cmd_float s_gamma("r_gamma", command::flag_enabled | command::flag_lower_case | command::flag_saved,
                            &r_gamma, 0.5f, 2.0f);
uconsole::cmd_float s_near_plane("r_near_plane", command::flag_enabled, &r_near_plane, 0.01f, 10.0f);
uconsole::cmd_float s_shlod_dist("rt_shlod_dist", command::flag_enabled, &rt_shlod_dist, 0.0f, 10000.0f);

} // namespace
