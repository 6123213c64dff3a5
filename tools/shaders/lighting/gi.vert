// The radiance-hint volumes' passes: one quad (vertex declaration XYZ)
// drawn once per depth slice of the layered targets; the instance number
// is the slice it lands in.
layout(location = 0) in vec3 position;

flat out int slice;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0);
    gl_Layer = gl_InstanceID;
    slice = gl_InstanceID;
}
