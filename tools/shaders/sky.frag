// The sky: the second sky cube ("$skybox2", the environment blended to)
// over the first, by the environment's blend in sky_color's alpha; or the
// clouds ("$clouds") projected from above, tinted by clouds_color (in
// g_color).
uniform samplerCube t_sky_skydefs;
uniform samplerCube t_sky_skydefs2;
uniform sampler2D t_clouds;

in vec3 lookup;
out vec4 colour;

void main()
{
#if CLOUDS
    vec2 uv = lookup.xz * 0.5 + 0.5;
    vec4 cloud = texture(t_clouds, uv);
    colour = vec4(cloud.rgb * g_color.rgb, cloud.a * g_color.a);
#else
    vec4 first = texture(t_sky_skydefs, lookup);
    vec4 second = texture(t_sky_skydefs2, lookup);
    colour = mix(first, second, clamp(sky_color.a, 0.0, 1.0));
#endif
}
