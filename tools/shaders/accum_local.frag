// One dynamic light into the accumulation: the scene point under the pixel
// (the unpacked depth "$pos" through the inverse projection) lit by the
// light at Ldynamic_pos, fading to nothing at its range (Ldynamic_pos.w is
// 1 / range^2); shadowed types (SHADOWED) test the point against their
// square of the shadow-map atlas through m_shadow. The geometry buffer's
// normals are not lit against yet: the surfaces it holds face the viewer.
// OVERDRAW counts the lights over each pixel instead.
uniform sampler2D t_position;
#if SHADOWED
uniform sampler2D t_smap;
#endif

out vec4 colour;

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
    float lit = clamp(1.0 - dot(to_light, to_light) * Ldynamic_pos.w, 0.0, 1.0);
#if SHADOWED
    // The map holds window depths of the light's z / w (0 at its near
    // plane): back to z / w before the comparison.
    vec4 at = vec4(point, 1.0) * m_shadow;
    float stored = 2.0 * texture(t_smap, at.xy / at.w).r - 1.0;
    lit *= at.z / at.w <= stored + 0.002 ? 1.0 : 0.0;
#endif
    colour = vec4(Ldynamic_color.rgb * lit, 0.0);
#endif
}
