// The water surfaces (vertex declaration XYZT): world positions through the
// world-view-projection, the patch's texture coordinate tiled by
// water_move.xy and scrolled by its speed, and the point's view position
// for the forward shading.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;

out vec2 texcoord;
out vec3 in_view;

void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = p * m_WVP;
    texcoord = uv * water_move.xy + vec2(timers.x * water_move.z * 0.01);
    in_view = vec4(p * m_W, 1.0) * m_V;
}
