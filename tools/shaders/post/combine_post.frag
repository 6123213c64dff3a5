// The post-process: the combined image with its bloom, tinted by the gas
// mask in the variants that wear one.
uniform sampler2D t_image_nomsaa_srcdof;
uniform sampler2D t_bloom;

in vec2 texcoord;
out vec4 colour;

void main()
{
    vec4 image = texture(t_image_nomsaa_srcdof, texcoord) + texture(t_bloom, texcoord);
#if defined(use_gasmask)
    image.rgb = mix(image.rgb, image.rgb * pp_gasmask_c.rgb, pp_gasmask.w);
#endif
    colour = image;
}
