// The bloom and depth-of-field filters, one technique per step: the writer
// defines STEP (0 copy, 1 blur along DIRECTION, 2 bright-pass gather into
// three targets, 3 the sum of the wide chain) and SOURCE.
uniform sampler2D SOURCE;
#if STEP == 2
uniform sampler2D t_image_nomsaa_srcdof;
#endif
#if STEP == 3
uniform sampler2D t_fb2;
uniform sampler2D t_fb4;
uniform sampler2D t_fb8;
uniform sampler2D t_fb16;
#endif

in vec2 texcoord;
layout(location = 0) out vec4 colour;
#if STEP == 2
layout(location = 1) out vec4 colour1;
layout(location = 2) out vec4 colour2;
#endif

void main()
{
#if STEP == 0
    colour = texture(SOURCE, texcoord);
#elif STEP == 1
    vec2 step_size = DIRECTION / vec2(textureSize(SOURCE, 0));
    colour = 0.375 * texture(SOURCE, texcoord) +
             0.25 * (texture(SOURCE, texcoord + step_size) + texture(SOURCE, texcoord - step_size)) +
             0.0625 * (texture(SOURCE, texcoord + 2.0 * step_size) + texture(SOURCE, texcoord - 2.0 * step_size));
#elif STEP == 2
    vec4 image = texture(t_image_nomsaa_srcdof, texcoord);
    colour = max(image - vec4(1.0), vec4(0.0));
    colour1 = colour;
    colour2 = colour;
#else
    colour = 0.25 * (texture(t_fb2, texcoord) + texture(t_fb4, texcoord) + texture(t_fb8, texcoord) +
                     texture(t_fb16, texcoord));
#endif
}
