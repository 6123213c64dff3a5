// A particle's sprite: its frame of the sheet tinted by its colour, laid
// over the scene by its alpha (ADDITIVE 0), or added to it in proportion
// to its alpha (ADDITIVE 1).
uniform sampler2D t_base;

in vec2 texcoord;
in vec4 tint;
out vec4 colour;

void main()
{
    vec4 texel = texture(t_base, texcoord) * tint;
#if ADDITIVE
    colour = vec4(texel.rgb * texel.a, texel.a);
#else
    colour = texel;
#endif
}
