// The wall marks ("effects\wallmark"). DYNAMIC 0 ("wstatic"): the static
// marks' quads in the level vertex format (declaration 3), world positions
// (the world matrix is the identity), the normal packed in the colour's
// bytes with the mark's remaining life as alpha, texture coordinates in
// units of 1/32767. DYNAMIC 1 ("wdynamic"): the dynamic marks' camera-facing
// quads (declaration XFT8), world positions and, per vertex, the decal
// matrix from view space into the mark's frame (four columns), the view-space
// direction scaled by -life, the atlas cell (size, origin) and the extra
// vector.
#if DYNAMIC
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 decal0;
layout(location = 2) in vec4 decal1;
layout(location = 3) in vec4 decal2;
layout(location = 5) in vec4 view_direction;
layout(location = 6) in vec4 cell;

out vec3 decal_position;
out vec4 atlas_cell;
out float life;
#else
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 packed_normal;
layout(location = 4) in ivec4 packed_uv;

out vec2 texcoord;
out float life;
#endif

void main()
{
#if DYNAMIC
    gl_Position = vec4(position.xyz, 1.0) * m_VP;
    // The quad's own point in view space, through the decal matrix: no
    // depth is read, so the decal is cut from the quad's plane.
    vec4 in_view = vec4(vec4(position.xyz, 1.0) * m_V, 1.0);
    decal_position = vec3(dot(in_view, decal0), dot(in_view, decal1), dot(in_view, decal2));
    atlas_cell = cell;
    // The direction was scaled by -life / lifetime.
    life = length(view_direction.xyz);
#else
    gl_Position = vec4(position, 1.0) * m_VP;
    texcoord = vec2(packed_uv.xy) / 32767.0;
    life = packed_normal.a;
#endif
}
