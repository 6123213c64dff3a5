// The sun's light into the accumulation: the geometry buffer's normal
// against the sun's view-space direction, shaded by the cloud shadows.
uniform sampler2D t_normal;
uniform sampler2D t_clouds;

in vec2 texcoord;
out vec4 colour;

void main()
{
    vec3 normal = normalize(texture(t_normal, texcoord).xyz + vec3(1e-5));
    float lit = max(dot(normal, sun_direction.xyz), 0.0);
    float cloud = texture(t_clouds, texcoord).a;
    colour = vec4(sun_color.rgb * lit * (1.0 - 0.5 * cloud), 0.0);
}
