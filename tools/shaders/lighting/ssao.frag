// Screen-space ambient occlusion from the quarter-size depth: the share of
// the random directions of t_mc whose neighbour lies in front.
uniform sampler2D t_zbuffer4x;
uniform sampler2D t_mc;

in vec2 texcoord;
out vec4 colour;

void main()
{
    float depth = texture(t_zbuffer4x, texcoord).r;
    vec2 texel = 1.0 / vec2(textureSize(t_zbuffer4x, 0));
    float open = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 direction = texelFetch(t_mc, ivec2(i, 0), 0).xy;
        float other = texture(t_zbuffer4x, texcoord + direction * texel * 4.0).r;
        open += other >= depth - 0.01 ? 1.0 : 0.0;
    }
    colour = vec4(open / 8.0);
}
