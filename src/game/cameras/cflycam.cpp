/*
 * Steers one camera by hand and moves the other along recorded matrices. In cflycam the hold,
 * mouse and pad callbacks add to m_local, m_rotation and m_plane; update turns these sums into
 * angles and a position and then zeroes them, so input arriving between two updates is applied
 * once. cflycam_player reads its file in the constructor, and its update blends four neighbouring
 * keys per frame. Both set bit_finished in m_word to end and leave it to stop to release the
 * input.
 */
#include "game/cameras/cflycam.h"

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "objects/base/uobject.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Key codes of the input manager's table.
enum key : int {
    k_escape = 1,
    k_q = 16,
    k_w = 17,
    k_return = 28,
    k_a = 30,
    k_s = 31,
    k_d = 32,
    k_lshift = 42,
    k_z = 44,
    k_space = 57,
    k_subtract = 74,
    k_add = 78,
    k_divide = 181,
    k_pause = 197,
    x_start = 261,
    x_left_shoulder = 265,
    x_right_shoulder = 266,
};

constexpr u32 record_size = 64;
constexpr u32 most_records = 0xFFFF;
constexpr float half_pi = 1.5707964f;
constexpr u32 guard_ms = 1000;
// The headers' flags word: no relative bit, so the fly cameras are
// exclusive and own the view.
constexpr u16 fly_header_flags = 0x4000;

// The inverse of a rigid view matrix: the camera's rows.
_matrix camera_of_view(const _matrix& v)
{
    // The axes of a rigid matrix invert by transposing, and the position is the negated
    // translation projected on each axis: with unrotated axes and a translation of (1, 2, 3) the
    // camera is at (-1, -2, -3). A view matrix with scale would not be inverted by this.
    _matrix m;
    m.i = {v.i.x, v.j.x, v.k.x, 0};
    m.j = {v.i.y, v.j.y, v.k.y, 0};
    m.k = {v.i.z, v.j.z, v.k.z, 0};
    const _vector& t = v.c;
    m.c = {-(t.x * m.i.x + t.y * m.i.y + t.z * m.i.z), -(t.x * m.j.x + t.y * m.j.y + t.z * m.j.z),
           -(t.x * m.k.x + t.y * m.k.y + t.z * m.k.z), 1};
    return m;
}

void toggle_pause() { engine.pause(!engine.timing().paused()); }

float frame_seconds() { return float(engine.timing().delta_ms()) / 1000.0f; }

} // namespace

// A dot counts as the start of an extension only after the last slash: "a.b/path" becomes
// "a.b/path.fly" and "path.old.txt" becomes "path.old.fly". A null name gives ".fly".
std::string fly_path_file(const char* name)
{
    std::string path = name ? name : "";
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    return path + ".fly";
}

cfly_track::cfly_track(u16 flags) : m_camera(m4f_identity)
{
    m_header.name = str_shared("no_name");
    m_header.flags = flags;
    m_data = &m_header;
    name = m_header.name;
}

void cfly_track::start(float, float)
{
    if (g_input)
        g_input->capture(this, 0);
}

void cfly_track::stop(float)
{
    if (g_input)
        g_input->release(this);
}

// ---- free flight ----------------------------------------------------------------

cflycam::cflycam(const char* name) : cfly_track(fly_header_flags)
{
    const std::string path = fly_path_file(name);
    _unlink(path.c_str());
    // The free-fly camera records into the file it empties (a Space writes
    // the camera as a key of the path).
    m_writer = vfs::wopen_os(path.c_str());
    if (m_writer && !m_writer->valid())
        m_writer = nullptr;
    m_camera = camera_of_view(engine.camera().view_matrix);
    // The angles are taken from the current view, so that the first update, which rebuilds the
    // axes from them, goes on from the same direction.
    _matrix::get_angles_xyz(m_pitch, m_yaw, m_roll, m_camera.i, m_camera.j, m_camera.k);
    record_key();
    // The sum is made in 64 bits and capped, because a wrapped u32 would be a small number and end
    // the wait at once. Made at 5000 ms, the camera ignores Return and the pad's start until 6000.
    const u64 guard = u64(engine.timing().engine_time()) + guard_ms;
    m_guard_time = guard > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(guard);
}

