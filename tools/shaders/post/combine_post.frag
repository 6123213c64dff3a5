// The post-process: the combined image with its bloom. In the variants that
// wear a gas mask the glass bends the view by its distortion map
// (t_gm_dist, red and green the offset, 0.5 none), the mask's colour tints
// it, and the overlay (t_gm_base: fog, rim and cracks in its alpha) lies
// over it; bend and overlay grow with the smoothed effect amount, which
// pp_gasmask.w carries as 0.025 + 0.975 x amount.
//
// Last, in the final image only (the presentation modes show what the
// frame holds), the colour grade: the 16 x 16 x 16 volume holds, at each
// colour, the offset to add to it (127 none, 127 per unit). Its tables are
// laid out blue fastest, so the volume's x runs with blue and its z with
// red; its texels come back in red, green, blue order.
uniform sampler2D t_image_nomsaa_srcdof;
uniform sampler2D t_bloom;
uniform sampler3D t_grade;
#if defined(use_gasmask)
uniform sampler2D t_gm_base;
uniform sampler2D t_gm_dist;
#endif

in vec2 texcoord;
out vec4 colour;

vec3 graded(vec3 image)
{
    vec3 offset = texture(t_grade, clamp(image, 0.0, 1.0).bgr).rgb * (255.0 / 127.0) - 1.0;
    return image + offset;
}

void main()
{
    vec2 at = texcoord;
#if defined(use_gasmask)
    float glass = clamp((pp_gasmask.w - 0.025) / 0.975, 0.0, 1.0);
    at += (texture(t_gm_dist, texcoord).rg - 0.5) * (0.06 * glass);
#endif
    vec4 image = texture(t_image_nomsaa_srcdof, at) + texture(t_bloom, at);
#if defined(use_gasmask)
    image.rgb = mix(image.rgb, image.rgb * pp_gasmask_c.rgb, pp_gasmask.w);
    vec4 overlay = texture(t_gm_base, texcoord);
    image.rgb = mix(image.rgb, overlay.rgb, overlay.a * glass);
#endif
#if defined(pm_final)
    image.rgb = graded(image.rgb);
#endif
    colour = image;
}
