// Positions and texture coordinates (vertex declaration XYZT).
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;

out vec2 texcoord;

void main()
{
    gl_Position = vec4(position, 1.0) * m_WVP;
    texcoord = uv;
}
