// Screen velocities for the motion blur: the pixel reprojected into the
// previous frame.
uniform sampler2D t_position;

in vec2 texcoord;
out vec4 colour;

void main()
{
    float depth = texture(t_position, texcoord).r;
    vec4 clip = vec4(texcoord * 2.0 - 1.0, depth, 1.0);
    vec4 previous = (clip * inverse(mblur_current)) * mblur_previous;
    vec2 moved = previous.w != 0.0 ? previous.xy / previous.w : clip.xy;
    colour = vec4((clip.xy - moved) * mblur_blur.xy, 0.0, 1.0);
}
