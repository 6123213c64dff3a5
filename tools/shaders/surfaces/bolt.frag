// A lightning bolt's colour: the stroke's colour, already times its alpha,
// in entity_instance.rgb, its phase (0 .. 1 over its life) in
// entity_instance.w. The bolt is added to the scene, brightest at the top
// and thinning towards its lower end as the stroke ages.
in vec2 along;
out vec4 colour;

void main()
{
    float reach = 1.0 - entity_instance.w * along.y;
    colour = vec4(entity_instance.rgb * clamp(reach, 0.0, 1.0), 1.0);
}
