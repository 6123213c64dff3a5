// A lightning bolt: the stroke's mesh (the static vertex format's position)
// through the stroke's world transform and the strokes' own projection.
layout(location = 0) in vec3 position;

out vec2 along;

void main()
{
    gl_Position = vec4(position, 1.0) * m_WVP;
    // The mesh runs one unit from its top at the origin down -y.
    along = vec2(0.0, -position.y);
}
