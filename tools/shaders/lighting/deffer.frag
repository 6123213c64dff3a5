// The deferred models' surfaces: the base texture's colour at the
// surface's coordinates into the colour target and the view-space normal
// into the normal target (a signed target). use_bumpmap bends the normal by the
// material's bump texture "t_bump": its colour is the normal in the
// surface's tangent frame (0.5, 0.5, 1 flat). FORWARD and DISTORT write
// one blended colour instead. RSM draws the sun's reflective shadow map:
// the light the surface reflects (its colour times the sun's,
// Ldynamic_color) into the flux target and the facet's world-space normal
// (from the slopes of the world point), turned toward the sun
// (Ldynamic_pos, far toward it), into the normal target.
uniform sampler2D t_base;
#if defined(use_bumpmap)
uniform sampler2D t_bump;
#endif

in vec4 sample_of_object;
in vec3 world_point;
in vec3 view_normal;
in vec3 view_tangent;
in vec3 view_binormal;
in vec2 texcoord;
layout(location = 0) out vec4 colour;
#if !FORWARD && !DISTORT
layout(location = 1) out vec4 normal;
#endif

vec3 surface_normal()
{
    vec3 n = normalize(view_normal + vec3(1e-6));
#if defined(use_bumpmap)
    vec3 bent = texture(t_bump, texcoord).xyz * 2.0 - 1.0;
    n = normalize(bent.x * view_tangent + bent.y * view_binormal + bent.z * n);
#endif
    return n;
}

void main()
{
    vec4 base = texture(t_base, texcoord);
#if FORWARD
    colour = vec4(base.rgb, 0.5);
#elif DISTORT
    colour = vec4(0.5, 0.5, 0.0, 0.0);
#elif RSM
    colour = vec4(base.rgb * Ldynamic_color.rgb, 1.0);
    vec3 facing = normalize(cross(dFdx(world_point), dFdy(world_point)));
    normal = vec4(faceforward(facing, world_point - Ldynamic_pos.xyz, facing), 0.0);
#else
    colour = vec4(base.rgb, 1.0);
    normal = vec4(surface_normal(), 1.0);
#endif
}
