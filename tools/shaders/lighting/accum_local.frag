// One dynamic light into the accumulation: the scene point under the pixel
// (the unpacked depth "$pos" through the inverse projection) lit by the
// light at Ldynamic_pos, fading to nothing at its range (Ldynamic_pos.w is
// 1 / range^2); shadowed types (SHADOWED) test the point against their
// square of the shadow-map atlas through m_shadow. The surface takes the
// Lambert term of the geometry buffer's normal toward the light.
// The variants of the light's shader name:
//   TRIC         three colours (Ldynamic_triC: front, middle, back) chosen by
//                how squarely the light meets the surface's normal;
//   ENABLE_LMAP  the light's texture "t_lmap" projected through m_shadow
//                (for shadowed types m_lmap takes the atlas square back to
//                the whole texture);
//   MUL_BY_AO    the light times the screen's ambient occlusion "$ssao".
// OVERDRAW counts the lights over each pixel instead.
uniform sampler2D t_position;
uniform sampler2D t_normal;
#if SHADOWED
uniform sampler2D t_smap;
#endif
#if ENABLE_LMAP
uniform sampler2D t_lmap;
#endif
#if MUL_BY_AO
uniform sampler2D t_ssao;
#endif

out vec4 colour;

#if !OVERDRAW
vec3 light_colour(vec3 normal, vec3 to_light)
{
#if TRIC
    float facing = dot(normal, normalize(to_light));
    return facing >= 0.0 ? mix(Ldynamic_triC[1].rgb, Ldynamic_triC[0].rgb, facing)
                         : mix(Ldynamic_triC[1].rgb, Ldynamic_triC[2].rgb, -facing);
#else
    return Ldynamic_color.rgb;
#endif
}
#endif

void main()
{
#if OVERDRAW
    colour = vec4(0.1, 0.05, 0.025, 0.0);
#else
    vec2 uv = gl_FragCoord.xy * rtdim.xy;
    float depth = texture(t_position, uv).r;
    vec4 view = vec4(uv * 2.0 - 1.0, depth, 1.0) * m_iP;
    vec3 point = view.xyz / view.w;
    vec3 to_light = Ldynamic_pos.xyz - point;
    vec3 normal = normalize(texture(t_normal, uv).xyz + vec3(1e-5));
    float lit = clamp(1.0 - dot(to_light, to_light) * Ldynamic_pos.w, 0.0, 1.0);
#if !TRIC
    lit *= max(dot(normal, normalize(to_light)), 0.0);
#endif
#if SHADOWED || ENABLE_LMAP
    vec4 at = vec4(point, 1.0) * m_shadow;
#endif
#if SHADOWED
    // The map holds window depths of the light's z / w (0 at its near
    // plane): back to z / w before the comparison.
    float stored = 2.0 * texture(t_smap, at.xy / at.w).r - 1.0;
    lit *= at.z / at.w <= stored + 0.002 ? 1.0 : 0.0;
#endif
    vec3 tint = light_colour(normal, to_light);
#if ENABLE_LMAP
    vec2 lmap_uv = at.xy / at.w;
#if SHADOWED
    lmap_uv = lmap_uv * m_lmap.xy + m_lmap.zw;
#endif
    // Nothing is projected behind the light.
    tint *= at.w > 0.0 ? texture(t_lmap, lmap_uv).rgb : vec3(0.0);
#endif
#if MUL_BY_AO
    lit *= texture(t_ssao, uv).r;
#endif
    colour = vec4(tint * lit, 0.0);
#endif
}
