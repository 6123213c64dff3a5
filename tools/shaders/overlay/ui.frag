// An interface item: its texture times the item's colour.
uniform sampler2D t_base;

in vec2 texcoord;
in vec4 tint;
out vec4 colour;

void main()
{
    colour = texture(t_base, texcoord) * tint;
}
