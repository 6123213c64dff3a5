// The full-screen triangle of the screen passes (vertex declaration XYZ):
// clip-space positions (the depth the pass is drawn at, 0 unless a pass
// tests it against the scene's), texture coordinates with the origin at
// the bottom left as render targets store their rows.
layout(location = 0) in vec3 position;

out vec2 texcoord;

void main()
{
    gl_Position = vec4(position, 1.0);
    texcoord = position.xy * 0.5 + 0.5;
}
