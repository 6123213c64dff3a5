// One cell of a radiance-hint volume: the sunlight that the reflective
// shadow map (cascade 1's flux, normals and depth) bounces toward the
// cell's centre, as two bands of spherical harmonics per colour, one
// target each. gi_bbox[0] and gi_bbox[1] are the volume's corners, m_P the
// cascade's matrix and m_iP its inverse. The cascade lies in the atlas
// square at (1024, 0) of 2048, drawn upside down; its depth is stored as
// window depth (0.5 z + 0.5). Each sample is a small light facing along
// its normal; the samples cover a disc of `reach` metres around the cell's
// projection. VARIATION (0 to 3) turns the pattern, so the four volumes of
// the ring read different texels and their merge sees four times as many.
uniform sampler2D t_rsm_normals;
uniform sampler2D t_rsm_depth;
uniform sampler2D t_rsm_flux;

flat in int slice;
layout(location = 0) out vec4 sh_r;
layout(location = 1) out vec4 sh_g;
layout(location = 2) out vec4 sh_b;

const vec3 volume_dims = vec3(32.0, 16.0, 32.0);
const int samples = 16;
const float reach = 6.0;

vec2 atlas_of(vec2 clip)
{
    return vec2(0.75 + 0.25 * clip.x, 0.25 - 0.25 * clip.y);
}

// Bands 0 and 1 for light arriving from direction d.
vec4 sh_basis(vec3 d)
{
    return vec4(0.282095, 0.488603 * d.y, 0.488603 * d.z, 0.488603 * d.x);
}

void main()
{
    vec3 uvw = vec3(gl_FragCoord.xy / volume_dims.xy, (float(slice) + 0.5) / volume_dims.z);
    vec3 centre = mix(gi_bbox[0].xyz, gi_bbox[1].xyz, uvw);
    vec4 projected = vec4(centre, 1.0) * m_P;
    vec2 clip = projected.xy / projected.w;
    float radius = reach * length(m_P[0].xyz);
    float turn = float(VARIATION) * 0.392699;
    vec4 r = vec4(0.0), g = vec4(0.0), b = vec4(0.0);
    for (int i = 0; i < samples; ++i) {
        float angle = turn + float(i) * 2.399963;
        vec2 at = clip + radius * sqrt((float(i) + 0.5) / float(samples)) * vec2(cos(angle), sin(angle));
        if (any(greaterThan(abs(at), vec2(1.0))))
            continue;
        vec2 uv = atlas_of(at);
        float depth = texture(t_rsm_depth, uv).r;
        if (depth >= 1.0)
            continue;
        vec4 unprojected = vec4(at, 2.0 * depth - 1.0, 1.0) * m_iP;
        vec3 to_cell = centre - unprojected.xyz / unprojected.w;
        float distance2 = max(dot(to_cell, to_cell), 0.25);
        vec3 direction = to_cell * inversesqrt(distance2);
        float weight = max(dot(texture(t_rsm_normals, uv).xyz, direction), 0.0) / distance2;
        vec3 flux = texture(t_rsm_flux, uv).rgb * weight;
        vec4 basis = sh_basis(-direction);
        r += flux.r * basis;
        g += flux.g * basis;
        b += flux.b * basis;
    }
    // Each sample stands for its share of the disc's area.
    float area = 3.141593 * reach * reach / float(samples);
    sh_r = r * area;
    sh_g = g * area;
    sh_b = b * area;
}