void cflycam::stop(float fade)
{
    cfly_track::stop(fade);
    if (m_writer)
        m_writer->close();
}

void cflycam::record_key()
{
    if (!m_writer)
        return;
    float row[16];
    std::memcpy(row, &m_camera, sizeof(row));
    m_writer->w(row, record_size);
}

bool cflycam::update(float)
{
    const float step = frame_seconds();
    const bool slow = g_input && g_input->get_async_key_state(k_lshift) != 0;
    const float m = slow ? m_slow_move_speed : m_move_speed;
    const float r = slow ? m_slow_rotation_speed : m_rotation_speed;
    const _vec3<float> local = {m_local.x * m * step, m_local.y * m * step, m_local.z * m * step};
    const _vec3<float> turn = {m_rotation.x * r * step, m_rotation.y * r * step, m_rotation.z * r * step};
    const _vec3<float> plane = {m_plane.x * m * step, m_plane.y * m * step, m_plane.z * m * step};
    m_pitch = std::clamp(m_pitch - turn.x, -half_pi, half_pi);
    m_yaw -= turn.y;
    m_roll -= turn.z;
    // set_angles_xyz_preserve_pos_scale keeps the position and scale it finds, so the matrix is
    // first reset to unit scale and the position is held aside.
    const _vector position = m_camera.c;
    m_camera = m4f_identity;
    m_camera.set_angles_xyz_preserve_pos_scale(m_pitch, m_yaw, m_roll);
    const _vector& right = m_camera.i;
    const _vector& up = m_camera.j;
    const _vector& forward = m_camera.k;
    // m_plane moves along the camera's axes laid flat, so a drag with the left button keeps its
    // height even when the camera is pitched; m_local follows the tilted axes.
    const _vector flat_right = object_math::unit_row({right.x, 0, right.z, 0});
    const _vector flat_forward = object_math::unit_row({forward.x, 0, forward.z, 0});
    m_camera.c = {position.x + local.x * right.x + local.y * up.x + local.z * forward.x + plane.x * flat_right.x +
                      plane.z * flat_forward.x,
                  position.y + local.x * right.y + local.y * up.y + local.z * forward.y + plane.y,
                  position.z + local.x * right.z + local.y * up.z + local.z * forward.z + plane.x * flat_right.z +
                      plane.z * flat_forward.z,
                  1};
    m_local = m_rotation = m_plane = {0, 0, 0};
    return true;
}

void cflycam::r_on_key_press(int, int key, int, int)
{
    switch (key) {
    case k_escape:
        m_word |= bit_finished;
        break;
    case k_return:
    case x_start: {
        uobject* control = g_level ? g_level->controlled_entity() : nullptr;
        if (engine.timing().engine_time() >= m_guard_time && control) {
            control->force_transform(m_camera, 0);
            m_word |= bit_finished;
        }
        break;
    }
    case k_space:
        record_key();
        break;
    case k_subtract:
        engine.timing().slowmo_debug_decrease();
        break;
    case k_add:
        engine.timing().slowmo_debug_increase();
        break;
    case k_divide:
        engine.timing().slowmo_debug(1.0f);
        break;
    case k_pause:
        toggle_pause();
        break;
    default:
        break;
    }
}

void cflycam::r_on_key_hold(int, int key, int)
{
    switch (key) {
    case k_w: m_local.z += 1; break;
    case k_s: m_local.z -= 1; break;
    case k_d: m_local.x += 1; break;
    case k_a: m_local.x -= 1; break;
    case k_q: m_local.y += 1; break;
    case k_z: m_local.y -= 1; break;
    default: break;
    }
}

