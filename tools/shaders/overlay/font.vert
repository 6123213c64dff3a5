// The glyph quads of the fonts (vertex declaration XYZCT): positions in
// pixels of the window, moved to clip space by the 2D matrix; the packed
// colour arrives as its bytes (blue, green, red, alpha).
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 packed_colour;
layout(location = 2) in vec2 uv;

out vec2 texcoord;
out vec4 tint;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0) * m_screen;
    texcoord = uv;
    tint = packed_colour.bgra;
}
