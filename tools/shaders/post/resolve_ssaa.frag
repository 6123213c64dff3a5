// The down-sample of the supersampled image to the window: four samples
// around the pixel.
uniform sampler2D t_fxaa_image;

in vec2 texcoord;
out vec4 colour;

void main()
{
    vec2 px = 0.25 * rtdim.xy;
    colour = 0.25 * (texture(t_fxaa_image, texcoord + vec2(px.x, px.y)) + texture(t_fxaa_image, texcoord - vec2(px.x, px.y)) +
                     texture(t_fxaa_image, texcoord + vec2(px.x, -px.y)) + texture(t_fxaa_image, texcoord - vec2(px.x, -px.y)));
}
