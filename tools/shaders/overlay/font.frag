// The glyphs of a font texture, by technique (MODE): 0 the text's colour
// over the glyph's coverage (its alpha), 1 the texture's colour times the
// text's, 2 the text's colour alone where the glyph covers half a texel,
// 3 a glow: the coverage of the glyph and its neighbours, softened.
// TEXEL is one texel of the texture's width (the shader's tsize).
uniform sampler2D t_base;

in vec2 texcoord;
in vec4 tint;
out vec4 colour;

void main()
{
    vec4 texel = texture(t_base, texcoord);
#if MODE == 1
    colour = texel * tint;
#elif MODE == 2
    colour = vec4(tint.rgb, texel.a >= 0.5 ? tint.a : 0.0);
#elif MODE == 3
    float sum = texel.a;
    sum += texture(t_base, texcoord + vec2(TEXEL, 0.0)).a + texture(t_base, texcoord - vec2(TEXEL, 0.0)).a;
    sum += texture(t_base, texcoord + vec2(0.0, TEXEL)).a + texture(t_base, texcoord - vec2(0.0, TEXEL)).a;
    colour = vec4(tint.rgb, tint.a * min(1.0, sum * 0.4));
#else
    colour = vec4(tint.rgb, tint.a * texel.a);
#endif
}
