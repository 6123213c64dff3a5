#pragma once
// The free-fly and fly-path cameras: tracks the camera manager plays like
// any other (exclusive: they own the view while they play).
//
// cflycam flies where the keyboard, mouse and pad steer it, to inspect a
// level; Return (or the pad's start) places the controlled entity where
// the camera is, Space records the camera into the fly-path file, Escape
// ends. The fly-path file ("<name>.fly": 64-byte records, one 4x4 float
// matrix each, rows right, up, forward, position) is emptied when the
// camera is made and receives the camera then and at every Space.
//
// cflycam_player plays a fly path as a Catmull-Rom spline through its
// matrices, `passes` times (0: 2^32 passes), and logs the frame rate it
// measured: "[fly] FPS: average[...], min[...], max[...], middle[...]".
// A file that is missing, empty, not a multiple of 64 bytes long or of
// more than 65,535 records gives "Invalid data: <name>" and ends the
// player at once.
//
// Both capture the input while they play. Main thread (the input manager
// calls them; the camera manager's frame steps them).

#include <vector>

#include "core/fs/os_file.h"
#include "core/math/matrix.h"
#include "game/camera/camera_track_data.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/input/receiver.h"

// The fly-path file of a name: its last extension replaced by ".fly".
std::string fly_path_file(const char* name);

// What both fly cameras share: a header record holding the name and flags
// the manager reads, the camera matrix as their transform, no saved state,
// and the input captured while they play.
class cfly_track : public icamera_track, public uinput::receiver {
public:
    cfly_track(const cfly_track&) = delete;
    cfly_track& operator=(const cfly_track&) = delete;

    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) const override {}
    float current_time() const override { return 0; }
    float progress() const override { return 0; }
    void get_xform(_matrix& m) override { m = m_camera; }
    bool has_cam_moving() override { return true; }
    // Capture and release the input.
    void start(float fade, float position) override;
    void stop(float fade) override;
    void r_on_key_release(int, int, int, int) override {}

    virtual bool played() const { return true; }
    const _matrix& camera() const { return m_camera; }

protected:
    explicit cfly_track(u16 flags);

    camera_track_data m_header;
    _matrix m_camera;
};

class cflycam final : public cfly_track {
public:
    static constexpr float default_move_speed = 10;
    static constexpr float slow_move_speed = 2;
    static constexpr float default_rotation_speed = 0.2f;
    static constexpr float slow_rotation_speed = 0.04f;

    explicit cflycam(const char* name);

    bool update(float dt) override;
    // Releases the input and closes the fly-path file.
    void stop(float fade) override;

    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_hold(int action, int key, int shift_state) override;
    void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) override;
    void r_on_pad(float a0, float a1, float a2, float a3, float a4, float a5) override;

    // Writes the camera (64 bytes) to the fly-path file when it is open.
    void record_key();

    float move_speed() const { return m_move_speed; }
    u32 guard_time() const { return m_guard_time; }

private:
    float m_pitch = 0, m_yaw = 0, m_roll = 0;
    _vec3<float> m_local = {0, 0, 0}, m_rotation = {0, 0, 0}, m_plane = {0, 0, 0};
    gtl::intrusive_ptr<vfs::iwriter> m_writer;
    float m_move_speed = default_move_speed;
    float m_slow_move_speed = slow_move_speed;
    float m_rotation_speed = default_rotation_speed;
    float m_slow_rotation_speed = slow_rotation_speed;
    u32 m_guard_time;
};

class cflycam_player final : public cfly_track {
public:
    // The frame-rate statistics of a pass.
    struct stat {
        bool started = false;
        u64 last = 0;
        u64 first = 0;
        u32 first_frame = 0;
        std::vector<float> samples;
        float path_time = 0;

        void start();
        void stop();
        void sample();
    };

    cflycam_player(const char* name, float rate, unsigned passes);
    ~cflycam_player() override;

    bool update(float dt) override;
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

    u32 key_count() const { return m_key_count; }
    u32 passes() const { return m_passes; }

private:
    u_vector16<_matrix> m_keys;
    float m_seconds_per_key;
    u32 m_passes = 0;
    u32 m_key_count = 0;
    stat m_stat;
};
