// The sky: the second sky cube ("$skybox2", the environment blended to)
// over the first, by the environment's blend in sky_color's alpha; or the
// clouds ("$clouds") projected from above, tinted by clouds_color (in
// g_color).
uniform samplerCube t_sky_skydefs;
uniform samplerCube t_sky_skydefs2;
uniform sampler2D t_clouds;

// Cloud-layer texture repeats per unit of distance over the layer's height.
const float clouds_tiling = 0.35;

in vec3 lookup;
out vec4 colour;

void main()
{
#if CLOUDS
    // The dome is flattened twenty times in height: the direction looked
    // along finds the cloud layer as a plane above the eye, thinning out
    // towards the horizon, where it would only alias.
    vec3 look = normalize(vec3(lookup.x, lookup.y / 20.0, lookup.z));
    float height = max(look.y, 0.02);
    vec4 cloud = texture(t_clouds, look.xz / height * clouds_tiling);
    float fade = smoothstep(0.02, 0.2, look.y);
    colour = vec4(cloud.rgb * g_color.rgb, cloud.a * g_color.a * fade);
#else
    vec4 first = texture(t_sky_skydefs, lookup);
    vec4 second = texture(t_sky_skydefs2, lookup);
    colour = mix(first, second, clamp(sky_color.a, 0.0, 1.0));
#endif
}
