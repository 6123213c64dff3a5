#pragma once
// Dynamic lights as the game sees them.
//
// A dynamic light exists twice. The game holds a light_proxy (a counted
// urender::light) whose light_data record it writes freely on its own
// thread. The renderer holds an rlight: a spatial entity carrying a
// committed copy of the same record and everything derived from it
// (bounds, shader, level of detail, shadow map). A proxy that changed asks
// to be committed (dirty()); the light server copies its record into the
// rlight once per frame on the main thread.
//
// Change protocol, followed by every writer of a record: before changing a
// field of an enabled light whose dirty_queued bit is clear, set
// dirty_queued and call dirty(); when switching `enabled` itself, call
// dirty() whenever dirty_queued is clear (setting it). A light that is off
// may change without notice; turning it on notifies. notify_change() does
// exactly this, and marks what the change touches (light_changes): the
// commit compares with the renderer's copy only what a mark names, so a
// writer that marks less than it changed loses that change's effects.
// Turning a light on marks everything, for what changed while it was off.
//
// Threads: a record belongs to the game thread that writes it; dirty() and
// the release of a handle may run on any thread.

#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class coloranim;

namespace urender {

// The bits of light_data::flags.
namespace light_flags {
inline constexpr u32 type_mask = 0xF;
inline constexpr u32 tric = 0x10;
inline constexpr u32 volumetric = 0x20;
inline constexpr u32 enabled = 0x40;
inline constexpr u32 gather_flag = 0x80;
inline constexpr u32 scurve_shift = 8;
inline constexpr u32 scurve_mask = 0xFF00;
inline constexpr u32 no_game_scale = 0x10000;
inline constexpr u32 env_tint = 0x20000;
inline constexpr u32 faces_shift = 18;
inline constexpr u32 faces_mask = 0xFC0000;
inline constexpr u32 dirty_queued = 1u << 24;
inline constexpr u32 shader_stale = 1u << 25;
inline constexpr u32 alpha_specular = 1u << 26;
inline constexpr u32 mul_by_ao = 1u << 29;
// Type 4 (spot), gather flag, scurve 32, all six faces.
inline constexpr u32 defaults = 0x00FC2084;
} // namespace light_flags

// The light types (the low four bits of the flags).
enum light_type : u32 {
    light_none = 0,
    light_omni_normal = 1,
    light_omni_shadowed = 2,
    light_omni_ambient = 3,
    light_spot_normal = 4,
    light_spot_shadowed = 5,
    light_spot_ambient = 6,
    light_quad_normal = 7,
    light_quad_shadowed = 8,
    light_quad_ambient = 9,
    light_elliptic_normal = 10,
    light_elliptic_ambient = 11,
    light_directional_normal = 12,
    light_directional_shadowed = 13,
    light_halfomni_normal = 14,
    light_halfomni_ambient = 15,
};

// The type word of the accumulation shader names ("omni_normal" ...); the
// empty text for type 0.
const char* light_type_name(u32 type);
// Types 2, 5, 8 and 13 draw a shadow map.
bool light_type_shadowed(u32 type);
// Types 1, 4, 7, 10, 12 and 14: the set for which mul_by_ao is honoured.
bool light_type_normal(u32 type);
// A range handed to a light of `type`: a value not above the least (1.1
// near planes for types 2, 5, 8 and 13, else 0.01) or above 600 is clamped
// into [least, 100].
float light_range_of(u32 type, float near_plane, float range);

struct alignas(16) light_data {
    u32 flags = light_flags::defaults;
    // Metres; NaN until the game places the light.
    _vec3<float> position = v3f_invalid;
    // Unit direction of spot, quad, directional and half-omni lights.
    _vec3<float> direction = {0, -1, 0};
    // Second axis, fixing the roll of oriented lights.
    _vec3<float> axis = {1, 0, 0};
    float near_plane = 0.05f;
    // Radius or length of the light, metres.
    float range = 8.0f;
    // Full cone or frustum angle, radians.
    float cone = 1.0471976f;
    // Shadow-map size factor.
    float shadow_clarity = 1.0f;
    // Projected texture; empty: the gradient texture.
    str_shared texture;
    const coloranim* color_anim = nullptr;
    // Engine time (ms) at which the animation started.
    u32 color_anim_start = 0;
    _vec3<float> color_middle = {0, 0, 0};
    // Linear colour; the fourth component is the specular factor.
    _vector color = {1, 1, 1, 1};
    _vec3<float> color_back = {0, 0, 0};
    _vec3<float> ellipse_scale = {1, 1, 1};
    // Width and height of directional lights.
    _vec2<float> quad_sizes = {1, 1};

    u32 type() const { return flags & light_flags::type_mask; }
    u32 faces() const { return (flags & light_flags::faces_mask) >> light_flags::faces_shift; }
    // Per-type scale and offset of the box transform that maps the unit
    // volume mesh onto the light's volume (type 0: zero scale).
    void get_xform_st(_vec3<float>& scale, _vec3<float>& offset) const;
    // The bounding sphere of the type's rule; false for type 0, whose
    // sphere stays as it was.
    bool bounding_sphere(_vec3<float>& centre, float& radius) const;
};

// What a change of a record touches (notify_change).
namespace light_changes {
// position, direction, range, cone: the bounds, the place in the spatial
// database and the level-of-detail job
inline constexpr u32 place = 1;
// the type, axis, ellipse_scale, quad_sizes and the place's fields: the
// volume's transform
inline constexpr u32 shape = 2;
// the flags and the texture: the shader
inline constexpr u32 shader = 4;
// colours and the rest, which are only copied
inline constexpr u32 other = 8;
inline constexpr u32 all = place | shape | shader | other;
} // namespace light_changes

// The shared light type: a counted record. The game's handle is its
// light_proxy (light_proxy.h); the renderer's copy is an rlight.
class light : public gtl::intrusive_base {
public:
    light() = default;
    light(const light&) = delete;
    light& operator=(const light&) = delete;
    virtual ~light() = default;
    // Asks the renderer to commit the record at its next frame. Any thread.
    virtual void dirty() {}

    // Follows the change protocol above before `data` changes; `toggles_enabled`
    // when the change switches the enabled bit; `what` names the fields the
    // change touches (light_changes).
    void notify_change(bool toggles_enabled = false, u32 what = light_changes::all);

    light_data data;
    // The marks of the changes since the last commit, which clears them.
    // Written by the record's owner, read by the commit (the frame's serial
    // half), as dirty_queued is.
    u32 changes = light_changes::all;
};

// The specular factor of a light colour: "r_specular" at quality level 3,
// else r_specular / 3 x (red + green + blue); with `alpha_specular` times
// the fourth component.
float u_diffuse2s(const _vector& color, bool alpha_specular);
// Moves the first three components towards the colour's luminance by
// "r_ldesaturate"; with "r_lsrgb" raises all four to the power 2.2.
void desaturate(_vector& color);

// Console variables of the lights (not saved).
extern float r_specular;             // 0..10, 1
extern float r_game_light_scale;     // 0..2, 1
extern float r_lod_shadow_quality;   // 0.001..2, 1
extern float r_ldesaturate;          // 0..3, 0
extern s32 r_lsrgb;                  // 0..1, 0

} // namespace urender
