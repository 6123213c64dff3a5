#pragma once
// The game's environment as the shell, the console, the level and the
// renderer's forward pass see it: which preset of sky, fog and light is
// shown, the blend to the next, the colour-grading cube, the lightning
// strokes and the sun sprite. The game implements it (cenvironment,
// game/world/environment/environment.h); the game object holds the one
// environment and points g_environment at it while it lives; g_environment
// is null otherwise: callers check it.
//
// Threads: load, unload and on_serial run on the main thread, on_frame and
// the requests of scripts in the game half, console requests in the serial
// step, the level's calls while a level loads (none of these overlap);
// render_sun and render_lightning in the renderer's forward pass on the
// main thread.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/engine/serializable_callback.h"

class u_archive;
class coloranim;
class uobject;
namespace urender {
class model;
}

class ienvironment {
public:
    virtual ~ienvironment() = default;

    // Application start and end: the effects, the lightning parameters and
    // the preset library (the first preset is shown at once); unload lets
    // go of all of it.
    virtual void load() = 0;
    virtual void unload() = 0;
    // The game frame's step and the serial step's copy for the renderer.
    virtual void on_frame() = 0;
    virtual void on_serial() = 0;

    // Whether the library holds a preset of that name.
    virtual bool desc_exist(const str_shared& name) const = 0;
    // Blends to the preset over `seconds` (at once when `immediate`);
    // `done` (may be empty) is called about when the blend ends.
    virtual void set_desc(const str_shared& name, float seconds, bool immediate, const serializable_callback& done) = 0;
    // Blends the colour grading to the cube over `ms` (0: at once).
    virtual void set_color_cube(const str_shared& name, u32 ms) = 0;
    // The cube blend under way: both slots and its end (engine ms); false
    // when a slot is empty.
    virtual bool color_cube_blend(str_shared& first, str_shared& second, u32& end) const = 0;
    // Empties both cube slots (the next cube is then set in both).
    virtual void clear_color_cube() = 0;
    // The blend under way: the presets blended from and to (empty names
    // before the first preset), how far it is (0 to 1) and its end (engine
    // ms).
    struct blend_state {
        str_shared from;
        str_shared to;
        float weight = 0;
        u32 end = 0;
    };
    virtual blend_state blend_status() const = 0;

    // A free lightning stroke at `xform`, and an object stroke from `first`
    // (to `second` while it lives); false when none was made.
    virtual bool stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                                  const _matrix& xform, float seconds) = 0;
    virtual bool stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                                  float seconds, float length, const gtl::weak_ptr<uobject>& first,
                                  const gtl::weak_ptr<uobject>& second) = 0;

    // Its record at the head of a level's "startup" record.
    virtual void load_dynamic(u_archive& archive) = 0;
    virtual void save_dynamic(u_archive& archive) const = 0;

    // The forward pass's draws of the effects (nothing before the load).
    virtual void render_sun() = 0;
    virtual void render_lightning() = 0;
};

extern ienvironment* g_environment;
