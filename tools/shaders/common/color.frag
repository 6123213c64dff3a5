// One colour: the user-interface colour constant.
out vec4 colour;

void main()
{
    colour = g_color;
}
