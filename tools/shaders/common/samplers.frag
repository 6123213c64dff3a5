// Four samplers under the names texture slots map to: "t_base" finds
// s_base, "t_detail" s_detail_local.
uniform sampler2D s_base;
uniform sampler2D s_detail_local;
uniform sampler2D t_zbuffer;
uniform samplerCube t_env;

in vec2 texcoord;
out vec4 colour;

void main()
{
    colour = texture(s_base, texcoord) + texture(s_detail_local, texcoord) + texture(t_zbuffer, texcoord) +
             texture(t_env, vec3(texcoord, 1.0));
}
