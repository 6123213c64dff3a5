// An effect's quad: its texture tinted by the vertex colour, the alpha
// scaling what is added.
uniform sampler2D t_base;

in vec2 texcoord;
in vec4 tint;
out vec4 colour;

void main()
{
    vec4 texel = texture(t_base, texcoord) * tint;
    colour = vec4(texel.rgb * texel.a, texel.a);
}
