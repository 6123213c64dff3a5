// The deferred models' surfaces: the base texture's colour (sampled at its
// centre: the demo's textures are one colour) into the colour target and a
// normal facing the viewer into the normal target; FORWARD and DISTORT
// write one blended colour instead. RSM draws the sun's reflective shadow
// map: the light the surface reflects (its colour times the sun's,
// Ldynamic_color) into the flux target and its normal, turned toward the
// sun (Ldynamic_pos, far toward it), into the normal target.
uniform sampler2D t_base;

in vec4 sample_of_object;
in vec3 world_point;
layout(location = 0) out vec4 colour;
#if !FORWARD && !DISTORT
layout(location = 1) out vec4 normal;
#endif

void main()
{
    vec4 base = texture(t_base, vec2(0.5));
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
    normal = vec4(0.5, 0.5, 1.0, 1.0);
#endif
}
