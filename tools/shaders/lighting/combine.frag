// The combiner: the geometry buffer's colour lit by the accumulated light
// and the ambient, or, in a debugging presentation mode (the pm_* define of
// the variant), one of the inputs alone. The geometry buffer's normal is in
// view space. The sky, drawn in the last hundred-thousandth of the depth
// range (its unpacked depth "$pos" at the far end), passes unlit; it writes
// no normal, light or occlusion (those buffers keep whatever an earlier
// frame left there), so the views of those inputs show it black.
uniform sampler2D t_diffuse;
uniform sampler2D t_accum;
uniform sampler2D t_normal;
uniform sampler2D t_ssao;
uniform sampler2D t_position;

in vec2 texcoord;
out vec4 colour;

// The final image with global illumination ("pm_final" without "nogi") and
// the view of the bounce alone ("pm_acc_gi") add the sunlight bounced off
// the scene, read from the merged radiance-hint volume (corners gi_bbox[0]
// and gi_bbox[1], two bands of spherical harmonics per colour) at the
// pixel's scene point, as irradiance around the surface's normal. Outside
// the volume: nothing.
#if (defined(pm_final) && !defined(nogi)) || defined(pm_acc_gi)
uniform sampler3D t_shr;
uniform sampler3D t_shg;
uniform sampler3D t_shb;

vec3 bounced_light(vec3 world_normal)
{
    vec4 view = vec4(texcoord * 2.0 - 1.0, texture(t_position, texcoord).r, 1.0) * m_iP;
    vec3 point = view.xyz / view.w;
    vec3 world = vec4(point, 1.0) * m_iV;
    vec3 at = (world - gi_bbox[0].xyz) / (gi_bbox[1].xyz - gi_bbox[0].xyz);
    if (any(lessThan(at, vec3(0.0))) || any(greaterThan(at, vec3(1.0))))
        return vec3(0.0);
    vec3 facing = world_normal;
    vec4 lobe = vec4(0.886227, 1.023328 * facing.y, 1.023328 * facing.z, 1.023328 * facing.x);
    return max(vec3(dot(texture(t_shr, at), lobe), dot(texture(t_shg, at), lobe), dot(texture(t_shb, at), lobe)),
               vec3(0.0));
}
#endif

// The ambient over a surface: the full ambient facing up, 40 per cent of
// it facing down.
vec3 ambient_light(vec3 world_normal)
{
    return ambient.rgb * mix(0.4, 1.0, world_normal.y * 0.5 + 0.5);
}

void main()
{
    vec4 albedo = texture(t_diffuse, texcoord);
    vec4 light = texture(t_accum, texcoord);
    float occlusion = texture(t_ssao, texcoord).r;
    vec4 stored = texture(t_normal, texcoord);
    bool sky = texture(t_position, texcoord).r > 0.99998;
    vec3 world_normal = normalize(vec4(stored.xyz + vec3(0.0, 1e-5, 0.0), 0.0) * m_iV);
    const vec4 unlit = vec4(0.0, 0.0, 0.0, 1.0);
#if defined(pm_normals)
    colour = sky ? unlit : vec4(stored.xyz * 0.5 + 0.5, 1.0);
#elif defined(pm_diffuse) || defined(pm_material) || defined(pm_gloss)
    colour = albedo;
#elif defined(pm_diffuse_ao)
    colour = sky ? albedo : vec4(albedo.rgb * occlusion, albedo.a);
#elif defined(pm_acc_gi)
    colour = sky ? unlit : vec4(bounced_light(world_normal), 1.0);
#elif defined(pm_accumulator) || defined(pm_acc_diffuse) || defined(pm_acc_specular)
    colour = sky ? unlit : vec4(light.rgb, 1.0);
#elif defined(pm_ao_full) || defined(pm_ao_static) || defined(pm_ao_ssao)
    colour = sky ? unlit : vec4(vec3(occlusion), 1.0);
#elif defined(pm_final) && !defined(nogi)
    colour = sky ? albedo : vec4(albedo.rgb * (ambient_light(world_normal) + light.rgb + bounced_light(world_normal)), albedo.a);
#elif defined(pm_final)
    colour = sky ? albedo : vec4(albedo.rgb * (ambient_light(world_normal) + light.rgb), albedo.a);
#else
    colour = albedo;
#endif
}
