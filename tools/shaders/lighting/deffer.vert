// The deferred models (the "deffer" family): the vertex formats' positions,
// normals, tangents, binormals and texture coordinates. The three
// directions are bytes of 0..255 for -1..1 in the order z, y, x (the
// packed colour order: x in bits 16-23 of the little-endian word), the
// fourth byte unused. The surface's frame goes out in view space for the
// geometry buffer (the depth and shadow phases, whose view is the
// light's, do not read it).
//
// Texture coordinates: two floats in the static format (declaration 2 and
// the instanced 7); LEVEL reads the level format's four integers (3 and
// 4: u and v in units of 1/2048, then the light map's pair); SKIN the
// skinned format's two integers of 1/2048; SOFT the soft bodies' world
// vertices (declaration 17: a float normal at location 2, two integers of
// 1/2048 at location 3).
//
// INSTANCED reads the instance record of vertex
// declaration 7 at locations 5 to 8: rows 0 to 2 the part's transform,
// already followed by the view in the main phases (world space in the
// depth and shadow phases, which the renderer draws without instancing);
// row 3 its ambient sample.
//
// SKIN reads the skinned vertex format (declaration 1; instanced 5 and 6,
// whose records sit at locations 7 to 10): positions are integers in units
// of 12/32768 metres. SKIN 1 ("imodel") is a rigid part whose one bone the
// renderer folded into the transform (or the instance rows). SKIN 2
// ("xmodel") blends up to four bones of the palette sbones_array: the
// vertex stores three times the skin bone, the row of its 3x4 transform;
// the influences come in the byte order 2, 1, 0, 3 by decreasing weight and
// a zero weight ends them. Instanced, each instance's palette follows the
// one before by sbones_istep rows.
//
// LMBLUR ("lmblur", never instanced) also places the vertex where it stood
// in the previous frame, for the per-object motion blur: through the
// previous palette sbones_array_prev (SKIN 2), then the previous object
// transform prev_xform (for SKIN 1 the renderer folded the bone's previous
// transform into it), then the previous camera's mblur_previous.
#ifndef LEVEL
#define LEVEL 0
#endif
#ifndef SOFT
#define SOFT 0
#endif
#ifndef LMBLUR
#define LMBLUR 0
#endif

#if SKIN
layout(location = 0) in ivec4 skin_position;
layout(location = 1) in vec4 packed_normal;
layout(location = 2) in vec4 packed_tangent;
layout(location = 3) in vec4 packed_binormal;
layout(location = 4) in uvec4 skin_bones;
layout(location = 5) in vec4 skin_weights;
layout(location = 6) in ivec2 skin_texcoord;
#if INSTANCED
layout(location = 7) in vec4 instance_row0;
layout(location = 8) in vec4 instance_row1;
layout(location = 9) in vec4 instance_row2;
layout(location = 10) in vec4 instance_sample;
#endif
#elif SOFT
layout(location = 0) in vec3 position;
layout(location = 2) in vec3 soft_normal;
layout(location = 3) in ivec2 soft_texcoord;
#else
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 packed_normal;
layout(location = 2) in vec4 packed_tangent;
layout(location = 3) in vec4 packed_binormal;
#if LEVEL
layout(location = 4) in ivec4 level_texcoord;
#else
layout(location = 4) in vec2 static_texcoord;
#endif
#if INSTANCED
layout(location = 5) in vec4 instance_row0;
layout(location = 6) in vec4 instance_row1;
layout(location = 7) in vec4 instance_row2;
layout(location = 8) in vec4 instance_sample;
#endif
#endif

out vec4 sample_of_object;
// World space outside instancing (the reflective shadow map's normals).
out vec3 world_point;
// The surface's frame in view space (the geometry buffer's normals and
// the bump texture's tangent space).
out vec3 view_normal;
out vec3 view_tangent;
out vec3 view_binormal;
out vec2 texcoord;
#if LMBLUR
out vec4 clip_now;
out vec4 clip_before;
#endif
// The water's reflection clips at the water plane (enabled only then).
out float gl_ClipDistance[1];

#if SKIN == 2
vec3 bone_point(vec4 p, uint row)
{
    return p * mat3x4(sbones_array[row], sbones_array[row + 1u], sbones_array[row + 2u]);
}

