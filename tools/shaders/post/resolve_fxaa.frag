// Edge smoothing of the final image, the post-process's "$ssao": where the
// luminance of the four neighbours varies, the pixel is blended with them;
// flat areas pass unchanged.
uniform sampler2D t_ssao;

in vec2 texcoord;
out vec4 colour;

float luma(vec4 c) { return dot(c.rgb, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 px = rtdim.xy;
    vec4 centre = texture(t_ssao, texcoord);
    vec4 n = texture(t_ssao, texcoord + vec2(0.0, px.y));
    vec4 s = texture(t_ssao, texcoord - vec2(0.0, px.y));
    vec4 e = texture(t_ssao, texcoord + vec2(px.x, 0.0));
    vec4 w = texture(t_ssao, texcoord - vec2(px.x, 0.0));
    float low = min(min(luma(n), luma(s)), min(luma(e), luma(w)));
    float high = max(max(luma(n), luma(s)), max(luma(e), luma(w)));
    colour = high - low < 0.0625 ? centre : (centre * 4.0 + n + s + e + w) / 8.0;
}
