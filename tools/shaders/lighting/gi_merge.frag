// The merged radiance-hint volume: the newest ring volume (t_shr, t_shg,
// t_shb) averaged with the three older ones (suffix 2 the newest but one,
// 0 the oldest), each read where the box has moved since (gi_bbox[0],
// [1], [2] for suffixes 2, 1, 0, in texture units). An older volume that
// does not cover the cell, or was never built (its offset lies outside),
// is left out.
uniform sampler3D t_shr;
uniform sampler3D t_shg;
uniform sampler3D t_shb;
uniform sampler3D t_shr0;
uniform sampler3D t_shg0;
uniform sampler3D t_shb0;
uniform sampler3D t_shr1;
uniform sampler3D t_shg1;
uniform sampler3D t_shb1;
uniform sampler3D t_shr2;
uniform sampler3D t_shg2;
uniform sampler3D t_shb2;

flat in int slice;
layout(location = 0) out vec4 sh_r;
layout(location = 1) out vec4 sh_g;
layout(location = 2) out vec4 sh_b;

const vec3 volume_dims = vec3(32.0, 16.0, 32.0);

bool covers(vec3 at)
{
    return all(greaterThanEqual(at, vec3(0.0))) && all(lessThanEqual(at, vec3(1.0)));
}

void main()
{
    vec3 uvw = vec3(gl_FragCoord.xy / volume_dims.xy, (float(slice) + 0.5) / volume_dims.z);
    vec4 r = texture(t_shr, uvw), g = texture(t_shg, uvw), b = texture(t_shb, uvw);
    float count = 1.0;
    vec3 at = uvw + gi_bbox[2].xyz;
    if (covers(at)) {
        r += texture(t_shr0, at);
        g += texture(t_shg0, at);
        b += texture(t_shb0, at);
        count += 1.0;
    }
    at = uvw + gi_bbox[1].xyz;
    if (covers(at)) {
        r += texture(t_shr1, at);
        g += texture(t_shg1, at);
        b += texture(t_shb1, at);
        count += 1.0;
    }
    at = uvw + gi_bbox[0].xyz;
    if (covers(at)) {
        r += texture(t_shr2, at);
        g += texture(t_shg2, at);
        b += texture(t_shb2, at);
        count += 1.0;
    }
    sh_r = r / count;
    sh_g = g / count;
    sh_b = b / count;
}
