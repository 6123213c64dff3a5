// A video frame.
uniform sampler2D t_image;

in vec2 texcoord;
out vec4 colour;

void main()
{
    colour = texture(t_image, texcoord);
}
