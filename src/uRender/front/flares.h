#pragma once
// The flares manager: the lens flares and glows of light sources. The game
// asks the renderer for one when the application starts
// (urender::server::create_flares_manager), keeps it for the program's life
// (igame::on_app_start loads it, on_app_end unloads and deletes it), and
// makes counted flare instances by name through it; the renderer's manager
// (flares::renderer, uRender/effects/flares_renderer.h) also draws them.
//
// A flare description (def) is a list of sprite elements laid out along the
// line from the light's point on the screen through the screen centre; an
// instance places one description in the world (a lamp's glow, the sun's
// flare). An instance lives while anybody outside the manager holds it.
//
// The descriptions are read at the application's start from the
// configuration chunk "content\scripts\flares.bin": an array
// "descriptions", each record a description with its array "elements".
// Elements whose drawn flag (bit 0 of "flags0") is clear are read and
// dropped. A count above 65,535 or beyond the data there ends the reading
// with a "!" line; what was read whole is kept.
//
// Threads: create runs on the game's threads and queues the new instance
// under the manager's spin lock; everything else runs on the main thread.
// Descriptions are added before instances are made of them and live until
// unload.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "uRender/front/shader.h"

class coloranim;
class u_archive;

namespace flares {

// How a value fades over a range (2 bits): none, out as the value grows
// from start to end, in as it grows (2 and 3).
namespace fade_mode {
inline constexpr u8 none = 0;
inline constexpr u8 out = 1;
inline constexpr u8 in = 2;
} // namespace fade_mode

// Bits of element::flags0.
namespace element_flags {
inline constexpr u8 drawn = 0x01;
// Width, respectively height, shrink with the flare's distance.
inline constexpr u8 width_by_distance = 0x02;
inline constexpr u8 height_by_distance = 0x04;
// Turned from the flare's screen axis instead of the camera's right axis.
inline constexpr u8 turn_from_axis = 0x08;
// Colour multiplied by the instance's colour.
inline constexpr u8 instance_colour = 0x10;
} // namespace element_flags

// One sprite of a flare.
struct element {
    // Reads and writes the record of the "elements" array.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    _vec4<float> color = {1, 1, 1, 1};
    // Half-width and half-height.
    _vec2<float> size = {0.1f, 0.1f};
    // Along the element's own axes (a, b).
    _vec2<float> offset = {0, 0};
    // 0 at the screen centre, 1 at the light.
    float position = 1;
    // Radians, about the view direction.
    float rotation = 0;
    // How the size grows with the distance from the light on screen.
    float size_to_src = 0;
    u8 fade_to_src = fade_mode::none;
    float fade_to_src_start = 0;
    float fade_to_src_end = 1;
    // Over the angle between the light's direction and the eye (radians).
    u8 cone_fade = fade_mode::none;
    float cone_fade_start = 0;
    float cone_fade_end = 3.14159265f;
    // The atlas: columns, rows (0 counts as 1) and the cell used.
    u8 tf_columns = 1;
    u8 tf_rows = 1;
    u8 tf_num = 0;
    u8 flags0 = element_flags::drawn;
};

// A flare description.
struct def {
    // Reads a record of "descriptions": its fields, the drawn elements, the
    // shader (when both names are given) and the cosine of the
    // "fade_to_camera" angle. The writer stores the angle again, with an
    // empty "description" comment.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    str_shared name;
    str_shared texture_name;
    str_shared shader_name;
    // Made from shader_name and texture_name ("flares"); drawn with its
    // "normal" technique.
    urender::shader_ptr shader;
    // Seconds.
    float fade_in_time = 0.1f;
    float fade_out_time = 0.1f;
    u8 distance_fade = fade_mode::none;
    // Metres.
    float distance_fade_start = 0;
    float distance_fade_end = 0;
    float cull_distance = 1000;
    // 1 .. 16: how large a disc the occlusion test samples.
    float occ_scale = 1;
    // The cosine of the widest angle between the view direction and the
    // light at which the flare shows.
    float fade_to_camera = -1;
    u_vector<element> elements;
};

class instance : public gtl::intrusive_base {
public:
    virtual ~instance() = default;

    _vector position = {0, 0, 0, 1};
    // The unit vector the light faces.
    _vector direction = {0, 0, 1, 0};
    _vec4<float> color = {1, 1, 1, 1};
    // Optional; played from color_anim_start (engine milliseconds).
    const coloranim* color_anim = nullptr;
    u32 color_anim_start = 0;
    bool enabled = true;
    const def* desc = nullptr;
    // Kept by the renderer: how much shows (0 .. 1), and the squared
    // visible fraction of the last occlusion test.
    float fade = 0;
    float visibility = 0;
};

using instance_ptr = gtl::intrusive_ptr<instance>;

class manager {
public:
    manager() = default;
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;
    virtual ~manager();

    // Reads the flare descriptions of "content\scripts\flares.bin"
    // (nothing, with a "!" line, when the chunk is missing). Main thread,
    // at the application's start.
    virtual void load();
    // Appends the descriptions of the archive's "descriptions".
    void load(u_archive& archive);
    // Writes every description as "descriptions" ("Flares successfully
    // saved." when there was one).
    void save(u_archive& archive) const;
    // Lets go of the descriptions and of every instance.
    virtual void unload();
    // A new instance of the description of that name, queued for the
    // renderer; null when none has it or the queue cannot grow. Any thread.
    virtual instance_ptr create(const str_shared& name);
    // The per-frame step: the renderer's manager fades and draws; this one
    // does nothing. Main thread.
    virtual void render(float time_step) { (void)time_step; }

    // Takes over a description; false (and deleted) when the list cannot
    // grow. Main thread, before instances of it are made.
    bool add_def(def* description);
    const def* find_def(const str_shared& name) const;

protected:
    u_vector<instance_ptr> m_live;
    u_vector<instance_ptr> m_new;
    threading::spin_lock m_new_lock;
    u_vector<def*> m_defs;
};

} // namespace flares
