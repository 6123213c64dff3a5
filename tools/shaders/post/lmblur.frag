// The per-object motion blur ("lmblur" of the deferred models): the
// screen movement of the surface since the previous frame, scaled as the
// camera's velocities of "mblur_vels" are, over them in "$acc".
in vec4 clip_now;
in vec4 clip_before;
out vec4 colour;

void main()
{
    vec2 now = clip_now.xy / clip_now.w;
    vec2 before = clip_before.w != 0.0 ? clip_before.xy / clip_before.w : now;
    colour = vec4((now - before) * mblur_blur.xy, 0.0, 1.0);
}
