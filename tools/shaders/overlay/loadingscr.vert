// The loading screen's picture (vertex declaration XFCT): x and y in pixels
// of the render size, then the screen's aspect and the screen's parameter
// (its fade), the packed colour as its bytes (blue, green, red, alpha) and
// the picture's coordinates.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 packed_colour;
layout(location = 2) in vec2 uv;

out vec2 texcoord;
out vec4 tint;
flat out float param;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0) * m_screen;
    texcoord = uv;
    tint = packed_colour.bgra;
    param = position.w;
}
