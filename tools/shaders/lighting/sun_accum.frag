// The sun's light into the accumulation: the geometry buffer's normal
// against the sun's view-space direction, shaded by the cloud shadows and
// by the sun's cascades. The scene point under the pixel (the unpacked
// depth "$pos" through the inverse projection) goes through
// sun_shadow_near, _mid and _far, divided by w, to each cascade's texture
// coordinates in its own 1024-texel square of the atlas "$smd" (near at
// (0, 0), mid at (0.5, 0), far at (0.5, 0.5)) and its depth; the first
// cascade that holds the point decides. The atlas holds window depths of
// the cascades' depth in [0, 1] (0.5 at their near plane): back to that
// depth before the comparison. A point outside every cascade is lit.
uniform sampler2D t_normal;
uniform sampler2D t_clouds;
uniform sampler2D t_position;
uniform sampler2D t_smap;

in vec2 texcoord;
out vec4 colour;

bool in_cascade(vec4 at)
{
    return at.w > 0.0 && all(greaterThanEqual(at.xy, vec2(0.0))) && all(lessThanEqual(at.xy, vec2(1.0))) && at.z <= 1.0;
}

// A view-space point through a cascade's matrix, w divided out (the far
// cascade's trapezoid is a perspective map); w kept in the fourth.
vec4 cascade_point(vec3 point, mat4 cascade)
{
    vec4 at = vec4(point, 1.0) * cascade;
    return vec4(at.xyz / at.w, at.w);
}

// The size of one of the cascade's texels at `at`, in metres: the inverse
// of how fast the texture coordinate moves per metre there.
float texel_metres(vec4 at, mat4 cascade)
{
    vec3 per_metre = (cascade[0].xyz - at.x * cascade[3].xyz) / at.w;
    return 1.0 / (1024.0 * max(length(per_metre), 1e-6));
}

float cascade_lit(vec4 at, vec2 square)
{
    vec2 inside = clamp(at.xy, vec2(0.5 / 1024.0), vec2(1.0 - 0.5 / 1024.0));
    float stored = 2.0 * texture(t_smap, square + 0.5 * inside).r - 1.0;
    return at.z <= stored ? 1.0 : 0.0;
}

// The first cascade that holds the point decides. A texel of the map
// holds one depth for a patch of the receiver; where the surface slopes
// away from the light, half the patch lies behind that depth and would
// shadow itself. So the point is looked up out along its normal: half a
// texel where the sun faces the surface, up to two where it grazes it.
float sun_shadow(vec3 point, vec3 normal, float facing)
{
    vec2 squares[3] = vec2[3](vec2(0.0, 0.0), vec2(0.5, 0.0), vec2(0.5, 0.5));
    for (int index = 0; index < 3; ++index) {
        mat4 cascade = index == 0 ? sun_shadow_near : index == 1 ? sun_shadow_mid : sun_shadow_far;
        vec4 at = cascade_point(point, cascade);
        if (!in_cascade(at))
            continue;
        float offset = texel_metres(at, cascade) * (0.5 + 1.5 * (1.0 - facing));
        vec4 lookup = cascade_point(point + normal * offset, cascade);
        return cascade_lit(lookup.w > 0.0 ? lookup : at, squares[index]);
    }
    return 1.0;
}

void main()
{
    vec3 normal = normalize(texture(t_normal, texcoord).xyz + vec3(1e-5));
    float facing = max(dot(normal, sun_direction.xyz), 0.0);
    float lit = facing;
    float cloud = texture(t_clouds, texcoord).a;
    float depth = texture(t_position, texcoord).r;
    vec4 view = vec4(texcoord * 2.0 - 1.0, depth, 1.0) * m_iP;
    lit *= sun_shadow(view.xyz / view.w, normal, facing);
    colour = vec4(sun_color.rgb * lit * (1.0 - 0.5 * cloud), 0.0);
}
