// The water surfaces by MODE: 0 "mask" (the stencil marks the patch's
// visible pixels; no colour), 1 "zfill" (the marked pixels' depth goes to
// the far plane, so that the reflection drawn next lands there), 2
// "forward" (the water colour blended over the combined image, from
// opacity_near to opacity_far over the distance, with USE_SUN a highlight
// of the sun), 3 "distort" (a
// screen offset from the noise, scaled by distort_intensity).
in vec2 texcoord;
in vec3 in_view;
out vec4 colour;

#if MODE == 3
uniform sampler2D t_noise_water;
#endif

void main()
{
#if MODE == 1
    gl_FragDepth = 1.0;
    colour = vec4(0.0);
#elif MODE == 2
    float away = clamp(length(in_view) * water_blend.w * 0.1, 0.0, 1.0);
    float opacity = mix(water_blend.x, water_blend.y, away);
    vec3 tint = water_color.rgb * ambient.rgb;
#if USE_SUN
    vec3 half_way = normalize(normalize(-in_view) - sun_direction.xyz);
    tint += sun_color.rgb * pow(max(half_way.y, 0.0), 64.0);
#endif
    colour = vec4(tint, opacity * water_color.a);
#elif MODE == 3
    vec2 offset = (texture(t_noise_water, texcoord).rg - 0.5) * water_filter.z * 0.05;
    colour = vec4(offset, 0.0, 0.0);
#else
    colour = vec4(0.0);
#endif
}
