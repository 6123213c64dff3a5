#pragma once
// The timer light: a small point light at the player's wrist timer whose
// colour and range change to their active look while the player's light
// level is high (switch_light). It follows the view model: update_light
// places it at its offset in the model's root-bone space each update.
//
// Threads: the game thread; the renderer takes the light's record at its
// commit (uRender/lights/light.h tells the change protocol).

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class u_archive;
namespace urender {
class light_proxy;
}

class player_timer_lightmeter {
public:
    struct static_params {
        _vec3<float> light_offset = {0, 0, 0};
        // The falloff curve (bits 8-15 of the light's flags).
        u8 light_scurve = 0;
        _vector light_color = {1, 1, 1, 1};
        float light_radius = 1;
        _vector light_color_active = {1, 1, 1, 1};
        float light_radius_active = 1;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };

    player_timer_lightmeter();
    virtual ~player_timer_lightmeter();

    const static_params* current_params() const { return m_params; }
    void current_params(const static_params& params) { m_params = &params; }

    // Makes the light (an omni light in its normal look) and places it by
    // the identity; nothing without parameters.
    void init();
    // Switches the light off and drops it.
    void deinit();
    // At the offset transformed by `root`, the model's root bone in the
    // world; switched on again when it was off.
    void update_light(const _matrix& root);
    // The active look when `on`, the normal one when not; nothing when the
    // look already is so or there is no light on.
    void switch_light(bool on);

    bool active_look() const { return m_active; }
    const gtl::intrusive_ptr<urender::light_proxy>& light() const { return m_light; }

private:
    void look(const _vector& colour, float radius);

    gtl::intrusive_ptr<urender::light_proxy> m_light;
    bool m_active = false;
    const static_params* m_params = nullptr;
};
