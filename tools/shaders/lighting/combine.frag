// The combiner: the geometry buffer's colour lit by the light its surface
// receives, or, in a debugging presentation mode (the pm_* define of the
// variant), one of the inputs alone. The geometry buffer's normal is in
// view space. The sky, drawn in the last hundred-thousandth of the depth
// range (its unpacked depth "$pos" at the far end), passes unlit; it writes
// no normal, light or occlusion (those buffers keep whatever an earlier
// frame left there), so the views of those inputs show it black.
//
// The light a surface receives: the environment's light, which reaches
// every surface, and the lights accumulated in "$acc" (the sun, lamps,
// muzzle flashes). "pm_accumulator" shows that whole light, the factor
// of the surfaces' colour in the final image; "pm_acc_diffuse" and
// "pm_acc_specular" the accumulation alone.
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

// The environment's light over a surface of view-space normal n: the
// flat ambient and the sky's light. The sky lighting coefficients sph_r,
// sph_g and sph_b (their first row, already turned into view space and
// scaled by the environment's hemisphere colour) give the light a surface
// receives from the sky as a constant term and the linear terms in y, z
// and x of its normal.
vec3 environment_light(vec3 n)
{
    vec4 terms = vec4(1.0, n.y, n.z, n.x);
    vec3 sky = vec3(dot(sph_r[0], terms), dot(sph_g[0], terms), dot(sph_b[0], terms));
    return ambient.rgb + max(sky, vec3(0.0));
}

void main()
{
    vec4 albedo = texture(t_diffuse, texcoord);
    vec4 light = texture(t_accum, texcoord);
    float occlusion = texture(t_ssao, texcoord).r;
    vec4 stored = texture(t_normal, texcoord);
    bool sky = texture(t_position, texcoord).r > 0.99998;
    vec3 view_normal = normalize(stored.xyz + vec3(0.0, 1e-5, 0.0));
    vec3 world_normal = normalize(vec4(view_normal, 0.0) * m_iV);
    vec3 received = environment_light(view_normal) + light.rgb;
    const vec4 unlit = vec4(0.0, 0.0, 0.0, 1.0);
#if defined(pm_normals)
    colour = sky ? unlit : vec4(stored.xyz * 0.5 + 0.5, 1.0);
#elif defined(pm_diffuse) || defined(pm_material) || defined(pm_gloss)
    colour = albedo;
#elif defined(pm_diffuse_ao)
    colour = sky ? albedo : vec4(albedo.rgb * occlusion, albedo.a);
#elif defined(pm_acc_gi)
    colour = sky ? unlit : vec4(bounced_light(world_normal), 1.0);
#elif defined(pm_accumulator)
    colour = sky ? unlit : vec4(received, 1.0);
#elif defined(pm_acc_diffuse) || defined(pm_acc_specular)
    colour = sky ? unlit : vec4(light.rgb, 1.0);
#elif defined(pm_ao_full) || defined(pm_ao_static) || defined(pm_ao_ssao)
    colour = sky ? unlit : vec4(vec3(occlusion), 1.0);
#elif defined(pm_final) && !defined(nogi)
    colour = sky ? albedo : vec4(albedo.rgb * (received + bounced_light(world_normal)), albedo.a);
#elif defined(pm_final)
    colour = sky ? albedo : vec4(albedo.rgb * received, albedo.a);
#else
    colour = albedo;
#endif
}
