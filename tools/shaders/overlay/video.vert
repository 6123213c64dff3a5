// The video's full-screen triangle (vertex declaration XYZ). Its z carries
// the frame's random seed in its integer part and the screen's aspect factor
// (screen aspect over 16:9, below 1) in its fraction; both are passed on,
// and the triangle itself is drawn at depth 0, inside the clip volume.
layout(location = 0) in vec3 position;

out vec2 texcoord;
flat out float seed;
flat out float aspect_factor;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0);
    texcoord = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    seed = floor(position.z);
    aspect_factor = position.z - seed;
}
