// The loading screen's picture times the vertex colour. With a progress map
// (PROGRESS 1) the map's red channel is the order in which the picture
// appears: texels whose value is below the screen's parameter show.
uniform sampler2D t_base;
#if PROGRESS
uniform sampler2D t_bump;
#endif

in vec2 texcoord;
in vec4 tint;
flat in float param;
out vec4 colour;

void main()
{
    colour = texture(t_base, texcoord) * tint;
#if PROGRESS
    colour.a *= texture(t_bump, texcoord).r <= param ? 1.0 : 0.0;
#endif
}
