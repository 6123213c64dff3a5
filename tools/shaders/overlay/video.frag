// A video frame: the texture holds Y, U and V in red, green and blue (studio
// range, BT.601), turned into colour here; a texel of alpha 0 (the black
// frame after a video) is black. A screen narrower than the video
// (aspect factor below 0.9) shows it across its width, with black bars above
// and below.
uniform sampler2D t_image;

in vec2 texcoord;
flat in float seed;
flat in float aspect_factor;
out vec4 colour;

void main()
{
    vec2 at = texcoord;
    // 0.9 and up: no bars (the fraction of a depth near 1025 is only good to
    // about 1e-4).
    if (aspect_factor < 0.895) {
        float bar = 0.5 - 0.5 * aspect_factor;
        if (at.y < bar || at.y > 1.0 - bar) {
            colour = vec4(0.0, 0.0, 0.0, 1.0);
            return;
        }
        at.y = (at.y - bar) / aspect_factor;
    }
    vec4 texel = texture(t_image, at);
    if (texel.a < 0.5) {
        colour = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 yuv = texel.rgb - vec3(16.0 / 255.0, 0.5, 0.5);
    float y = 1.164383 * yuv.x;
    colour = vec4(y + 1.596027 * yuv.z, y - 0.391762 * yuv.y - 0.812968 * yuv.z, y + 2.017232 * yuv.y, 1.0);
}
