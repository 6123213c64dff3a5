// The depth buffer as floats: unpacked to z / w (UNPACK, HUD_DEPTH_RANGE the
// window depths the HUD draws in) or reduced four times on
// each side (REDUCE), each block keeping its farthest depth, so that a
// visibility test against the small map never hides what the full one
// shows.
#if UNPACK
uniform sampler2D t_zbuffer;
#else
uniform sampler2D SOURCE;
#endif

out vec4 colour;

void main()
{
#if UNPACK
    // The window depth (0.5 to 1 in front of the camera, the default depth
    // range) back to the projection's z / w, 0 at the near plane. The HUD's
    // models lie in the depth range 0 to HUD_DEPTH_RANGE, below every world
    // depth: widened to the whole range first, or the lighting would place
    // them behind the near plane, facing away from every light before them.
    // (Their projection has the camera's near and far planes, so the z / w
    // is the one the camera's projection gives at the same distance.)
    float window = texelFetch(t_zbuffer, ivec2(gl_FragCoord.xy), 0).r;
    if (window <= HUD_DEPTH_RANGE)
        window /= HUD_DEPTH_RANGE;
    colour = vec4(2.0 * window - 1.0);
#else
    ivec2 base = ivec2(gl_FragCoord.xy) * 4;
    ivec2 last = textureSize(SOURCE, 0) - 1;
    float farthest = 0.0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            farthest = max(farthest, texelFetch(SOURCE, min(base + ivec2(x, y), last), 0).r);
    colour = vec4(farthest);
#endif
}
