// The wall marks: the atlas cell's texel over the surface's colour, faded
// with the mark's remaining life (alpha blended into the colour target).
uniform sampler2D t_base;

#if DYNAMIC
in vec3 decal_position;
in vec4 atlas_cell;
#else
in vec2 texcoord;
#endif
in float life;
layout(location = 0) out vec4 colour;
// The normal target, bound beside the colour for the dynamic marks: a
// clear value, which the alpha blend leaves as the surface's normal.
layout(location = 1) out vec4 kept_normal;

void main()
{
#if DYNAMIC
    if (any(greaterThan(abs(decal_position.xy), vec2(1.0))))
        discard;
    vec2 texcoord = atlas_cell.zw + (decal_position.xy * 0.5 + 0.5) * atlas_cell.xy;
#endif
    vec4 texel = texture(t_base, texcoord);
    colour = vec4(texel.rgb, texel.a * clamp(life, 0.0, 1.0));
    kept_normal = vec4(0.0);
}
