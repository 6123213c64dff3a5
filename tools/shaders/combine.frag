// The combiner: the geometry buffer's colour lit by the accumulated light
// and the ambient, or, in a debugging presentation mode (the pm_* define of
// the variant), one of the inputs alone.
uniform sampler2D t_diffuse;
uniform sampler2D t_accum;
uniform sampler2D t_normal;
uniform sampler2D t_ssao;

in vec2 texcoord;
out vec4 colour;

void main()
{
    vec4 albedo = texture(t_diffuse, texcoord);
    vec4 light = texture(t_accum, texcoord);
    float occlusion = texture(t_ssao, texcoord).r;
#if defined(pm_normals)
    colour = vec4(texture(t_normal, texcoord).xyz * 0.5 + 0.5, 1.0);
#elif defined(pm_diffuse) || defined(pm_material) || defined(pm_gloss)
    colour = albedo;
#elif defined(pm_diffuse_ao)
    colour = vec4(albedo.rgb * occlusion, albedo.a);
#elif defined(pm_accumulator) || defined(pm_acc_diffuse) || defined(pm_acc_gi) || defined(pm_acc_specular)
    colour = vec4(light.rgb, 1.0);
#elif defined(pm_ao_full) || defined(pm_ao_static) || defined(pm_ao_ssao)
    colour = vec4(vec3(occlusion), 1.0);
#elif defined(pm_final)
    colour = vec4(albedo.rgb * (ambient.rgb + light.rgb), albedo.a);
#else
    colour = albedo;
#endif
}
