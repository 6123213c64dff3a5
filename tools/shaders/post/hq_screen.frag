// The high-quality screenshot's blend of its two frames and its source.
uniform sampler2D t_hq_frame0;
uniform sampler2D t_hq_frame1;
uniform sampler2D t_hq_source;

in vec2 texcoord;
out vec4 colour;

void main()
{
    colour = (texture(t_hq_frame0, texcoord) + texture(t_hq_frame1, texcoord) + texture(t_hq_source, texcoord)) / 3.0;
}
