#pragma once
// The environment's two effects, the sun sprite and the lightning strokes:
// the environment (cenvironment, the game's) holds the state and updates it
// every game frame; the renderer makes the objects (create_env_effect) as
// its render-side kinds, which add the drawing. Declared in the renderer,
// which derives from them, so that the game above it reaches them too.
//
// Lifetime: the environment owns both effects; it calls _construct once
// the renderer has made one (the renderer does so before handing it out)
// and _destruct before deleting it.
//
// Threads: the state is written by the game frame and drawn by the main
// thread's forward pass; the sun's sprite passes whole under a small spin
// lock (the draw never mixes two frames' values), the lightning's strokes
// come with their own lock.

#include <utility>

#include "core/math/vector.h"
#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "uRender/front/shader.h"

class cenv_effect_sun;
class cenv_effect_lightning;

// Whole milliseconds of a time in seconds from the console, a script or
// data: floor(seconds * 1000), with NaN and negatives 0 and what passes
// 2^31 - 1 that.
u32 env_milliseconds(float seconds);

class env_effect_base : public _constructable {
public:
    // The construction step after the object is made; answers the object.
    virtual env_effect_base* _construct() { return this; }
    virtual void _destruct() {}
    // Draws the effect (main thread, in the forward pass).
    virtual void render() = 0;
    // The typed views: the object, or null for the other kind.
    virtual cenv_effect_lightning* dcast_eff_lightning() { return nullptr; }
    virtual cenv_effect_sun* dcast_eff_sun() { return nullptr; }
};

// What the sun sprite is drawn from.
struct sun_sprite {
    // The sprite's shader; null while the environment names no sun texture
    // (nothing is drawn).
    urender::shader_ptr shader;
    // From the eye towards the sun.
    _vector direction = {0, 0, 0, 0};
    // Red, green, blue, alpha, 0..1.
    _vec4<float> colour = {0, 0, 0, 0};
    // The sprite's half-size, a fraction of the view's height at the base
    // field of view.
    float size = 0;
};

class cenv_effect_sun : public env_effect_base {
public:
    cenv_effect_sun* dcast_eff_sun() override { return this; }

    // The game frame's refresh from the blended environment: its sun
    // shader, sprite colour and radius, and the way towards the sun, the
    // negated direction of the environment's flare (`flare_dir`, the way
    // its light travels), so that the sprite sits where the flare does.
    void on_frame(const urender::shader_ptr& shader, const _vector& flare_dir, const _vec4<float>& colour,
                  float radius)
    {
        set_sprite({shader, {-flare_dir.x, -flare_dir.y, -flare_dir.z, 0}, colour, radius});
    }
    // The game frame's new values; the old ones (and the shader they may
    // hold the last count of) are let go after the lock.
    void set_sprite(sun_sprite sprite)
    {
        {
            threading::scoped_lock<threading::spin_lock> hold(m_lock);
            std::swap(m_sprite, sprite);
        }
    }
    // A whole copy for the draw.
    sun_sprite sprite() const
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        return m_sprite;
    }

private:
    mutable threading::spin_lock m_lock;
    sun_sprite m_sprite;
};

// cenv_effect_lightning: uRender/effects/env_lightning.h.
