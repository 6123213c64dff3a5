// The full-screen triangle of the screen passes (vertex declaration XYZ):
// clip-space positions, texture coordinates with the origin at the bottom
// left as render targets store their rows.
layout(location = 0) in vec3 position;

out vec2 texcoord;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0);
    texcoord = position.xy * 0.5 + 0.5;
}
