// The engine's 14 constant blocks, bound to binding points 0 to 13 in this
// order. Every constant fills whole 16-byte rows (std140): vec4 one row,
// mat3x4 three (a 4x3 transform, one row per column of the matrix), mat4
// four. Transforms use row vectors: p * m. The cache writer puts before a
// shader only the blocks the shader reads.

layout(std140) uniform cb_main_matrices0 {
    mat3x4 m_W;
    mat3x4 m_iW;
    mat3x4 m_WV;
    mat4 m_WVP;
};

layout(std140) uniform cb_main_matrices1 {
    mat3x4 m_V;
    mat3x4 m_iV;
    mat4 m_P;
    mat4 m_iP;
    mat4 m_VP;
    mat4 m_iVP;
};

layout(std140) uniform cb_screen {
    vec4 rtdim;
    vec4 depth_xform;
    vec4 envmap_color;
    vec4 sph_r[3];
    vec4 sph_g[3];
    vec4 sph_b[3];
};

layout(std140) uniform cb_misc_0 {
    vec4 fog_color;
    vec4 fog_height;
    vec4 sky_color;
    vec4 clouds_dir;
    vec4 ambient;
    vec4 pp_dof;
    vec4 pp_gasmask;
    vec4 pp_gasmask_c;
    vec4 g_color;
    mat4 m_screen;
    vec4 ddof_params;
    vec4 gi_bbox[3];
};

layout(std140) uniform cb_misc_1 {
    vec4 eye_position;
    vec4 timers;
    vec4 clipplanes[6];
};

layout(std140) uniform cb_surface {
    vec4 fade_params;
    vec4 surf_params;
    vec4 surf_color;
    vec4 surf_scale;
};

layout(std140) uniform cb_sun {
    vec4 sun_direction;
    vec4 sun_position;
    vec4 sun_color;
    mat4 sun_shadow_near;
    mat4 sun_shadow_mid;
    mat4 sun_shadow_far;
    vec4 lshafts_color[4];
};

layout(std140) uniform cb_mblur {
    mat4 mblur_current;
    mat4 mblur_previous;
    vec4 mblur_blur;
};

layout(std140) uniform cb_bones {
    vec4 sbones_istep;
    vec4 sbones_array[240];
};

layout(std140) uniform cb_water {
    vec4 water_color;
    vec4 water_blend;
    vec4 water_transition;
    vec4 water_move;
    vec4 water_filter;
    vec4 water_ssrefl[4];
};

layout(std140) uniform cb_particles {
    vec4 particles_T;
    vec4 particles_R;
    vec4 particles_U;
    vec4 particles_params;
    vec4 particles_flags;
    vec4 particles_vel_scale;
    vec4 particles_angle;
};

layout(std140) uniform cb_instance {
    vec4 entity_instance;
    vec4 sbody_params;
};

layout(std140) uniform cb_light {
    vec4 Ldynamic_pos;
    vec4 Ldynamic_color;
    vec4 Ldynamic_params;
    mat4 m_shadow;
    vec4 m_lmap;
    mat4 light_xform_inv;
    vec4 eye_pos_lxfi;
    vec4 Ldynamic_triC[3];
};

layout(std140) uniform cb_bones_prev {
    mat3x4 prev_xform;
    vec4 sbones_array_prev[240];
};
