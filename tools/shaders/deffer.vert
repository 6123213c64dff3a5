// The deferred models (the "deffer" family): positions of the static and
// level vertex formats. INSTANCED reads the instance record of vertex
// declaration 7 at locations 5 to 8: rows 0 to 2 the part's transform,
// already followed by the view in the main phases (world space in the
// depth and shadow phases, which the renderer draws without instancing);
// row 3 its ambient sample.
layout(location = 0) in vec3 position;
#if INSTANCED
layout(location = 5) in vec4 instance_row0;
layout(location = 6) in vec4 instance_row1;
layout(location = 7) in vec4 instance_row2;
layout(location = 8) in vec4 instance_sample;
#endif

out vec4 sample_of_object;

void main()
{
    vec4 p = vec4(position, 1.0);
#if INSTANCED
    vec3 in_view = p * mat3x4(instance_row0, instance_row1, instance_row2);
    gl_Position = vec4(in_view, 1.0) * m_P;
    sample_of_object = instance_sample;
#else
    gl_Position = p * m_WVP;
    sample_of_object = entity_instance;
#endif
}
