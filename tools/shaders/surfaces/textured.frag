// The base texture.
uniform sampler2D t_base;

in vec2 texcoord;
out vec4 colour;

void main()
{
    colour = texture(t_base, texcoord);
}
