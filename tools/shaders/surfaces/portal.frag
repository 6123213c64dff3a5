// A faded portal: a third of the ambient colour over what lies behind it.
in vec4 tint;
out vec4 colour;

void main()
{
    colour = tint;
}
