// The deferred models (the "deffer" family): positions of the static and
// level vertex formats. INSTANCED reads the instance record of vertex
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
#ifndef LMBLUR
#define LMBLUR 0
#endif

#if SKIN
layout(location = 0) in ivec4 skin_position;
layout(location = 4) in uvec4 skin_bones;
layout(location = 5) in vec4 skin_weights;
#if INSTANCED
layout(location = 7) in vec4 instance_row0;
layout(location = 8) in vec4 instance_row1;
layout(location = 9) in vec4 instance_row2;
layout(location = 10) in vec4 instance_sample;
#endif
#else
layout(location = 0) in vec3 position;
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
#if INSTANCED
    vec3 in_view = p * mat3x4(instance_row0, instance_row1, instance_row2);
    gl_Position = vec4(in_view, 1.0) * m_P;
    sample_of_object = instance_sample;
    world_point = in_view;
#else
    gl_Position = p * m_WVP;
    sample_of_object = entity_instance;
    world_point = p * m_W;
    gl_ClipDistance[0] = dot(vec4(vec4(p * m_W, 1.0) * m_V, 1.0), clipplanes[0]);
#endif
#if LMBLUR
    clip_now = gl_Position;
    clip_before = vec4(model_position_before() * prev_xform, 1.0) * mblur_previous;
#endif
}
