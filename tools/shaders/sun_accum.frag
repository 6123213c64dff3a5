// The sun's light into the accumulation: the geometry buffer's normal
// against the sun's view-space direction, shaded by the cloud shadows and
// by the sun's cascades. The scene point under the pixel (the unpacked
// depth "$pos" through the inverse projection) goes through
// sun_shadow_near, _mid and _far to each cascade's texture coordinates in
// its own 1024-texel square of the atlas "$smd" (near at (0, 0), mid at
// (0.5, 0), far at (0.5, 0.5)) and its depth; the first cascade that holds
// the point decides. The atlas holds window depths of the cascades' depth
// in [0, 1] (0.5 at their near plane): back to that depth before the
// comparison. A point outside every cascade is lit.
uniform sampler2D t_normal;
uniform sampler2D t_clouds;
uniform sampler2D t_position;
uniform sampler2D t_smap;

in vec2 texcoord;
out vec4 colour;

bool in_cascade(vec4 at)
{
    return all(greaterThanEqual(at.xy, vec2(0.0))) && all(lessThanEqual(at.xy, vec2(1.0))) && at.z <= 1.0;
}

float cascade_lit(vec4 at, vec2 square)
{
    vec2 inside = clamp(at.xy, vec2(0.5 / 1024.0), vec2(1.0 - 0.5 / 1024.0));
    float stored = 2.0 * texture(t_smap, square + 0.5 * inside).r - 1.0;
    return at.z <= stored ? 1.0 : 0.0;
}

float sun_shadow(vec3 point)
{
    vec4 p = vec4(point, 1.0);
    vec4 near_at = p * sun_shadow_near;
    if (in_cascade(near_at))
        return cascade_lit(near_at, vec2(0.0, 0.0));
    vec4 mid_at = p * sun_shadow_mid;
    if (in_cascade(mid_at))
        return cascade_lit(mid_at, vec2(0.5, 0.0));
    vec4 far_at = p * sun_shadow_far;
    if (in_cascade(far_at))
        return cascade_lit(far_at, vec2(0.5, 0.5));
    return 1.0;
}

void main()
{
    vec3 normal = normalize(texture(t_normal, texcoord).xyz + vec3(1e-5));
    float lit = max(dot(normal, sun_direction.xyz), 0.0);
    float cloud = texture(t_clouds, texcoord).a;
    float depth = texture(t_position, texcoord).r;
    vec4 view = vec4(texcoord * 2.0 - 1.0, depth, 1.0) * m_iP;
    lit *= sun_shadow(view.xyz / view.w);
    colour = vec4(sun_color.rgb * lit * (1.0 - 0.5 * cloud), 0.0);
}