void cflycam::r_on_mouse_move(float dx, float dy, int wheel, int buttons)
{
    if (std::fabs(dx) < 1e-7f && wheel == 0 && std::fabs(dy) < 1e-7f)
        return;
    // The two factors are reciprocal, so away from the limits a notch up and one down cancel out:
    // 10, 12.5, 10. The slow speed used with left shift is not changed.
    if (wheel != 0)
        m_move_speed = std::clamp(m_move_speed * (wheel > 0 ? 1.25f : 0.8f), 0.1f, 100.0f);
    const int held = buttons & (uinput::input_shift_mouse_left | uinput::input_shift_mouse_right |
                                uinput::input_shift_mouse_middle);
    const int both = uinput::input_shift_mouse_left | uinput::input_shift_mouse_right;
    // With both buttons or none the mouse turns the camera, left alone slides it level, right
    // alone lifts it. The middle button is in the mask so that holding it matches no case.
    if (held == both || held == 0) {
        m_rotation.x -= dy;
        m_rotation.y -= dx;
    } else if (held == uinput::input_shift_mouse_left) {
        m_plane.x += dx / 5;
        m_plane.z -= dy / 5;
    } else if (held == uinput::input_shift_mouse_right) {
        m_plane.y -= dy / 8;
    }
}

void cflycam::r_on_pad(float a0, float a1, float a2, float a3, float a4, float a5)
{
    // Squaring gives finer control near the centre, and the sign is put back: 0.5 becomes 0.25 and
    // -0.5 becomes -0.25.
    const auto s = [](float v) { return (v < 0 ? -1.0f : 1.0f) * v * v; };
    m_local.x += 2 * a0;
    m_local.z += 2 * a1;
    m_local.y += 2 * a5 - 2 * a4;
    m_rotation.y -= 10 * s(a2);
    m_rotation.x += 5 * s(a3);
    if (g_input && g_input->get_async_key_state(x_left_shoulder))
        m_rotation.y += 10;
    else if (g_input && g_input->get_async_key_state(x_right_shoulder))
        m_rotation.y -= 10;
}

// ---- fly-path playback ----------------------------------------------------------

void cflycam_player::stat::start()
{
    if (started)
        return;
    started = true;
    first_frame = engine.frame();
    first = last = SDL_GetPerformanceCounter();
    samples.clear();
    samples.reserve(1024);
}

void cflycam_player::stat::sample()
{
    const u64 now = SDL_GetPerformanceCounter();
    samples.push_back(float(double(now - last) / double(SDL_GetPerformanceFrequency())));
    last = now;
}

void cflycam_player::stat::stop()
{
    if (!started)
        return;
    started = false;
    const double seconds = double(SDL_GetPerformanceCounter() - first) / double(SDL_GetPerformanceFrequency());
    // This average is frames over elapsed time, while "middle" in the log is the mean of the
    // single rates: two frames of 0.01 and 0.03 s give an average of 50 but a middle of about
    // 66.7.
    const double average = seconds > 0 ? double(engine.frame() - first_frame) / seconds : 0;
    float least = FLT_MAX, most = -FLT_MAX;
    double sum = 0;
    u32 counted = 0;
    // Sample 0 is skipped: it is measured from start() and not from an earlier sample.
    for (size_t i = 1; i < samples.size(); ++i) {
        if (!(samples[i] > 0))
            continue;
        const float fps = 1.0f / samples[i];
        least = std::min(least, fps);
        most = std::max(most, fps);
        sum += fps;
        ++counted;
    }
    rlog("[fly] FPS: average[%f], min[%f], max[%f], middle[%f]", average, double(least), double(most),
         counted ? sum / counted : 0.0);
}

// The rate is in keys per second: 4 gives 0.25 s per key. At 0.001 or below, zero and negative
// included, a key lasts about 1000 s, so update never divides by zero.
cflycam_player::cflycam_player(const char* name, float rate, unsigned passes)
    : cfly_track(0), m_seconds_per_key(rate > 0.001f ? 1.0f / rate : 999.99994f), m_passes(passes)
{
    console()->execute("r_hud_weapon 0");
    const std::string path = fly_path_file(name);
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen_os(path.c_str());
    const u32 size = file ? u32(file->size()) : 0;
    const u32 records = size / record_size;
    // 130 bytes are refused because 2 are left over; 640 bytes give 10 keys. On refusal
    // m_key_count stays 0, which update takes as its sign to end.
    if (size == 0 || size % record_size != 0 || records > most_records || !m_keys.resize(records)) {
        rlog("Invalid data: %s", name ? name : "");
        m_word |= bit_finished;
        m_keys.release();
        return;
    }
    std::memcpy(m_keys.data(), file->pointer(), size_t(records) * record_size);
    m_camera = m_keys[0];
    m_key_count = records;
}