vec4 skinned(vec4 p)
{
    uint first = 0u;
#if INSTANCED
    first = uint(gl_InstanceID * floatBitsToInt(sbones_istep.x));
#endif
    const int order[4] = int[4](2, 1, 0, 3);
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        float weight = skin_weights[order[k]];
        if (weight == 0.0)
            break;
        sum += weight * bone_point(p, first + skin_bones[order[k]]);
    }
    return vec4(sum, 1.0);
}

#if LMBLUR
vec4 skinned_before(vec4 p)
{
    const int order[4] = int[4](2, 1, 0, 3);
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        float weight = skin_weights[order[k]];
        if (weight == 0.0)
            break;
        uint row = skin_bones[order[k]];
        sum += weight * (p * mat3x4(sbones_array_prev[row], sbones_array_prev[row + 1u], sbones_array_prev[row + 2u]));
    }
    return vec4(sum, 1.0);
}
#endif
#endif

vec4 unskinned_position()
{
#if SKIN
    return vec4(vec3(skin_position.xyz) * (12.0 / 32768.0), 1.0);
#else
    return vec4(position, 1.0);
#endif
}

vec3 unpacked(vec4 bytes) { return bytes.zyx * 2.0 - 1.0; }

// The model-space frame: normal, tangent, binormal.
mat3 model_frame()
{
#if SOFT
    vec3 n = normalize(soft_normal + vec3(1e-6));
    vec3 t = normalize(cross(abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), n));
    return mat3(n, t, cross(n, t));
#else
    return mat3(unpacked(packed_normal), unpacked(packed_tangent), unpacked(packed_binormal));
#endif
}

vec2 model_texcoord()
{
#if SKIN
    return vec2(skin_texcoord) / 2048.0;
#elif SOFT
    return vec2(soft_texcoord) / 2048.0;
#elif LEVEL
    return vec2(level_texcoord.xy) / 2048.0;
#else
    return static_texcoord;
#endif
}

#if SKIN == 2
// The blended palette's rotation of a direction (its translation left out).
vec3 skinned_direction(vec3 d)
{
    uint first = 0u;
#if INSTANCED
    first = uint(gl_InstanceID * floatBitsToInt(sbones_istep.x));
#endif
    const int order[4] = int[4](2, 1, 0, 3);
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 4; ++k) {
        float weight = skin_weights[order[k]];
        if (weight == 0.0)
            break;
        sum += weight * bone_point(vec4(d, 0.0), first + skin_bones[order[k]]);
    }
    return sum;
}
#endif

mat3 posed_frame()
{
    mat3 frame = model_frame();
#if SKIN == 2
    return mat3(skinned_direction(frame[0]), skinned_direction(frame[1]), skinned_direction(frame[2]));
#else
    return frame;
#endif
}

vec4 model_position()
{
#if SKIN == 2
    return skinned(unskinned_position());
#else
    return unskinned_position();
#endif
}

#if LMBLUR
vec4 model_position_before()
{
#if SKIN == 2
    return skinned_before(unskinned_position());
#else
    return unskinned_position();
#endif
}
#endif

void main()
{
    vec4 p = model_position();
    mat3 frame = posed_frame();
    texcoord = model_texcoord();
#if INSTANCED
    mat3x4 to_view = mat3x4(instance_row0, instance_row1, instance_row2);
    vec3 in_view = p * to_view;
    gl_Position = vec4(in_view, 1.0) * m_P;
    sample_of_object = instance_sample;
    world_point = in_view;
    view_normal = vec4(frame[0], 0.0) * to_view;
    view_tangent = vec4(frame[1], 0.0) * to_view;
    view_binormal = vec4(frame[2], 0.0) * to_view;
#else
    gl_Position = p * m_WVP;
    sample_of_object = entity_instance;
    world_point = p * m_W;
    gl_ClipDistance[0] = dot(vec4(vec4(p * m_W, 1.0) * m_V, 1.0), clipplanes[0]);
    view_normal = vec4(frame[0], 0.0) * m_WV;
    view_tangent = vec4(frame[1], 0.0) * m_WV;
    view_binormal = vec4(frame[2], 0.0) * m_WV;
#endif
#if LMBLUR
    clip_now = gl_Position;
    clip_before = vec4(model_position_before() * prev_xform, 1.0) * mblur_previous;
#endif
}
