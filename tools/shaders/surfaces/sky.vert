// The sky box (vertex declaration P4T4: a position and the direction the
// sky cube is looked up by) or the cloud dome (XYZ: a unit vector), both
// moved to the camera by the world matrix.
layout(location = 0) in vec4 position;
#if !CLOUDS
layout(location = 1) in vec4 direction;
#endif

out vec3 lookup;

void main()
{
    gl_Position = vec4(position.xyz, 1.0) * m_WVP;
#if CLOUDS
    lookup = position.xyz;
#else
    lookup = direction.xyz;
#endif
}
