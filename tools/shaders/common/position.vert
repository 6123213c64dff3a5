// Positions only (vertex declaration XYZ, or XYZT with the coordinates
// unused): the world-view-projection transform, and the distances to the
// view-space clip planes (they count only while enabled).
layout(location = 0) in vec3 position;

out float gl_ClipDistance[6];

void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = p * m_WVP;
    vec4 view = vec4(vec4(p * m_W, 1.0) * m_V, 1.0);
    for (int i = 0; i < 6; ++i)
        gl_ClipDistance[i] = dot(view, clipplanes[i]);
}
