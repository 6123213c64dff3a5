#pragma once
// A list of particle effects drawn with the HUD rather than in the world:
// blood and dirt on the screen after a hit, breath and cracks on the gas
// mask, the loading screen's and the menus' effects. An effect stands at a
// fixed point in the camera's frame or at a world point seen from the
// camera, may follow an owner object, may start after a delay, and is
// stopped by name, by HUD particle type, or all together.
//
// An effect goes waiting (0) -> running (1) -> finished (2), or straight
// from waiting to finished when no particle system has its name; a stop
// request leads to finished only through the particle system's own end.
// Finished effects leave the list in the next serial step.
//
// Threads: `play` may come from any thread; `play`, both `stop`s,
// `play_wipe_out`, `update` (the HUD's frame step, a task of the pool) and
// `on_serial` (serial step, main thread) hold `m_lock` over the effects
// vector. `render` and `render_single` read only the render copy, which
// `on_serial` writes: the frame's phases keep those apart.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/models/model.h"

struct engine_camera;
class gather_context;
class uobject;
struct hud_particles_type_rec;

class ext_particles {
public:
    // The group ids of `stop(type_id, ...)` that name no type.
    static constexpr u8 all_groups = 255;
    static constexpr u8 controlled_groups = 254;
    // The type the wipe effects start in.
    static constexpr u8 wipe_group = 253;

    enum item_state : int { waiting = 0, running = 1, finished = 2 };
    enum stop_request : u8 { no_stop = 0, stop_fading = 1, stop_at_once = 2 };

    struct item {
        // Where the effect is drawn.
        matrix_43T transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        // The effect's point in the camera's frame (view space).
        _vec3<float> position = {0, 0, 0};
        gtl::intrusive_ptr<urender::model> model;
        gtl::weak_ptr<uobject> owner;
        str_shared name;
        // Null when the type id is not in the game's table.
        const hud_particles_type_rec* type = nullptr;
        int state = waiting;
        u32 start_time = 0;
        u8 stop = no_stop;
        bool camera_fixed = false;
        bool unrotated = false;
        // The owner was alive when the effect was added.
        bool has_owner = false;
    };

    // `hud_flag` is handed to every particle system the list starts.
    explicit ext_particles(u8 hud_flag = 0) : m_hud_flag(hud_flag) {}
    ext_particles(const ext_particles&) = delete;
    ext_particles& operator=(const ext_particles&) = delete;

    // Adds an effect that starts `delay` ms from now; `point` is a world
    // point (null: straight ahead of the camera).
    void play(const str_shared& name, u8 type_id, bool camera_fixed, bool unrotated, u32 delay,
              const _vector* point, const gtl::weak_ptr<uobject>& owner);
    void stop(const str_shared& name, bool at_once);
    // all_groups: every effect; controlled_groups: those of "controlled"
    // types; otherwise those whose type has that id.
    void stop(u8 type_id, bool at_once);
    // Lets the controlled effects finish and starts, once each, the wipe
    // effects that the running effects' types name.
    void play_wipe_out();
    void update(const engine_camera& camera);
    // Drops the finished effects and copies the list for drawing.
    void on_serial();
    void render(gather_context& context, const engine_camera& camera);
    // Draws each running effect on its own; false when any drawing failed.
    // `count` receives the render copy's length.
    bool render_single(const engine_camera& camera, u32& count);
    // A new map: every effect goes.
    void on_map();
    void clear();

    u32 count() const { return m_effects.size(); }
    // A copy of the effects, for tests and tools; takes the lock.
    u_vector<item> effects();
    const u_vector<item>& render_copy() const { return m_render_copy; }

private:
    // The camera's frame with its rotation and with identity rows, made
    // once per drawing.
    struct camera_frames {
        explicit camera_frames(const engine_camera& camera);
        _matrix rotated, unrotated;
        matrix_43T rotated_43T, unrotated_43T;
    };

    void start(item& effect, const _matrix& frame);
    void step_running(item& effect, const engine_camera& camera, const _matrix& frame);
    void copy_for_drawing();
    matrix_43T drawn_transform(item& effect, const camera_frames& frames) const;

    u_vector<item> m_effects;
    u_vector<item> m_render_copy;
    u8 m_hud_flag;
    threading::spin_lock m_lock;
};
