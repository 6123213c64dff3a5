// A triangle given in clip space (vertex declaration XYZ) that covers the
// screen; the texture coordinates run 0 to 1 over the visible part.
layout(location = 0) in vec3 position;

out vec2 texcoord;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0);
    texcoord = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
}