cflycam_player::~cflycam_player() { console()->execute("r_hud_weapon 1"); }

void cflycam_player::r_on_key_press(int, int key, int, int)
{
    if (key == k_pause) {
        toggle_pause();
    } else if (key == k_escape) {
        m_stat.stop();
        m_word |= bit_finished;
    }
}

bool cflycam_player::update(float)
{
    if (m_key_count == 0) {
        m_word |= bit_finished;
        return false;
    }
    m_stat.start();
    m_stat.sample();
    m_stat.path_time += frame_seconds();
    const float s = m_stat.path_time / m_seconds_per_key;
    // The cap keeps the conversion defined: a float beyond the range of u32 has no valid result.
    const u32 i = u32(std::min(s, 4.0e9f));
    const float u = s - float(i);
    if (i >= m_key_count) {
        // The count is tested as it was before being lowered. With 2 passes, the first end of the
        // path lowers it to 1 and restarts the path and its statistics; the second ends the track.
        const u32 was = m_passes--;
        if (was == 1) {
            m_stat.stop();
            m_word |= bit_finished;
            return false;
        }
        m_stat.path_time = 0;
        m_stat.stop();
        m_stat.start();
    }
    // The camera lies between keys i + 1 and i + 2, and the outer two shape the curve. The indices
    // wrap, so the path closes into a loop and fewer than four keys also work.
    const u32 n = m_key_count;
    const _matrix& p0 = m_keys[i % n];
    const _matrix& p1 = m_keys[(i + 1) % n];
    const _matrix& p2 = m_keys[(i + 2) % n];
    const _matrix& p3 = m_keys[(i + 3) % n];
    const float u2 = u * u, u3 = u2 * u;
    // The weights add up to 1: at u = 0 they are 0, 1, 0, 0, which is p1 itself, and at u = 0.5
    // they are -0.0625, 0.5625, 0.5625, -0.0625.
    const float w0 = (2 * u2 - u3 - u) / 2, w1 = (3 * u3 - 5 * u2 + 2) / 2, w2 = (4 * u2 - 3 * u3 + u) / 2,
                w3 = (u3 - u2) / 2;
    const _vector* r0 = &p0.i;
    const _vector* r1 = &p1.i;
    const _vector* r2 = &p2.i;
    const _vector* r3 = &p3.i;
    _vector rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = {w0 * r0[r].x + w1 * r1[r].x + w2 * r2[r].x + w3 * r3[r].x,
                   w0 * r0[r].y + w1 * r1[r].y + w2 * r2[r].y + w3 * r3[r].y,
                   w0 * r0[r].z + w1 * r1[r].z + w2 * r2[r].z + w3 * r3[r].z,
                   w0 * r0[r].w + w1 * r1[r].w + w2 * r2[r].w + w3 * r3[r].w};
    // Blended rows are no longer square to each other, so only forward and the position are taken
    // from them. Right and up are rebuilt from forward, which also drops any roll in the keys.
    const _vector f = object_math::unit_row({rows[2].x, rows[2].y, rows[2].z, 0});
    _vector right, up;
    // Looking straight up or down, x and z are near 0 and cannot give a level right axis; x and y
    // are used instead.
    if (std::fabs(std::fabs(f.y) - 1) < 1e-5f) {
        const float q = f.x * f.x + f.y * f.y;
        const float p = q > 0 ? 1 / std::sqrt(q) : 0;
        right = {-f.y * p, f.x * p, 0, 0};
        up = {-f.z * f.x * p, -f.y * f.z * p, q * p, 0};
    } else {
        const float q = f.x * f.x + f.z * f.z;
        const float p = q > 0 ? 1 / std::sqrt(q) : 0;
        right = {f.z * p, 0, -f.x * p, 0};
        up = {-f.x * f.y * p, q * p, -f.z * f.y * p, 0};
    }
    m_camera.i = right;
    m_camera.j = up;
    m_camera.k = f;
    m_camera.c = {rows[3].x, rows[3].y, rows[3].z, 1};
    return true;
}
