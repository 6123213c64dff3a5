#pragma once
// A set of screen-space particle effects (the loading screen's, the HUD's):
// effects are started by name into a group and stopped by group, fading
// out or at once. The effects themselves belong to the particle library;
// this set keeps which effects run and their order.
//
// Render thread (the loading screen draws it while a map loads).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

struct engine_camera;
class uobject;

class ext_particles {
public:
    static constexpr u32 all_groups = 255;

    // Starts the named effect in `group`; `looped` keeps it running,
    // `time_limit` 0 means none; the position (null: the screen's centre)
    // and the owner are where it plays.
    void play(const str_shared& name, u32 group, bool looped, float time_limit, const _vec3<float>* position,
              uobject* owner);
    // Stops the group's effects (all_groups: every effect); with `fade`
    // they end at the next serial step, otherwise at once.
    void stop(u32 group, bool fade);
    // The same for the effects of that name.
    void stop(const str_shared& name, bool fade);
    void update(const engine_camera& camera);
    // Removes the effects that ended.
    void on_serial();
    // Draws the effects; false when none is left.
    bool render_single();
    void clear();
    bool empty() const { return m_effects.empty(); }
    u32 count() const { return m_effects.size(); }

private:
    struct effect {
        str_shared name;
        u32 group = 0;
        bool ending = false;
    };
    u_vector<effect> m_effects;
};
