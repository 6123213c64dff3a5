// The particle effects' sprites ("particles", "particles_add"): vertex
// declaration 16, the corner number (0 to 3) per vertex and the particle's
// 64-byte record per instance, in world space (the world matrix is the
// identity). The record holds the state after the last tick and what it
// was before it; particles_R.w blends the two by how far the real time has
// come into the tick. The sprite faces the camera (align type 0), stands
// along its motion (1), along its motion turned to the camera (2), or
// faces the still direction (3 and above); it turns by its angle, takes its
// frame of the sheet, stretches along its motion, and takes its colour
// times "color_scale".
layout(location = 0) in uint corner;
layout(location = 1) in vec4 pos_size_x;
layout(location = 2) in vec4 vel_size_y;
// The sizes at the tick's start (over particles_T.w), the frame and the
// frame before the tick (over 4 x frame_count).
layout(location = 3) in vec4 sizes_frames;
// The angle (over 2 pi) and the tick's turn: (4 pi - turn) / 8 pi.
layout(location = 4) in vec2 angles;
// The sheet frame of the particle's first frame (low byte).
layout(location = 5) in uvec2 frame_state;
// The tick's move reversed, per axis (value + 16) / 32; the age.
layout(location = 6) in vec4 motion_age;
layout(location = 7) in vec4 colour_now;
layout(location = 8) in vec4 colour_before;

out vec2 texcoord;
out vec4 tint;

const float two_pi = 6.2831853;

// The particle's frame of the sheet: the cell's corner and size.
vec4 sheet_cell(float blend)
{
    float frames = max(particles_params.w, 1.0);
    float position = mix(sizes_frames.w, sizes_frames.z, blend) * 4.0 * frames;
    float index = float(frame_state.x & 255u) + floor(mod(position, frames));
    float columns = max(particles_params.z, 1.0);
    vec2 cell = vec2(mod(index, columns), floor(index / columns));
    vec2 size = abs(particles_params.xy);
    return vec4(cell * size, size);
}

// The sprite's two half axes in world space, before its turn.
void sprite_axes(vec3 velocity, out vec3 right, out vec3 up)
{
    float align = particles_flags.x;
    vec3 camera_right = particles_R.xyz, camera_up = particles_T.xyz, camera_back = particles_U.xyz;
    float speed = length(velocity);
    if (align < 0.5 || (align < 2.5 && speed < 1e-5)) {
        right = camera_right;
        up = camera_up;
    } else if (align < 1.5) {
        up = velocity / speed;
        right = normalize(cross(up, camera_back) + vec3(1e-6, 0.0, 0.0));
    } else if (align < 2.5) {
        up = velocity / speed;
        right = normalize(cross(up, camera_back) + vec3(1e-6, 0.0, 0.0));
        up = normalize(cross(camera_back, right));
    } else {
        vec3 facing = normalize(particles_angle.xyz + vec3(0.0, 0.0, 1e-6));
        right = normalize(cross(abs(facing.y) > 0.99 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0), facing));
        up = cross(facing, right);
    }
}

void main()
{
    float blend = clamp(particles_R.w, 0.0, 1.0);
    vec3 before = pos_size_x.xyz + (motion_age.xyz * 65535.0 / 65534.0 * 32.0 - 16.0);
    vec3 centre = mix(before, pos_size_x.xyz, blend);
    vec2 size_before = sizes_frames.xy * particles_T.w;
    vec2 size = mix(size_before, vec2(pos_size_x.w, vel_size_y.w), blend);
    vec3 velocity = vel_size_y.xyz;
    if (particles_flags.w > 0.5)
        size.y *= max(1.0, 1.0 + length(velocity) * particles_vel_scale.x);

    float turn = 4.0 * 3.14159265 - angles.y * 65535.0 / 65534.0 * 8.0 * 3.14159265;
    float angle = angles.x * two_pi - turn * (1.0 - blend);
    vec3 right, up;
    sprite_axes(velocity, right, up);
    vec3 turned_right = cos(angle) * right + sin(angle) * up;
    vec3 turned_up = cos(angle) * up - sin(angle) * right;

    vec2 offset = vec2(float(corner & 1u), float(corner >> 1u)) * 2.0 - 1.0;
    vec3 world = centre + turned_right * (offset.x * size.x * 0.5) + turned_up * (offset.y * size.y * 0.5);
    gl_Position = vec4(world, 1.0) * m_WVP;

    vec2 uv = offset * vec2(0.5, -0.5) + 0.5;
    if (particles_params.x < 0.0)
        uv.x = 1.0 - uv.x;
    if (particles_params.y < 0.0)
        uv.y = 1.0 - uv.y;
    if (particles_flags.z > 0.5) {
        vec4 cell = sheet_cell(blend);
        uv = cell.xy + uv * cell.zw;
    }
    texcoord = uv;
    tint = mix(colour_before, colour_now, blend) * vec4(vec3(particles_flags.y), 1.0);
}
