// An interface item's skinned model (vertex declaration 1, as the "deffer"
// family's SKIN reads it): positions are integers in units of 12/32768
// metres. The silhouette is drawn in the model's rest pose: the bones are
// not read (a rigid part's one bone is folded into the transform).
layout(location = 0) in ivec4 skin_position;

void main()
{
    vec4 p = vec4(vec3(skin_position.xyz) * (12.0 / 32768.0), 1.0);
    gl_Position = p * m_WVP;
}
