// The faded portals (vertex declaration 9, XYZC): world positions through
// the world-view-projection; the packed colour arrives as its bytes (blue,
// green, red, alpha), the alpha how far the portal has faded out.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 packed_colour;

out vec4 tint;

void main()
{
    gl_Position = vec4(position, 1.0) * m_WVP;
    tint = packed_colour.bgra;
}
