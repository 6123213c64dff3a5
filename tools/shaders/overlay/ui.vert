// An interface item's quad (vertex declaration XFCT): x and y in pixels of
// the render size, the screen's aspect and a free parameter, the packed
// colour as its bytes (blue, green, red, alpha) and the texture coordinates.
layout(location = 0) in vec4 position;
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
