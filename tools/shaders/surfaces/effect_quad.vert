// The effects' camera-facing quads (vertex declaration XYZCT): world
// positions through the world-view-projection; the packed colour arrives as
// its bytes (blue, green, red, alpha).
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 packed_colour;
layout(location = 2) in vec2 uv;

out vec2 texcoord;
out vec4 tint;

void main()
{
    gl_Position = vec4(position, 1.0) * m_WVP;
    texcoord = uv;
    tint = packed_colour.bgra;
}
